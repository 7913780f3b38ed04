#include "common/exact_arithmetic.h"
#include "spinwarp/line_fills.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "spinwarp/bilinear_blend.h"

namespace {

// Sample at (u, v) with every neighbour tested on its own; the background
// stands in for those outside. Floors are kept in 64 bits because far from
// the input they need not fit in 32, and an offset is formed only for a
// neighbour inside the input.
inline float sample_tested(const_image_view in, float u, float v, float background)
{
    const int64_t i = static_cast<int64_t>(std::floor(u));
    const int64_t j = static_cast<int64_t>(std::floor(v));
    const float fu = u - static_cast<float>(i);
    const float fv = v - static_cast<float>(j);
    auto pixel = [&](int64_t a, int64_t b) {
        return (a >= 0 && a < in.width && b >= 0 && b < in.height)
            ? in.data[a * in.x_step + b * in.y_step]
            : background;
    };
    return bilinear_blend(pixel(i, j), pixel(i + 1, j), pixel(i, j + 1), pixel(i + 1, j + 1), fu, fv);
}

void fill_tested(float* out, const line_positions& line, int32_t n, const_image_view in, float background)
{
    for (int32_t k = 0; k < n; ++k) {
        out[k] = sample_tested(in, line.u(k), line.v(k), background);
    }
}

// Pixels with all four neighbours inside, in three plain passes so that the
// arithmetic ones vectorise: positions and fractions, the four reads, the
// blend. u and v are non-negative here, so truncation is floor, and the
// floors fit in 32 bits because they lie inside the input. scratch holds
// 6 * n floats and at n offsets.
void fill_interior(float* __restrict out, const line_positions& line, int32_t n,
    const_image_view in, float* __restrict scratch, std::ptrdiff_t* __restrict at)
{
    const float* __restrict u_along = line.u_along;
    const float* __restrict v_along = line.v_along;
    const std::ptrdiff_t x_step = in.x_step;
    const std::ptrdiff_t y_step = in.y_step;
    float* __restrict fu = scratch;
    float* __restrict fv = fu + n;
    for (int32_t k = 0; k < n; ++k) {
        const float u = source_coordinate(u_along[k], line.u_line, line.off_x);
        const float v = source_coordinate(v_along[k], line.v_line, line.off_y);
        const int32_t i = static_cast<int32_t>(u);
        const int32_t j = static_cast<int32_t>(v);
        fu[k] = u - static_cast<float>(i);
        fv[k] = v - static_cast<float>(j);
        at[k] = static_cast<std::ptrdiff_t>(i) * x_step + static_cast<std::ptrdiff_t>(j) * y_step;
    }
    float* __restrict p00 = fv + n;
    float* __restrict p10 = p00 + n;
    float* __restrict p01 = p10 + n;
    float* __restrict p11 = p01 + n;
    const float* __restrict data = in.data;
    for (int32_t k = 0; k < n; ++k) {
        const float* p = data + at[k];
        p00[k] = p[0];
        p10[k] = p[x_step];
        p01[k] = p[y_step];
        p11[k] = p[x_step + y_step];
    }
    for (int32_t k = 0; k < n; ++k) {
        out[k] = bilinear_blend(p00[k], p10[k], p01[k], p11[k], fu[k], fv[k]);
    }
}

// Whether four backgrounds blend back to the background itself at every
// pair of fractions in [0, 1]: so for zero and for +-2^k, k >= 0. Scaling by
// such a value is exact, in float (b * fu) and in double (b * (1 - fu)), and
// rounding 1 - fu to double moves it by at most 2^-54, so each sum is b
// times a number within 2^-54 of 1 and rounds to b (a tie rounds to b's even
// significand). Background runs of such a value are a plain fill; the host's
// grey 128 is one.
bool blend_keeps_background(float background)
{
    if (background == 0.0f) {
        return true;
    }
    if (!std::isfinite(background)) {
        return false;
    }
    int exponent = 0;
    return std::frexp(std::abs(background), &exponent) == 0.5f && exponent >= 1;
}

void fill_background_run(float* out, const line_positions& line, int32_t n, const line_fills& fills)
{
    if (fills.background_fill) {
        std::fill_n(out, n, fills.background);
        return;
    }
    fill_background_lanes(out, line, n, fills.background);
}

void fill_interior_run(float* out, const line_positions& line, int32_t n, const line_fills& fills,
    float* scratch, std::ptrdiff_t* at)
{
    if (fills.interior_lanes) {
        fill_interior_lanes(out, line, n, fills.lanes);
        return;
    }
    fill_interior(out, line, n, fills.in, scratch, at);
}

}  // namespace

line_fills choose_fills(const_image_view in, float background)
{
    line_fills f{};
    f.in = in;
    f.background = background;
    f.background_fill = blend_keeps_background(background);
    // The lowest and highest offsets of a pixel from pixel (0, 0); with the
    // lowest as base every index is non-negative.
    const std::ptrdiff_t x_far = static_cast<std::ptrdiff_t>(std::max(in.width - 1, 0)) * in.x_step;
    const std::ptrdiff_t y_far = static_cast<std::ptrdiff_t>(std::max(in.height - 1, 0)) * in.y_step;
    const std::ptrdiff_t low = std::min<std::ptrdiff_t>(x_far, 0) + std::min<std::ptrdiff_t>(y_far, 0);
    const std::ptrdiff_t high = std::max<std::ptrdiff_t>(x_far, 0) + std::max<std::ptrdiff_t>(y_far, 0);
    f.interior_lanes = in.width > 0 && in.height > 0 && high - low <= INT32_MAX
        && std::abs(in.x_step) <= INT32_MAX && std::abs(in.y_step) <= INT32_MAX;
    if (f.interior_lanes) {
        const int32_t origin = static_cast<int32_t>(-low);
        const int32_t x_step = static_cast<int32_t>(in.x_step);
        const int32_t y_step = static_cast<int32_t>(in.y_step);
        const bool short_sides = in.width <= (1 << 23) && in.height <= (1 << 23);
        const uint32_t two_23_bits = 0x4B000000u;
        const uint32_t bits_origin = static_cast<uint32_t>(origin) - two_23_bits * static_cast<uint32_t>(x_step)
            - two_23_bits * static_cast<uint32_t>(y_step);
        f.lanes = {in.data + low, origin, x_step, y_step, short_sides, static_cast<int32_t>(bits_origin)};
    }
    return f;
}

void fill_line_piece(float* out, const line_positions& line, const int32_t runs[4], int32_t k0, int32_t k1,
    const line_fills& fills, float* scratch, std::ptrdiff_t* at)
{
    // The five runs of the line, clipped to the piece.
    const int32_t cut[6] = {k0, std::clamp(runs[0], k0, k1), std::clamp(runs[1], k0, k1),
        std::clamp(runs[2], k0, k1), std::clamp(runs[3], k0, k1), k1};
    fill_background_run(out + (cut[0] - k0), line.from(cut[0]), cut[1] - cut[0], fills);
    fill_tested(out + (cut[1] - k0), line.from(cut[1]), cut[2] - cut[1], fills.in, fills.background);
    fill_interior_run(out + (cut[2] - k0), line.from(cut[2]), cut[3] - cut[2], fills, scratch, at);
    fill_tested(out + (cut[3] - k0), line.from(cut[3]), cut[4] - cut[3], fills.in, fills.background);
    fill_background_run(out + (cut[4] - k0), line.from(cut[4]), cut[5] - cut[4], fills);
}
