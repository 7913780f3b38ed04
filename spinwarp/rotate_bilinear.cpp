#include "spinwarp/rotate_bilinear.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "spinwarp/bilinear_blend.h"
#include "spinwarp/rotation_geometry.h"

namespace {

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

// The run [*lo, *hi) of columns 0 .. n-1 where pred holds, for a pred that is
// monotone in the column (true then false, or false then true): its two ends
// are found by bisection on pred itself.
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

// u - floor(u) without a call to floor, so that runs of it vectorise. The
// clamp keeps the truncation defined; beyond 2^23 every float is whole, so a
// clamped position has the same fraction, 0.
inline float fraction(float t)
{
    const float limit = 1073741824.0f;  // 2^30
    const float tc = t < -limit ? -limit : (t > limit ? limit : t);
    int32_t whole = static_cast<int32_t>(tc);
    whole -= static_cast<float>(whole) > tc ? 1 : 0;  // truncation rounds negatives up
    return tc - static_cast<float>(whole);
}

}  // namespace

void rotate_bilinear(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t* out_width, int32_t* out_height,
    const float* angle, const float* background,
    const void* keep_size)
{
    float c, s, off_x, off_y;
    int32_t x_min, y_min, count;
    prepare_rotation(input, width, height, *angle, keep_size != nullptr, &c, &s,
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

    // Per-row scratch of the interior passes, made once for all rows.
    std::vector<float> row_scratch(6 * static_cast<size_t>(ow));
    std::vector<int32_t> row_at(static_cast<size_t>(ow));
    float* fu = row_scratch.data();
    float* fv = fu + ow;
    float* p00 = fv + ow;
    float* p10 = p00 + ow;
    float* p01 = p10 + ow;
    float* p11 = p01 + ow;
    int32_t* at = row_at.data();

    // Rows are walked for sequential writes; the value of a pixel does not
    // depend on the order of the walk.
    for (int32_t Y = 0; Y < oh; ++Y) {
        const float y = static_cast<float>(y_min + Y);
        const float ys = y * s;
        const float yc = y * c;
        float* out = output.data() + static_cast<int64_t>(ow) * Y;
        auto u_at = [&](int32_t X) { return static_cast<float>(xc[X] - ys) + off_x; };
        auto v_at = [&](int32_t X) { return static_cast<float>(yc + xs[X]) + off_y; };

        // Along a row u and v are monotone in X (each step of their float
        // evaluation is a monotone rounding), so each bound on the floors
        // below holds on one run of columns, and the intersections are
        // exactly the runs where some neighbour (touch) or all four
        // (interior) lie inside, decided by the same floors the pixels use.
        auto floor_u = [&](int32_t X) { return static_cast<int64_t>(std::floor(u_at(X))); };
        auto floor_v = [&](int32_t X) { return static_cast<int64_t>(std::floor(v_at(X))); };
        int32_t a, b;
        int32_t touch_lo = 0, touch_hi = ow;
        auto clip_touch = [&](auto pred) {
            monotone_run(ow, pred, &a, &b);
            touch_lo = std::max(touch_lo, a);
            touch_hi = std::min(touch_hi, b);
        };
        clip_touch([&](int32_t X) { return floor_u(X) >= -1; });
        clip_touch([&](int32_t X) { return floor_u(X) < width; });
        clip_touch([&](int32_t X) { return floor_v(X) >= -1; });
        clip_touch([&](int32_t X) { return floor_v(X) < height; });
        touch_hi = std::max(touch_hi, touch_lo);
        int32_t lo = touch_lo, hi = touch_hi;
        auto clip_inside = [&](auto pred) {
            monotone_run(ow, pred, &a, &b);
            lo = std::max(lo, a);
            hi = std::min(hi, b);
        };
        clip_inside([&](int32_t X) { return floor_u(X) >= 0; });
        clip_inside([&](int32_t X) { return floor_u(X) + 1 < width; });
        clip_inside([&](int32_t X) { return floor_v(X) >= 0; });
        clip_inside([&](int32_t X) { return floor_v(X) + 1 < height; });
        hi = std::max(hi, lo);

        // No neighbour inside: four backgrounds blended at the pixel's own
        // fractions, which gives the same bits as the tested path.
        auto fill_background = [&](int32_t from, int32_t to) {
            for (int32_t X = from; X < to; ++X) {
                const float fu_x = fraction(static_cast<float>(xc[X] - ys) + off_x);
                const float fv_x = fraction(static_cast<float>(yc + xs[X]) + off_y);
                out[X] = bilinear_blend(bg, bg, bg, bg, fu_x, fv_x);
            }
        };
        fill_background(0, touch_lo);
        for (int32_t X = touch_lo; X < lo; ++X) {
            out[X] = sample_tested(in, width, height, u_at(X), v_at(X), bg);
        }
        // Interior, in three plain passes so that the arithmetic ones
        // vectorise: positions and fractions, then the four reads, then the
        // blend. u and v are non-negative here, so truncation is floor.
        const int32_t run = hi - lo;
        for (int32_t k = 0; k < run; ++k) {
            const float u = static_cast<float>(xc[lo + k] - ys) + off_x;
            const float v = static_cast<float>(yc + xs[lo + k]) + off_y;
            const int32_t i = static_cast<int32_t>(u);
            const int32_t j = static_cast<int32_t>(v);
            fu[k] = u - static_cast<float>(i);
            fv[k] = v - static_cast<float>(j);
            at[k] = i + width * j;
        }
        for (int32_t k = 0; k < run; ++k) {
            const float* p = in + at[k];
            p00[k] = p[0];
            p10[k] = p[1];
            p01[k] = p[width];
            p11[k] = p[width + 1];
        }
        for (int32_t k = 0; k < run; ++k) {
            out[lo + k] = bilinear_blend(p00[k], p10[k], p01[k], p11[k], fu[k], fv[k]);
        }
        for (int32_t X = hi; X < touch_hi; ++X) {
            out[X] = sample_tested(in, width, height, u_at(X), v_at(X), bg);
        }
        fill_background(touch_hi, ow);
    }
}
