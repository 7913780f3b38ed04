#include "tiltwarp/spline_weights.h"
