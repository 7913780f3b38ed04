#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "spinwarp/line_positions.h"

// Splits one output line of n > 0 pixels into runs by the floors its pixels
// are sampled with: [0, runs[0]) and [runs[3], n) have no neighbour inside
// the width x height input, [runs[1], runs[2]) has all four inside, the rest
// some.
void split_line(const line_positions& line, int32_t n, int32_t width, int32_t height, int32_t runs[4]);
