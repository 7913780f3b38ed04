#include "common/exact_arithmetic.h"
#include "projective/projective_resample_plain.h"

#include "projective/projective_resample_scans.h"

// Test support, kept out of the modules: the tests, fuzzers and benchmarks
// link it to hold the fast scans against the per-pixel one.

void projective_resample_plain(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, const int32_t* out_width, const int32_t* out_height,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y)
{
    projective_resample_scans(false, input, output, width, height, out_width, out_height,
        background, order, keys_a, frame_in_output, p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y);
}

void projective_resample_plain_view(const_image_view input, image_view output,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y)
{
    projective_resample_scans(false, input, output, background, order, keys_a, frame_in_output,
        p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y);
}
