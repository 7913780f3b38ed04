#include "tiltwarp/tilt_resample.h"
