#include "common/exact_arithmetic.h"
#include "projective/projective_resample_plain.h"

#include "projective/projective_resample_scans.h"

// Test support, kept out of the modules: the tests, fuzzers and benchmarks
// link it to hold the fast scans against the per-pixel one.

void projective_resample_plain(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t out_width, int32_t out_height, const resample_request& request)
{
    projective_resample_buffers(false, input, output, width, height, out_width, out_height, request);
}

void projective_resample_plain_view(const_image_view input, image_view output, const resample_request& request)
{
    projective_resample_scans(false, input, output, request);
}
