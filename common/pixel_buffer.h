#pragma once
#include "common/exact_arithmetic.h"

#include <vector>

// Every image crosses every interface as one of these plus its width and
// height; pixel (x, y) is element x + width * y.
using PixelBuffer = std::vector<float>;
