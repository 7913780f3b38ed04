#include "tiltwarp/projective_resample.h"
