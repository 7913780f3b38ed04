#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/image_view.h"
#include "common/pixel_buffer.h"

// projective_resample without its fast scans: every pixel takes the
// per-pixel position and tap sum. Kept beside the fast path so the two can be
// held against each other bit for bit.
void projective_resample_plain(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, const int32_t* out_width, const int32_t* out_height,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y);

// projective_resample_view without its fast scans.
void projective_resample_plain_view(const_image_view input, image_view output,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y);
