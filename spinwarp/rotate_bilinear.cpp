#include "spinwarp/rotate_bilinear.h"
