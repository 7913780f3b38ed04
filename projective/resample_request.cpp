/*
 * Copies the pointer arguments into one resample_request held by value, turning the null tests
 * into flags.
 */
#include "common/exact_arithmetic.h"
#include "projective/resample_request.h"

resample_request request_from_arguments(const float* background, const int32_t* order,
    const float* keys_a, const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y)
{
    resample_request r{};
    r.order = *order;
    // keys_a is not dereferenced at other orders, so it may be null there.
    r.keys_a = r.order == -3 ? *keys_a : 0.0f;
    r.background = *background;
    r.frame.in_output = frame_in_output != nullptr;
    r.frame.has_fourth = p4y != nullptr;
    const float x[3] = {p1x, p2x, p3x};
    const float y[3] = {p1y, p2y, p3y};
    for (int k = 0; k < 3; ++k) {
        r.frame.x[k] = x[k];
        r.frame.y[k] = y[k];
    }
    // p4y alone decides, so p4x must be valid whenever p4y is; otherwise the fourth point stays
    // zero from r{}.
    if (r.frame.has_fourth) {
        r.frame.x[3] = *p4x;
        r.frame.y[3] = *p4y;
    }
    return r;
}
