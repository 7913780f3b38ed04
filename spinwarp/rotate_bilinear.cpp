#include "spinwarp/rotate_bilinear.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/view_copy.h"
#include "spinwarp/bilinear_blend.h"
#include "spinwarp/rotation_geometry.h"

namespace {

constexpr int32_t strip_width = 256;

// The source position of one output pixel, from the per-column products
// x*c, x*s and the per-row products y*s, y*c.
inline float source_u(float xc, float ys, float off_x) { return static_cast<float>(xc - ys) + off_x; }
inline float source_v(float yc, float xs, float off_y) { return static_cast<float>(yc + xs) + off_y; }

// Sample at (u, v) with every neighbour tested on its own; the background
// stands in for those outside. Floors are kept in 64 bits because far from
// the input they need not fit in 32.
inline float sample_tested(const float* in, int32_t width, int32_t height,
    float u, float v, float background)
{
    const int64_t i = static_cast<int64_t>(std::floor(u));
    const int64_t j = static_cast<int64_t>(std::floor(v));
    const float fu = u - static_cast<float>(i);
    const float fv = v - static_cast<float>(j);
    const bool col0 = i >= 0 && i < width;
    const bool col1 = i + 1 >= 0 && i + 1 < width;
    const bool row0 = j >= 0 && j < height;
    const bool row1 = j + 1 >= 0 && j + 1 < height;
    const int64_t at = i + static_cast<int64_t>(width) * j;
    const float p00 = (col0 && row0) ? in[at] : background;
    const float p10 = (col1 && row0) ? in[at + 1] : background;
    const float p01 = (col0 && row1) ? in[at + width] : background;
    const float p11 = (col1 && row1) ? in[at + width + 1] : background;
    return bilinear_blend(p00, p10, p01, p11, fu, fv);
}

// t - floor(t) by truncation, in integer selects only, so that runs of it
// vectorise. A |t| of 2^30 or more is whole already (every float beyond 2^23
// is), so it is replaced by 0, whose fraction is the same +0, before the
// truncation that could not hold it.
inline float fraction(float t)
{
    int32_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    const int32_t whole_already = (bits & 0x7fffffff) >= 0x4e800000;  // |t| >= 2^30
    bits &= whole_already - 1;
    float kept;
    std::memcpy(&kept, &bits, sizeof kept);
    int32_t whole = static_cast<int32_t>(kept);
    whole -= static_cast<float>(whole) > kept;  // truncation rounds negatives up
    return kept - static_cast<float>(whole);
}

// The run [*lo, *hi) of columns 0 .. n-1 (n > 0) where pred holds, for a
// pred that is monotone in the column (true then false, or false then
// true): its ends are found by bisection on pred itself.
template <class Pred>
void monotone_run(int32_t n, Pred pred, int32_t* lo, int32_t* hi)
{
    const bool first = pred(0);
    if (first == pred(n - 1)) {
        *lo = 0;
        *hi = first ? n : 0;
        return;
    }
    int32_t a = 0, b = n - 1;  // pred(a) == first, pred(b) != first
    while (b - a > 1) {
        const int32_t mid = a + (b - a) / 2;
        (pred(mid) == first ? a : b) = mid;
    }
    *lo = first ? 0 : b;
    *hi = first ? b : n;
}

// Splits one output row of n pixels into runs: [0, touch_lo) and
// [touch_hi, n) have no neighbour inside the input, [lo, hi) has all four
// inside, the rest some. Along a row u and v are monotone in the column
// (each step of their float evaluation is a monotone rounding), so each
// bound on the floors holds on one run, and intersecting the runs decides
// every pixel by the same floors it is sampled with.
void split_row(const float* xc, const float* xs, int32_t n, float ys, float yc,
    float off_x, float off_y, int32_t width, int32_t height,
    int32_t* touch_lo, int32_t* lo, int32_t* hi, int32_t* touch_hi)
{
    auto floor_u = [&](int32_t X) { return static_cast<int64_t>(std::floor(source_u(xc[X], ys, off_x))); };
    auto floor_v = [&](int32_t X) { return static_cast<int64_t>(std::floor(source_v(yc, xs[X], off_y))); };
    int32_t first = 0, last = n;
    auto clip = [&](auto pred) {
        int32_t a, b;
        monotone_run(n, pred, &a, &b);
        first = std::max(first, a);
        last = std::max(first, std::min(last, b));
    };
    clip([&](int32_t X) { return floor_u(X) >= -1; });
    clip([&](int32_t X) { return floor_u(X) < width; });
    clip([&](int32_t X) { return floor_v(X) >= -1; });
    clip([&](int32_t X) { return floor_v(X) < height; });
    *touch_lo = first;
    *touch_hi = last;
    clip([&](int32_t X) { return floor_u(X) >= 0; });
    clip([&](int32_t X) { return floor_u(X) + 1 < width; });
    clip([&](int32_t X) { return floor_v(X) >= 0; });
    clip([&](int32_t X) { return floor_v(X) + 1 < height; });
    *lo = first;
    *hi = last;
}

// Pixels with no neighbour inside: four backgrounds blended at the pixel's
// own fractions, which gives the same bits as the tested path.
void fill_background(float* __restrict out, const float* __restrict xc, const float* __restrict xs,
    int32_t n, float ys, float yc, float off_x, float off_y, float background)
{
    for (int32_t k = 0; k < n; ++k) {
        const float fu = fraction(source_u(xc[k], ys, off_x));
        const float fv = fraction(source_v(yc, xs[k], off_y));
        out[k] = bilinear_blend(background, background, background, background, fu, fv);
    }
}

void fill_tested(float* out, const float* xc, const float* xs, int32_t n, float ys, float yc,
    float off_x, float off_y, const float* in, int32_t width, int32_t height, float background)
{
    for (int32_t k = 0; k < n; ++k) {
        out[k] = sample_tested(in, width, height, source_u(xc[k], ys, off_x),
            source_v(yc, xs[k], off_y), background);
    }
}

// Pixels with all four neighbours inside, in three plain passes so that the
// arithmetic ones vectorise: positions and fractions, the four reads, the
// blend. u and v are non-negative here, so truncation is floor, and the
// indices fit in 32 bits because they lie inside the input. scratch holds
// 6 * n floats and at n indices.
void fill_interior(float* __restrict out, const float* __restrict xc, const float* __restrict xs,
    int32_t n, float ys, float yc, float off_x, float off_y,
    const float* __restrict in, int32_t width, float* __restrict scratch, int32_t* __restrict at)
{
    float* __restrict fu = scratch;
    float* __restrict fv = fu + n;
    for (int32_t k = 0; k < n; ++k) {
        const float u = source_u(xc[k], ys, off_x);
        const float v = source_v(yc, xs[k], off_y);
        const int32_t i = static_cast<int32_t>(u);
        const int32_t j = static_cast<int32_t>(v);
        fu[k] = u - static_cast<float>(i);
        fv[k] = v - static_cast<float>(j);
        at[k] = i + width * j;
    }
    float* __restrict p00 = fv + n;
    float* __restrict p10 = p00 + n;
    float* __restrict p01 = p10 + n;
    float* __restrict p11 = p01 + n;
    for (int32_t k = 0; k < n; ++k) {
        const float* p = in + at[k];
        p00[k] = p[0];
        p10[k] = p[1];
        p01[k] = p[width];
        p11[k] = p[width + 1];
    }
    for (int32_t k = 0; k < n; ++k) {
        out[k] = bilinear_blend(p00[k], p10[k], p01[k], p11[k], fu[k], fv[k]);
    }
}

}  // namespace

