/*
 * Computes a position in the input for each output pixel and writes there the nearest, linear,
 * Keys cubic or B-spline value. The entry point checks order and sizes, reduces the three or four
 * corner points to one read-only frame, and picks a kernel; a shared scan then maps each pixel and
 * evaluates it. B-spline orders first turn the samples into coefficients with finvspline, because
 * spline weights apply to coefficients and not to pixels. The other orders work on the samples
 * themselves.
 */
#include "tiltwarp/projective_resample.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/element_count.h"
#include "tiltwarp/finvspline.h"
#include "tiltwarp/projective_positions.h"
#include "tiltwarp/spline_weights.h"
#include "tiltwarp/tap_sums.h"

float sample_or_background(const PixelBuffer& buffer, int32_t x, int32_t y,
    float background, int32_t width, int32_t height)
{
    if (x < 0 || x >= width || y < 0 || y >= height) {
        return background;
    }
    // Both factors are widened before multiplying, so a large image cannot overflow int32_t: row
    // 50000 of a 50000-wide image starts at 2500000000. The range test above has already excluded
    // negatives, which would wrap in this cast.
    const std::size_t index = static_cast<std::size_t>(x)
        + static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
    if (index >= buffer.size()) {
        throw std::invalid_argument("sample_or_background: buffer smaller than width * height");
    }
    return buffer[index];
}

namespace {

// Even orders are refused although finvspline accepts them, because the tap dispatch in
// projective_resample covers odd spline orders alone. A new order needs a case in both places.
bool is_supported_order(int32_t order)
{
    switch (order) {
    case 0: case 1: case -3: case 3: case 5: case 7: case 9: case 11:
        return true;
    default:
        return false;
    }
}

// Derived frame quantities, fixed for the whole call.
struct Frame {
    bool in_output;
    // u and v are the steps along p1-p2 and p1-p3 for one pixel of the image the frame spans; ga
    // and gb are the perspective terms, zero for a three-point frame.
    float ux, uy, vx, vy, ga, gb, p1x, p1y;
    float wo, ho;                 // sampling-frame mode
    float det;                    // output-frame mode
    double ga_ratio, gb_ratio;    // output-frame mode
    double wd, hd;                // output-frame mode
};

Frame make_frame(int32_t width, int32_t height, int32_t out_width, int32_t out_height,
    const void* frame_in_output, float p1x, float p1y, float p2x, float p2y,
    float p3x, float p3y, const float* p4x, const float* p4y)
{
    Frame f{};
    f.in_output = frame_in_output != nullptr;
    // With the frame in the output, its edges span the input, so input sizes divide them;
    // otherwise they span the output. For example, a 100-wide input whose p1-p2 edge covers 200
    // output columns gives ux = 2.
    const float wd = static_cast<float>(f.in_output ? width : out_width);
    const float hd = static_cast<float>(f.in_output ? height : out_height);
    f.ux = (p2x - p1x) / wd;
    f.uy = (p2y - p1y) / wd;
    f.vx = (p3x - p1x) / hd;
    f.vy = (p3y - p1y) / hd;
    f.ga = 0.0f;
    f.gb = 0.0f;
    // Only p4y is tested, so p4x must be valid whenever p4y is given.
    if (p4y != nullptr) {
        const float ax = p2x - p1x, ay = p2y - p1y;
        const float bx = p3x - p1x, by = p3y - p1y;
        const float cx = *p4x - p1x, cy = *p4y - p1y;
        // Solves p4 - p1 = alpha * (p2 - p1) + beta * (p3 - p1) by Cramer's rule, so p1, p2 and p3
        // must not be collinear. A parallelogram gives alpha = beta = 1, d = -1 and ga = gb = 0,
        // the same as having no fourth point.
        const float alpha = (cx * by - cy * bx) / (by * ax - bx * ay);
        const float beta = (cx * ay - cy * ax) / (bx * ay - by * ax);
        // D is stored, so it is rounded before it divides.
        const float d = static_cast<float>(
            1.0 - static_cast<double>(alpha) - static_cast<double>(beta));
        f.ga = static_cast<float>((static_cast<double>(beta) - 1.0) / static_cast<double>(d));
        f.gb = static_cast<float>((static_cast<double>(alpha) - 1.0) / static_cast<double>(d));
    }
    f.p1x = p1x;
    f.p1y = p1y;
    f.wo = static_cast<float>(out_width);
    f.ho = static_cast<float>(out_height);
    f.det = f.vy * f.ux - f.vx * f.uy;
    f.ga_ratio = static_cast<double>(f.ga) / (static_cast<double>(f.ga) + 1.0);
    f.gb_ratio = static_cast<double>(f.gb) / (static_cast<double>(f.gb) + 1.0);
    // Going through float rounds sizes above 2^24 before widening: 16777217 becomes 16777216.
    f.wd = static_cast<double>(static_cast<float>(width));
    f.hd = static_cast<double>(static_cast<float>(height));
    return f;
}

inline void position_of(const Frame& f, int32_t i, int32_t j, float& xpos, float& ypos)
{
    if (f.in_output) {
        output_frame_position(i, j, f.ux, f.uy, f.vx, f.vy, f.ga, f.gb, f.p1x, f.p1y,
            f.det, f.ga_ratio, f.gb_ratio, f.wd, f.hd, xpos, ypos);
    } else {
        sampling_frame_position(i, j, f.ux, f.uy, f.vx, f.vy, f.ga, f.gb, f.p1x, f.p1y,
            f.wo, f.ho, xpos, ypos);
    }
}

// Output rows outer for sequential writes; every pixel's position and value
// are its own, so the visiting order does not change the result.
template <typename ValueAt>
void scan(const Frame& f, PixelBuffer& output, int32_t out_width, int32_t out_height,
    const ValueAt& value_at)
{
    for (int32_t j = 0; j < out_height; ++j) {
        float* out_row = output.data() + static_cast<std::ptrdiff_t>(out_width) * j;
        for (int32_t i = 0; i < out_width; ++i) {
            float xpos, ypos;
            position_of(f, i, j, xpos, ypos);
            out_row[i] = value_at(xpos, ypos);
        }
    }
}

// Taps is a compile-time count, so each kernel size gets its own loop; fill must write Taps
// weights for the fraction it is handed.
template <int Taps, typename FillWeights>
void scan_interpolated(const Frame& f, const PixelBuffer& coefficients, PixelBuffer& output,
    int32_t width, int32_t height, int32_t out_width, int32_t out_height, float background,
    const FillWeights& fill)
{
    scan(f, output, out_width, out_height, [&](float xpos, float ypos) {
        return interpolate_at<Taps>(coefficients, width, height, background, xpos, ypos, fill);
    });
}

}  // namespace

