#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/column_bands.h"
#include "common/pixel_buffer.h"
#include "common/image_view.h"
#include "projective/resample_request.h"

// Fills the out_width x out_height output by sampling the input through a
// projective frame. Orders: 0 (nearest), 1 (bilinear), -3 (Keys, parameter
// *keys_a), 3, 5, 7, 9, 11 (B-splines on prefiltered coefficients).
// frame_in_output non-null: p1..p4 are where the input corners land in the
// output; null: p1..p4 are where the output corners are sampled in the input.
// p4y null: no fourth point (affine map).
void projective_resample(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, const int32_t* out_width, const int32_t* out_height,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y);

// buffer[x + width * y], or background when (x, y) lies outside the image.
float sample_or_background(const PixelBuffer& buffer, int32_t x, int32_t y,
    float background, int32_t width, int32_t height);

// projective_resample over views of any memory order; the output size is the
// output view's. Same bits as projective_resample for every pixel.
void projective_resample_view(const_image_view input, image_view output,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y);

// The same for a request made already: what the modules pass.
void projective_resample_view(const_image_view input, image_view output, const resample_request& request);

// projective_resample_view into an out_width x out_height result made band
// by band through the sink (common/column_bands.h): the same bits, each band
// handed on as soon as it is made.
void projective_resample_bands(const_image_view input, int32_t out_width, int32_t out_height,
    const resample_request& request, const column_band_sink& sink);
