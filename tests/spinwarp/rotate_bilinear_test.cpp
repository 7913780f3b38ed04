#include "spinwarp/rotate_bilinear.h"

#include <gtest/gtest.h>
