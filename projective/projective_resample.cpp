#include "projective/projective_resample.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/element_count.h"
#include "common/view_copy.h"
#include "projective/finvspline.h"
#include "projective/projective_frame.h"
#include "projective/projective_resample_plain.h"
#include "projective/separable_scan.h"
#include "projective/spline_weights.h"
#include "projective/tap_sums.h"

float sample_or_background(const PixelBuffer& buffer, int32_t x, int32_t y,
    float background, int32_t width, int32_t height)
{
    if (x < 0 || x >= width || y < 0 || y >= height) {
        return background;
    }
    const std::size_t index = static_cast<std::size_t>(x)
        + static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
    if (index >= buffer.size()) {
        throw std::invalid_argument("sample_or_background: buffer smaller than width * height");
    }
    return buffer[index];
}

namespace {

bool is_supported_order(int32_t order)
{
    switch (order) {
    case 0: case 1: case -3: case 3: case 5: case 7: case 9: case 11:
        return true;
    default:
        return false;
    }
}

// Output rows outer for sequential writes; every pixel's position and value
// are its own, so the visiting order does not change the result.
template <typename ValueAt>
void scan(const ProjectiveFrame& f, PixelBuffer& output, int32_t out_width, int32_t out_height,
    const ValueAt& value_at)
{
    for (int32_t j = 0; j < out_height; ++j) {
        float* out_row = output.data() + static_cast<std::ptrdiff_t>(out_width) * j;
        for (int32_t i = 0; i < out_width; ++i) {
            float xpos, ypos;
            frame_position(f, i, j, xpos, ypos);
            out_row[i] = value_at(xpos, ypos);
        }
    }
}

template <int Taps, typename FillWeights>
void scan_interpolated(const ProjectiveFrame& f, bool fast_paths,
    const PixelBuffer& coefficients, PixelBuffer& output,
    int32_t width, int32_t height, int32_t out_width, int32_t out_height, float background,
    const FillWeights& fill)
{
    if (fast_paths && frame_is_separable(f, width, height)) {
        separable_scan<Taps>(f, coefficients, output, width, height, out_width, out_height,
            background, fill);
        return;
    }
    scan(f, output, out_width, out_height, [&](float xpos, float ypos) {
        return interpolate_at<Taps>(coefficients, width, height, background, xpos, ypos, fill);
    });
}

void resample(bool fast_paths, const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, const int32_t* out_width, const int32_t* out_height,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y)
{
    if (!is_supported_order(*order)) {
        std::printf("unrecognized interpolation order.\n");
        std::fflush(stdout);
        std::exit(-1);
    }
    if (width < 0 || height < 0) {
        throw std::length_error("projective_resample: negative input size");
    }
    const int32_t count = element_count(width, height);
    if (input.size() < static_cast<std::size_t>(count)) {
        throw std::invalid_argument("projective_resample: input smaller than width * height");
    }
    const int32_t ow = *out_width;
    const int32_t oh = *out_height;
    if (ow <= 0 || oh <= 0) {
        return;
    }
    if (output.size() < static_cast<std::size_t>(element_count(ow, oh))) {
        throw std::invalid_argument("projective_resample: output smaller than out_width * out_height");
    }

    const ProjectiveFrame f = make_projective_frame(width, height, ow, oh, frame_in_output,
        p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y);
    const float bg = *background;

    switch (*order) {
    case 0:
        scan(f, output, ow, oh, [&](float xpos, float ypos) {
            return nearest_at(input, width, height, bg, xpos, ypos);
        });
        return;
    case 1: {
        const PixelBuffer pixels(input.begin(), input.begin() + count);
        scan_interpolated<2>(f, fast_paths, pixels, output, width, height, ow, oh, bg,
            [](float* w, float t) {
                w[0] = t;
                w[1] = static_cast<float>(1.0 - static_cast<double>(t));
            });
        return;
    }
    case -3: {
        const PixelBuffer pixels(input.begin(), input.begin() + count);
        const float a = *keys_a;
        scan_interpolated<4>(f, fast_paths, pixels, output, width, height, ow, oh, bg,
            [a](float* w, float t) { keys_weights(w, t, a); });
        return;
    }
    default:
        break;
    }

    const int32_t spline_order = *order;
    PixelBuffer coefficients(static_cast<std::size_t>(count), 0.0f);
    finvspline(input, spline_order, coefficients, width, height);
    if (spline_order == 3) {
        scan_interpolated<4>(f, fast_paths, coefficients, output, width, height, ow, oh, bg,
            [](float* w, float t) { cubic_spline_weights(w, t); });
        return;
    }
    double table[12];
    spline_weight_table(table, spline_order);
    const auto fill = [&table, spline_order](float* w, float t) {
        spline_weights(w, t, table, spline_order);
    };
    switch (spline_order) {
    case 5: scan_interpolated<6>(f, fast_paths, coefficients, output, width, height, ow, oh, bg, fill); break;
    case 7: scan_interpolated<8>(f, fast_paths, coefficients, output, width, height, ow, oh, bg, fill); break;
    case 9: scan_interpolated<10>(f, fast_paths, coefficients, output, width, height, ow, oh, bg, fill); break;
    default: scan_interpolated<12>(f, fast_paths, coefficients, output, width, height, ow, oh, bg, fill); break;
    }
}

}  // namespace

void projective_resample(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, const int32_t* out_width, const int32_t* out_height,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y)
{
    resample(true, input, output, width, height, out_width, out_height, background, order,
        keys_a, frame_in_output, p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y);
}

void projective_resample_plain(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, const int32_t* out_width, const int32_t* out_height,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y)
{
    resample(false, input, output, width, height, out_width, out_height, background, order,
        keys_a, frame_in_output, p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y);
}

void projective_resample_view(const_image_view input, image_view output,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y)
{
    const PixelBuffer pixels = gather_view(input);
    PixelBuffer result(static_cast<std::size_t>(element_count(output.width, output.height)), 0.0f);
    projective_resample(pixels, result, input.width, input.height, &output.width, &output.height,
        background, order, keys_a, frame_in_output, p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y);
    scatter_view(result, output);
}
