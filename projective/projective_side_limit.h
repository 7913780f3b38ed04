#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/side_limit.h"

// The resampler's positions are singles with pixel k's centre at k + 0.5.
// Singles hold every such centre up to 2^23 and none past it (their spacing
// there is 1), so pixel 2^23 of a longer side is read halfway to its
// neighbour: an identity frame first goes wrong at column 2^23 + 1. Sides of
// at most 2^23 pixels are therefore all that a call resamples.
constexpr int32_t kProjectiveSideLimit = int32_t{1} << 23;

// Refuses (side_limit_error) an input that has a side beyond the limit.
inline void require_projective_sides(int32_t width, int32_t height)
{
    const char* why = "single-precision positions address one by one";
    require_side_within("image", "columns", width, kProjectiveSideLimit, "2^23", why);
    require_side_within("image", "rows", height, kProjectiveSideLimit, "2^23", why);
}
