#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/image_view.h"
#include "common/pixel_buffer.h"
#include "projective/resample_request.h"

// projective_resample and projective_resample_view with their fast scans
// (fast_paths true) or with every pixel through the per-pixel position and
// tap sum (false): the yardstick the fast scans are held against, reached by
// the test support's projective_resample_plain entry points.
void projective_resample_buffers(bool fast_paths, const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t out_width, int32_t out_height, const resample_request& request);

void projective_resample_scans(bool fast_paths, const_image_view input, image_view output,
    const resample_request& request);
