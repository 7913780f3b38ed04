#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/image_view.h"
#include "common/pixel_buffer.h"
#include "projective/resample_request.h"

// projective_resample without its fast scans: every pixel takes the
// per-pixel position and tap sum. Kept beside the fast path so the two can be
// held against each other bit for bit; request_from_arguments makes the
// request from projective_resample's arguments.
void projective_resample_plain(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t out_width, int32_t out_height, const resample_request& request);

// projective_resample_view without its fast scans.
void projective_resample_plain_view(const_image_view input, image_view output, const resample_request& request);
