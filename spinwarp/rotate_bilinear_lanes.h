#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

#include "spinwarp/line_positions.h"

// The rotation's runs filled lane by lane, and the streamed copies and
// transposes the band walk writes its output with.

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
