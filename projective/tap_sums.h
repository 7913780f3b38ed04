#pragma once
#include "common/exact_arithmetic.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/image_view.h"
#include "common/pixel_buffer.h"
#include "projective/projective_resample.h"

// Weighted sums over the Taps x Taps support of one output pixel. Rows run
// outer, columns inner, each term (wy * wx) * c added in single precision;
// both paths keep that order so they agree to the bit where both apply.
// wx[k] and wy[k] weigh the tap at offset Taps / 2 - k from ix and iy.
// The coefficients are read through a view, so any memory order gives the
// same terms in the same order.

// Support wholly inside: first points at the top-left tap, c(ix + 1 - n, iy + 1 - n);
// neighbours along x are x_step elements apart, along y y_step.
template <int Taps>
inline float interior_tap_sum(const float* first, std::ptrdiff_t x_step, std::ptrdiff_t y_step,
    const float* wx, const float* wy)
{
    float value = 0.0f;
    for (int r = 0; r < Taps; ++r) {
        const float* row = first + r * y_step;
        const float wyr = wy[Taps - 1 - r];
        for (int k = 0; k < Taps; ++k) {
            value += (wyr * wx[Taps - 1 - k]) * row[k * x_step];
        }
    }
    return value;
}

// The same for rows of contiguous coefficients, width elements apart.
template <int Taps>
inline float interior_tap_sum(const float* first, std::ptrdiff_t width,
    const float* wx, const float* wy)
{
    return interior_tap_sum<Taps>(first, 1, width, wx, wy);
}

// view(x, y), or background when (x, y) lies outside the view.
inline float sample_or_background(const_image_view view, int32_t x, int32_t y, float background)
{
    if (x < 0 || x >= view.width || y < 0 || y >= view.height) {
        return background;
    }
    return view.at(x, y);
}

// Support leaving the input: every tap goes through the bounds test,
// sample(x, y) giving the background for coefficients outside.
template <int Taps, typename Sample>
inline float boundary_tap_sum_of(const Sample& sample, int32_t ix, int32_t iy, const float* wx, const float* wy)
{
    constexpr int32_t n = Taps / 2;
    float value = 0.0f;
    for (int32_t dy = 1 - n; dy <= n; ++dy) {
        for (int32_t dx = 1 - n; dx <= n; ++dx) {
            value += (wy[n - dy] * wx[n - dx]) * sample(ix + dx, iy + dy);
        }
    }
    return value;
}

// The same over a view of the coefficients.
template <int Taps>
inline float boundary_tap_sum(const_image_view coefficients, int32_t ix, int32_t iy,
    float background, const float* wx, const float* wy)
{
    return boundary_tap_sum_of<Taps>([&](int32_t x, int32_t y) {
        return sample_or_background(coefficients, x, y, background);
    },
        ix, iy, wx, wy);
}

// The same over a PixelBuffer of width x height, read through the checked
// accessor.
template <int Taps>
inline float boundary_tap_sum(const PixelBuffer& coefficients, int32_t ix, int32_t iy,
    float background, int32_t width, int32_t height, const float* wx, const float* wy)
{
    return boundary_tap_sum_of<Taps>([&](int32_t x, int32_t y) {
        return sample_or_background(coefficients, x, y, background, width, height);
    },
        ix, iy, wx, wy);
}

// Floors of positions that passed the outside test lie in [-1, 2^31]; only
// values that fit int32_t may be converted (the top one cannot, and is
// treated as outside). Later offsets of at most 6 stay in range because the
// largest float below 2^31 is 2^31 - 128.
inline bool floor_fits_int32(double floored)
{
    return floored >= -2147483648.0 && floored <= 2147483647.0;
}

constexpr int32_t kAxisOutside = INT32_MIN;

// Floor of the shifted position along one axis and its weights, or
// kAxisOutside where the position fails the outside test (the negated test
// also catches NaN) or cannot be floored. Shared by the per-pixel and the
// separable scans, so both decide and weigh an axis alike.
template <int Taps, typename FillWeights>
inline int32_t axis_taps(float pos, int32_t extent, const FillWeights& fill, float* w)
{
    if (!(pos >= 0.0f && pos <= static_cast<float>(extent))) {
        return kAxisOutside;
    }
    const float shifted = static_cast<float>(static_cast<double>(pos) - 0.5);
    const double floored = std::floor(static_cast<double>(shifted));
    if (!floor_fits_int32(floored)) {
        return kAxisOutside;
    }
    const int32_t index = static_cast<int32_t>(floored);
    fill(w, shifted - static_cast<float>(index));
    return index;
}

// Value at (xpos, ypos) for every order but 0. fill(w, t) writes the Taps
// weights of fraction t.
template <int Taps, typename FillWeights>
inline float interpolate_at(const_image_view coefficients, float background,
    float xpos, float ypos, const FillWeights& fill)
{
    constexpr int32_t n = Taps / 2;
    const int32_t width = coefficients.width;
    const int32_t height = coefficients.height;
    float wx[Taps];
    float wy[Taps];
    const int32_t ix = axis_taps<Taps>(xpos, width, fill, wx);
    if (ix == kAxisOutside) {
        return background;
    }
    const int32_t iy = axis_taps<Taps>(ypos, height, fill, wy);
    if (iy == kAxisOutside) {
        return background;
    }
    if (ix >= n - 1 && ix < width - n && iy >= n - 1 && iy < height - n) {
        const float* first = &coefficients.at(ix + 1 - n, iy + 1 - n);
        return interior_tap_sum<Taps>(first, coefficients.x_step, coefficients.y_step, wx, wy);
    }
    return boundary_tap_sum<Taps>(coefficients, ix, iy, background, wx, wy);
}

// Order 0: the pixel whose square holds the position, read from the input.
inline float nearest_at(const_image_view input, float background, float xpos, float ypos)
{
    const double floor_x = std::floor(static_cast<double>(xpos));
    const double floor_y = std::floor(static_cast<double>(ypos));
    // Comparing before converting keeps NaN and huge positions out of the cast.
    if (floor_x >= 0.0 && floor_x < static_cast<double>(input.width)
        && floor_y >= 0.0 && floor_y < static_cast<double>(input.height)) {
        return input.at(static_cast<int32_t>(floor_x), static_cast<int32_t>(floor_y));
    }
    return background;
}
