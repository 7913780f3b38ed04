#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

// What the rotation's scan and its vector runs share: the position tables of
// one output line, and the runs filled lane by lane.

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

// The input as the vector runs index it: pixel (i, j) is
// base[origin + i * x_step + j * y_step], and that index lies in
// [0, INT32_MAX] for every pixel, so 32-bit lanes hold it whatever the signs
// of the steps.
struct lane_source {
    const float* base;
    int32_t origin;
    int32_t x_step;
    int32_t y_step;
    // Both sides at most 2^23, so that the floors of interior positions are
    // whole floats below 2^23; then bits_origin is origin - 0x4B000000 *
    // (x_step + y_step), wrapped to 32 bits (see the cells of the vector runs).
    bool short_sides;
    int32_t bits_origin;
};

// The same bits as the per-pixel path of line_fills.cpp, on the best
// instruction set the CPU has (Highway's run-time dispatch).
// n pixels of a line with no neighbour inside the input: four backgrounds
// blended at each pixel's own fractions.
void fill_background_lanes(float* out, const line_positions& line, int32_t n, float background);
// n pixels of a line with all four neighbours inside the input.
void fill_interior_lanes(float* out, const line_positions& line, int32_t n, const lane_source& in);
// Copies n pixels to out with streaming stores (past the caches), and makes
// every streamed pixel visible before the call that streamed them returns.
void stream_out_lanes(float* out, const float* pixels, int32_t n);
// n copies of value, streamed likewise.
void stream_fill_lanes(float* out, float value, int32_t n);
void finish_streaming_lanes();
// dst[b * dst_step + a] = src[a * src_step + b] for a < rows, b < columns;
// src and dst do not overlap.
void transpose_lanes(const float* src, std::ptrdiff_t src_step, float* dst, std::ptrdiff_t dst_step,
    int32_t rows, int32_t columns);
// The instruction set (Highway's target bit) the runs dispatch to now: for
// tests, which force each in turn, and benchmarks.
int64_t rotation_lanes_dispatched_target();

