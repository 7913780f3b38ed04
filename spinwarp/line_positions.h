#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

// Where the pixels of one output line read, as the scan, its runs and its
// vector runs all evaluate it.

// One coordinate of a source position: the product along the line, the
// product of the line, then the offset.
inline float source_coordinate(float along, float of_line, float offset)
{
    return static_cast<float>(along + of_line) + offset;
}

// The position tables of one line: pixel k of the line has its source at
// u = source_coordinate(u_along[k], u_line, off_x), and v likewise.
struct line_positions {
    const float* u_along;
    const float* v_along;
    float u_line;
    float v_line;
    float off_x;
    float off_y;

    float u(int32_t k) const { return source_coordinate(u_along[k], u_line, off_x); }
    float v(int32_t k) const { return source_coordinate(v_along[k], v_line, off_y); }
    // The same line from pixel k on.
    line_positions from(int32_t k) const { return {u_along + k, v_along + k, u_line, v_line, off_x, off_y}; }
};
