#pragma once

#include <cstdint>

// The image pass of finvspline with kLanes lines filtered side by side, each
// line with exactly the arithmetic of prefilter_line. The same code is built
// twice: for the baseline instruction set and for AVX2, whose add, multiply
// and divide round exactly as SSE2's do (no fused multiply-add is used).

constexpr int32_t kLanes = 16;

// Gain prod (1 - z)(1 - 1/z) of prefilter_line, taken from the last pole to
// the first.
double line_gain(const double* poles, int32_t pole_count);

// Rows of `input` (width x height, row order), then columns, rounded into
// `output` in the same layout. width and height are at least 1.
void prefilter_image_sse2(const float* input, float* output, int32_t width, int32_t height,
    const double* poles, int32_t pole_count);
void prefilter_image_avx2(const float* input, float* output, int32_t width, int32_t height,
    const double* poles, int32_t pole_count);
