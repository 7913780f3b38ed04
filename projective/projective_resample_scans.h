#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/image_view.h"
#include "common/pixel_buffer.h"

// projective_resample and projective_resample_view with their fast scans
// (fast_paths true) or with every pixel through the per-pixel position and
// tap sum (false): the yardstick the fast scans are held against, reached by
// the test support's projective_resample_plain entry points.
void projective_resample_scans(bool fast_paths, const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, const int32_t* out_width, const int32_t* out_height,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y);

void projective_resample_scans(bool fast_paths, const_image_view input, image_view output,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y);
