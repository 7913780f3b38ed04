#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/image_view.h"

// The image pass of finvspline with kLanes lines filtered side by side, each
// line with exactly the arithmetic of prefilter_line. The same code is built
// twice: for the baseline instruction set and for AVX2, whose add, multiply
// and divide round exactly as SSE2's do (no fused multiply-add is used).

constexpr int32_t kLanes = 16;

// Gain prod (1 - z)(1 - 1/z) of prefilter_line, taken from the last pole to
// the first.
double line_gain(const double* poles, int32_t pole_count);

// Rows of `input` (lines along x), then columns, rounded into `output`, which
// has the input's width and height (both at least 1). The views may lie in
// any memory order; output may be input itself (the same view), but may not
// overlap it otherwise, and its pixels must be distinct.
void prefilter_image_sse2(const_image_view input, image_view output,
    const double* poles, int32_t pole_count);
void prefilter_image_avx2(const_image_view input, image_view output,
    const double* poles, int32_t pole_count);
