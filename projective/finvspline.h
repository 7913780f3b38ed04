#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/pixel_buffer.h"
#include "common/image_view.h"

// B-spline coefficients of the given order (2..11) of an image extended by
// mirror symmetry; output must already hold width * height elements.
void finvspline(const PixelBuffer& input, int32_t order, PixelBuffer& output,
    int32_t width, int32_t height);
// Filters one line of n samples in place with the given poles.
void prefilter_line(double* line, int32_t n, const double* poles, int32_t pole_count);
// First value of the causal recursion for pole z on a mirror-extended line.
double causal_init(const double* line, int32_t n, double z);

// finvspline over views of any memory order: the coefficients of input go to
// output, which has the input's width and height (else invalid_argument; a
// negative or too large pixel count is a length_error). Same bits as
// finvspline. Output may be the input itself (the same view) but may not
// overlap it otherwise. Besides the output the call takes about 4 bytes per
// pixel of scratch, plus a few lines; 8 when the output's pixels cannot be
// shown distinct from its steps.
void finvspline_view(const_image_view input, int32_t order, image_view output);
