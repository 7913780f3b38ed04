#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/pixel_buffer.h"
#include "common/call_work.h"
#include "common/image_view.h"
#include "projective/boundary_mode.h"

// B-spline coefficients of the given order (2..11) of an image extended by
// mirror symmetry; output must already hold width * height elements.
void finvspline(const PixelBuffer& input, int32_t order, PixelBuffer& output,
    int32_t width, int32_t height);
// Filters one line of n samples in place with the given poles.
void prefilter_line(double* line, int32_t n, const double* poles, int32_t pole_count);
// Gain prod (1 - z)(1 - 1/z) of prefilter_line, taken from the last pole to
// the first.
double line_gain(const double* poles, int32_t pole_count);
// First value of the causal recursion for pole z on a mirror-extended line.
double causal_init(const double* line, int32_t n, double z);

// finvspline over views of any memory order: the coefficients of input go to
// output, which has the input's width and height (else invalid_argument; a
// negative or too large pixel count is a length_error). Same bits as
// finvspline. Output may be the input itself (the same view) but may not
// overlap it otherwise. Besides the output the call takes about 4 bytes per
// pixel of scratch, plus a few lines; 8 when the output's pixels cannot be
// shown distinct from its steps, or on Highway's one-lane SCALAR target,
// which takes prefilter_image_plain.
// work: the threads the pass may start and its interrupt (common/call_work.h);
// with more than one, 8 bytes per pixel of scratch; the same bits.
// mode: the lines' continuation (see prefilter_image_lanes): fill and
// mirror, symmetric or circular.
void finvspline_view(const_image_view input, int32_t order, image_view output,
    const call_work& work = call_work{}, boundary_mode mode = boundary_mode::kFill);

// The image pass line by line: every row, then every column, through
// prefilter_line_bounded under the mode (prefilter_line's arithmetic under
// fill and mirror), with the row results kept as doubles (8 bytes per pixel
// of scratch). Same views, modes and bits as the lane pass. It is the pass of
// Highway's one-lane SCALAR target (the portable target where the compiler's
// EMU128 is unusable, as with GCC before 12.3), and the yardstick the tests
// hold the vector targets against.
void prefilter_image_plain(const_image_view input, image_view output,
    const double* poles, int32_t pole_count, boundary_mode mode = boundary_mode::kFill);
