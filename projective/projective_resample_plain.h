#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/image_view.h"
#include "common/pixel_buffer.h"
#include "projective/boundary_mode.h"
#include "projective/resample_request.h"

// projective_resample without its fast scans: every pixel takes the
// per-pixel position and tap sum. Kept beside the fast path so the two can be
// held against each other bit for bit; request_from_arguments makes the
// request from projective_resample's arguments.
void projective_resample_plain(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t out_width, int32_t out_height, const resample_request& request);

// projective_resample_view without its fast scans.
void projective_resample_plain_view(const_image_view input, image_view output, const resample_request& request);

// projective_resample_plain_view under a boundary mode: every position the
// frame gives has a value (a NaN one takes the background), the taps past an
// edge reading the samples the mode continues the image with; B-spline
// orders read coefficients prefiltered for the mode
// (prefilter_image_bounded_plain; replicate's with
// replicate_coefficient_pad beyond each edge, settled past it). fill is
// projective_resample_plain_view itself, and so is an input with no pixels,
// which no mode can continue.
void projective_resample_plain_bounded(const_image_view input, image_view output,
    const resample_request& request, boundary_mode mode);