// frame_in_output is a flag by presence: its target is never read, so a pointer to 0 still selects
// output-frame mode. keys_a is read for order -3 alone, while the size, background and order
// pointers are read without a null test.
void projective_resample(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, const int32_t* out_width, const int32_t* out_height,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y)
{
    // An unsupported order ends the process instead of throwing, and does so even when the output
    // is empty.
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
    // An empty or negative output size is a quiet no-op, unlike a negative input size, which
    // throws.
    if (ow <= 0 || oh <= 0) {
        return;
    }
    if (output.size() < static_cast<std::size_t>(element_count(ow, oh))) {
        throw std::invalid_argument("projective_resample: output smaller than out_width * out_height");
    }

    const Frame f = make_frame(width, height, ow, oh, frame_in_output,
        p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y);
    const float bg = *background;

    switch (*order) {
    case 0:
        // Reads the input directly while writing, so here input and output must not share storage;
        // the other orders read from a separate buffer.
        scan(f, output, ow, oh, [&](float xpos, float ypos) {
            return nearest_at(input, width, height, bg, xpos, ypos);
        });
        return;
    case 1: {
        // Takes exactly width * height samples, dropping any surplus the input holds.
        const PixelBuffer pixels(input.begin(), input.begin() + count);
        scan_interpolated<2>(f, pixels, output, width, height, ow, oh, bg,
            [](float* w, float t) {
                w[0] = t;
                w[1] = static_cast<float>(1.0 - static_cast<double>(t));
            });
        return;
    }
    case -3: {
        const PixelBuffer pixels(input.begin(), input.begin() + count);
        const float a = *keys_a;
        scan_interpolated<4>(f, pixels, output, width, height, ow, oh, bg,
            [a](float* w, float t) { keys_weights(w, t, a); });
        return;
    }
    default:
        break;
    }

    const int32_t spline_order = *order;
    // Sized before the call because finvspline refuses an output that is too small and does not
    // grow it.
    PixelBuffer coefficients(static_cast<std::size_t>(count), 0.0f);
    finvspline(input, spline_order, coefficients, width, height);
    if (spline_order == 3) {
        scan_interpolated<4>(f, coefficients, output, width, height, ow, oh, bg,
            [](float* w, float t) { cubic_spline_weights(w, t); });
        return;
    }
    float table[12];
    spline_weight_table(table, spline_order);
    // The table depends on the order alone, so it is built once and captured by reference; it
    // stays alive because the scans finish before this function returns.
    const auto fill = [&table, spline_order](float* w, float t) {
        spline_weights(w, t, table, spline_order);
    };
    // An order n spline uses n + 1 taps. The default case can only be 11, since is_supported_order
    // and the earlier returns leave nothing else.
    switch (spline_order) {
    case 5: scan_interpolated<6>(f, coefficients, output, width, height, ow, oh, bg, fill); break;
    case 7: scan_interpolated<8>(f, coefficients, output, width, height, ow, oh, bg, fill); break;
    case 9: scan_interpolated<10>(f, coefficients, output, width, height, ow, oh, bg, fill); break;
    default: scan_interpolated<12>(f, coefficients, output, width, height, ow, oh, bg, fill); break;
    }
}
