#pragma once
#include "common/exact_arithmetic.h"

#include <cmath>
#include <cstdint>

#include "common/image_view.h"
#include "projective/boundary_mode.h"

// Per-pixel reading under a mode other than fill: every position has a
// value, the taps past an edge reading the samples (or coefficients) the
// mode continues the image with. The sums keep interior_tap_sum's order
// (rows outer, columns inner, each term (wy * wx) * c added in single
// precision), so a support wholly inside gives the same bits either way.

// Floors beyond this are clamped to it: the continuation repeats (or, for
// replicate, settles) long before, and a float that far out has no
// fraction left.
constexpr double kBoundedFloorLimit = 4611686018427387904.0;  // 2^62

inline int64_t bounded_floor(double value)
{
    const double f = std::floor(value);
    if (f <= -kBoundedFloorLimit) return -static_cast<int64_t>(kBoundedFloorLimit);
    if (f >= kBoundedFloorLimit) return static_cast<int64_t>(kBoundedFloorLimit);
    return static_cast<int64_t>(f);
}

// Floor of the shifted position along one axis and its weights, as
// axis_taps takes them, without the outside test. False for NaN, the one
// position no mode places.
template <int Taps, typename FillWeights>
inline bool bounded_axis_taps(float pos, const FillWeights& fill, float* w, int64_t* index)
{
    if (std::isnan(pos)) {
        return false;
    }
    const float shifted = static_cast<float>(static_cast<double>(pos) - 0.5);
    const int64_t floored = bounded_floor(static_cast<double>(shifted));
    *index = floored;
    // A shifted position past 2^24 is whole; its fraction is 0.
    const float fraction = std::fabs(shifted) < 16777216.0f
        ? shifted - static_cast<float>(floored)
        : 0.0f;
    fill(w, fraction);
    return true;
}

// Where the taps of one axis read: the mode's extended index into `size`
// entries, after an offset (the pad of replicate's coefficient image).
struct bounded_axis {
    int32_t size;
    int32_t offset;
    boundary_mode mode;

    int32_t at(int64_t i) const { return extended_index(i + offset, size, mode); }
};

// What a scan reads under a mode: the samples or coefficients (for
// replicate's B-splines, the padded coefficient image) and where each axis's
// taps land in them (both axes under the one mode).
struct bounded_source {
    const_image_view source;
    bounded_axis ax;
    bounded_axis ay;
};

// The Taps x Taps sum around floors (ix, iy), every tap read at its
// extended index.
template <int Taps>
inline float bounded_tap_sum(const bounded_source& b, int64_t ix, int64_t iy, const float* wx,
    const float* wy)
{
    constexpr int32_t n = Taps / 2;
    int32_t columns[Taps];
    for (int32_t k = 0; k < Taps; ++k) {
        columns[k] = b.ax.at(ix + 1 - n + k);
    }
    float value = 0.0f;
    for (int32_t r = 0; r < Taps; ++r) {
        const int32_t row = b.ay.at(iy + 1 - n + r);
        const float wyr = wy[Taps - 1 - r];
        for (int32_t k = 0; k < Taps; ++k) {
            value += (wyr * wx[Taps - 1 - k]) * b.source.at(columns[k], row);
        }
    }
    return value;
}

template <int Taps, typename FillWeights>
inline float bounded_interpolate_at(const bounded_source& b, float background, float xpos, float ypos,
    const FillWeights& fill)
{
    float wx[Taps];
    float wy[Taps];
    int64_t ix = 0;
    int64_t iy = 0;
    if (!bounded_axis_taps<Taps>(xpos, fill, wx, &ix) || !bounded_axis_taps<Taps>(ypos, fill, wy, &iy)) {
        return background;
    }
    return bounded_tap_sum<Taps>(b, ix, iy, wx, wy);
}

// A floor in int32 that reads the same taps as `floor` on an axis of n
// samples (and, for replicate, `pad` coefficients beyond each edge): the
// periodic modes take it modulo their period, replicate clamps it to where
// every tap has settled on the edge. Taps of a floor that lands inside may
// then be read in place.
inline int32_t reduced_floor(int64_t floor, int32_t n, int32_t pad, boundary_mode mode)
{
    int64_t period = 0;
    switch (mode) {
    case boundary_mode::kSymmetric: period = 2 * static_cast<int64_t>(n); break;
    case boundary_mode::kMirror: period = n == 1 ? 1 : 2 * static_cast<int64_t>(n) - 2; break;
    case boundary_mode::kCircular: period = n; break;
    default: {
        // Beyond pad + 8 every tap (at most 6 away) reads the edge.
        const int64_t reach = static_cast<int64_t>(pad) + 8;
        const int64_t lo = -reach;
        const int64_t hi = static_cast<int64_t>(n) + reach;
        return static_cast<int32_t>(floor < lo ? lo : (floor > hi ? hi : floor));
    }
    }
    int64_t m = floor % period;
    if (m < 0) m += period;
    return static_cast<int32_t>(m);
}

// Order 0: the sample whose square holds the position, its index continued
// by the mode.
inline float bounded_nearest_at(const_image_view input, boundary_mode mode, float background,
    float xpos, float ypos)
{
    if (std::isnan(xpos) || std::isnan(ypos)) {
        return background;
    }
    const int32_t x = extended_index(bounded_floor(static_cast<double>(xpos)), input.width, mode);
    const int32_t y = extended_index(bounded_floor(static_cast<double>(ypos)), input.height, mode);
    return input.at(x, y);
}