void rotate_bilinear(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t* out_width, int32_t* out_height,
    const float* angle, const float* background,
    const void* keep_size)
{
    float c, s, off_x, off_y;
    int32_t x_min, y_min, count;
    prepare_rotation(input.size(), width, height, *angle, keep_size != nullptr, &c, &s,
        &x_min, &y_min, &off_x, &off_y, out_width, out_height, &count);
    output.assign(static_cast<size_t>(count), 0.0f);
    if (count == 0) {
        return;
    }
    const int32_t ow = *out_width;
    const int32_t oh = *out_height;
    const float bg = *background;
    const float* in = input.data();

    // The products x*c and x*s, once per output column.
    std::vector<float> col_c(static_cast<size_t>(ow));
    std::vector<float> col_s(static_cast<size_t>(ow));
    for (int32_t X = 0; X < ow; ++X) {
        const float x = static_cast<float>(x_min + X);
        col_c[X] = x * c;
        col_s[X] = x * s;
    }
    const float* xc = col_c.data();
    const float* xs = col_s.data();

    // The runs of every row, found once: touch_lo, lo, hi, touch_hi.
    std::vector<int32_t> runs(4 * static_cast<size_t>(oh));
    for (int32_t Y = 0; Y < oh; ++Y) {
        const float y = static_cast<float>(y_min + Y);
        int32_t* r = &runs[4 * static_cast<size_t>(Y)];
        split_row(xc, xs, ow, y * s, y * c, off_x, off_y, width, height, &r[0], &r[1], &r[2], &r[3]);
    }

    // The canvas is walked in vertical strips of strip_width columns, row by
    // row within each: a whole output row of a turned image crosses many
    // input rows, and a narrow strip keeps the input rows it reads, and their
    // pages, cached from one output row to the next. The value of a pixel
    // does not depend on the order of the walk.
    const int32_t strip = std::min(ow, strip_width);
    std::vector<float> scratch(6 * static_cast<size_t>(strip));
    std::vector<int32_t> at(static_cast<size_t>(strip));
    for (int32_t x0 = 0; x0 < ow; x0 += strip) {
        const int32_t x1 = std::min(ow, x0 + strip);
        for (int32_t Y = 0; Y < oh; ++Y) {
            const float y = static_cast<float>(y_min + Y);
            const float ys = y * s;
            const float yc = y * c;
            float* out = output.data() + static_cast<int64_t>(ow) * Y;
            const int32_t* r = &runs[4 * static_cast<size_t>(Y)];
            // The five runs of the row, clipped to the strip.
            const int32_t cut[6] = {x0, std::clamp(r[0], x0, x1), std::clamp(r[1], x0, x1),
                std::clamp(r[2], x0, x1), std::clamp(r[3], x0, x1), x1};
            fill_background(out + cut[0], xc + cut[0], xs + cut[0], cut[1] - cut[0], ys, yc,
                off_x, off_y, bg);
            fill_tested(out + cut[1], xc + cut[1], xs + cut[1], cut[2] - cut[1], ys, yc,
                off_x, off_y, in, width, height, bg);
            fill_interior(out + cut[2], xc + cut[2], xs + cut[2], cut[3] - cut[2], ys, yc,
                off_x, off_y, in, width, scratch.data(), at.data());
            fill_tested(out + cut[3], xc + cut[3], xs + cut[3], cut[4] - cut[3], ys, yc,
                off_x, off_y, in, width, height, bg);
            fill_background(out + cut[4], xc + cut[4], xs + cut[4], cut[5] - cut[4], ys, yc,
                off_x, off_y, bg);
        }
    }
}

void rotation_canvas(int32_t width, int32_t height, const float* angle,
    const void* keep_size, int32_t* out_width, int32_t* out_height)
{
    // The canvas depends on the sizes alone: no pixels to check against them.
    float c, s, off_x, off_y;
    int32_t x_min, y_min, out_count;
    prepare_rotation(SIZE_MAX, width, height, *angle, keep_size != nullptr, &c, &s,
        &x_min, &y_min, &off_x, &off_y, out_width, out_height, &out_count);
}

void rotate_bilinear_view(const_image_view input, image_view output,
    const float* angle, const float* background, const void* keep_size)
{
    const PixelBuffer pixels = gather_view(input);
    PixelBuffer result;
    int32_t ow = 0;
    int32_t oh = 0;
    rotate_bilinear(pixels, result, input.width, input.height, &ow, &oh, angle, background,
        keep_size);
    if (ow != output.width || oh != output.height) {
        throw std::invalid_argument("rotate_bilinear_view: output size differs from the canvas");
    }
    scatter_view(result, output);
}
