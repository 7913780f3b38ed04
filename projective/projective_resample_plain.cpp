/*
 * Resamples an image through a projective frame one output pixel at a time, with no fast scans.
 * Two of the entry points hand the work to the shared scans with their fast paths switched off.
 * The bounded one does its own work: it makes the frame, picks a tap count and weight function
 * from the order, and asks for one value at each position the frame gives. Orders 0, 1 and -3 read
 * the input directly, while the B-spline orders first build a temporary coefficient image and read
 * that.
 */
#include "common/exact_arithmetic.h"
#include "projective/projective_resample_plain.h"

#include "projective/projective_resample_scans.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "projective/boundary_prefilter.h"
#include "projective/bounded_taps.h"
#include "projective/projective_frame.h"
#include "projective/spline_weights.h"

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

namespace {

// Visits the output row by row and works out each position afresh from (i, j), so no pixel depends
// on the one before it. value_at decides everything else, the background included.
template <typename ValueAt>
void plain_bounded_scan(const projective_frame& f, image_view output, const ValueAt& value_at)
{
    for (int32_t j = 0; j < output.height; ++j) {
        for (int32_t i = 0; i < output.width; ++i) {
            float xpos, ypos;
            frame_position(f, i, j, xpos, ypos);
            output.at(i, j) = value_at(xpos, ypos);
        }
    }
}

template <int Taps, typename FillWeights>
void plain_bounded_interpolated(const projective_frame& f, const_image_view source, bounded_axis ax,
    bounded_axis ay, image_view output, float background, const FillWeights& fill)
{
    // The axes must describe source itself, pad included, and fill must write exactly Taps
    // weights.
    const bounded_source b{source, ax, ay};
    plain_bounded_scan(f, output, [&](float xpos, float ypos) {
        return bounded_interpolate_at<Taps>(b, background, xpos, ypos, fill);
    });
}

}  // namespace

void projective_resample_plain_bounded(const_image_view input, image_view output,
    const resample_request& request, boundary_mode mode)
{
    // The per-pixel reference of the modes has no filter pass; antialiasing
    // is held against projective_resample_plain_view instead.
    if (request.antialias) {
        throw std::invalid_argument("projective_resample_plain_bounded: no antialiasing here");
    }
    const int32_t width = input.width;
    const int32_t height = input.height;
    // This comes before the frame is made, so the delegated call gets the request unchanged.
    if (mode == boundary_mode::kFill || width <= 0 || height <= 0) {
        projective_resample_plain_view(input, output, request);
        return;
    }
    const int32_t order = request.order;
    if (output.width <= 0 || output.height <= 0) {
        return;
    }
    const projective_frame f = make_projective_frame(width, height, output.width, output.height, request.frame);
    const float bg = request.background;
    // The input has no pad, so both axes start at offset 0.
    const bounded_axis ax{width, 0, mode};
    const bounded_axis ay{height, 0, mode};
    switch (order) {
    case 0:
        plain_bounded_scan(f, output, [&](float xpos, float ypos) {
            return bounded_nearest_at(input, mode, bg, xpos, ypos);
        });
        return;
    case 1:
        plain_bounded_interpolated<2>(f, input, ax, ay, output, bg,
            [](float* w, float t) { linear_weights(w, t); });
        return;
    case -3: {
        const float a = request.keys_a;
        plain_bounded_interpolated<4>(f, input, ax, ay, output, bg,
            [a](float* w, float t) { keys_weights(w, t, a); });
        return;
    }
    // B-spline weights apply to coefficients, not samples, so these orders go on to the prefilter
    // below.
    case 3:
    case 5:
    case 7:
    case 9:
    case 11:
        break;
    default:
        throw std::invalid_argument("projective_resample_plain_bounded: unknown order");
    }
    // The pad is added on both sides: a pad of 10 would turn a 100 x 50 input into 120 x 70
    // coefficients. cx and cy carry the same pad, so that positions still count from the input's
    // first pixel.
    const int32_t pad = mode == boundary_mode::kReplicate ? replicate_coefficient_pad(order) : 0;
    const int32_t cw = width + 2 * pad;
    const int32_t ch = height + 2 * pad;
    // Each side is widened before multiplying, since 50000 x 50000 already exceeds int32_t.
    std::vector<float> storage(static_cast<size_t>(cw) * static_cast<size_t>(ch));
    const image_view coefficients = natural_view(storage.data(), cw, ch);
    prefilter_image_bounded_plain(input, order, mode, pad, coefficients);
    const bounded_axis cx{cw, pad, mode};
    const bounded_axis cy{ch, pad, mode};
    if (order == 3) {
        plain_bounded_interpolated<4>(f, coefficients, cx, cy, output, bg,
            [](float* w, float t) { cubic_spline_weights(w, t); });
        return;
    }
    double table[12];
    spline_weight_table(table, order);
    const auto fill = [&table, order](float* w, float t) { spline_weights(w, t, table, order); };
    // An order takes order + 1 taps, so 5 takes 6. Only 11 can reach the default, as the first
    // switch has refused unknown orders.
    switch (order) {
    case 5: plain_bounded_interpolated<6>(f, coefficients, cx, cy, output, bg, fill); break;
    case 7: plain_bounded_interpolated<8>(f, coefficients, cx, cy, output, bg, fill); break;
    case 9: plain_bounded_interpolated<10>(f, coefficients, cx, cy, output, bg, fill); break;
    default: plain_bounded_interpolated<12>(f, coefficients, cx, cy, output, bg, fill); break;
    }
}
