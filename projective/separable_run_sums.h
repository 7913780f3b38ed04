#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

// The plain forms of the separable scan's sums, the bits the vector kernels
// (separable_kernels.h) give on every target. Every pixel starts from 0 and
// adds (wy * wx) * c rows outer, columns inner, as interior_tap_sum does.

// Interior pixels 0 .. count - 1 of a run: rows[r] points at the first tap
// of pixel 0 in support row r, and tap k of pixel q is rows[r][q + k], so
// each term of the run is one step along contiguous memory. wx_by_tap holds
// weight k of pixel q at k * wx_stride + q. separable_run_sum is the
// vector form.
template <int Taps>
void interior_run_sum(float* out, int32_t count, const float* const* rows,
    const float* wx_by_tap, std::ptrdiff_t wx_stride, const float* wy)
{
    for (int32_t q = 0; q < count; ++q) out[q] = 0.0f;
    for (int r = 0; r < Taps; ++r) {
        const float wyr = wy[Taps - 1 - r];
        for (int k = 0; k < Taps; ++k) {
            const float* src = rows[r] + k;
            const float* wk = wx_by_tap + (Taps - 1 - k) * wx_stride;
            for (int32_t q = 0; q < count; ++q) {
                out[q] += (wyr * wk[q]) * src[q];
            }
        }
    }
}

// interior_run_sum for a run whose pixels all have the column weights wx
// (tap k of every pixel weighted by wx[Taps - 1 - k]), as along an axis the
// frame leaves unscaled: the same terms in the same order, so the same bits.
// separable_shared_run_sum is the vector form.
template <int Taps>
void interior_shared_run_sum(float* out, int32_t count, const float* const* rows,
    const float* wx, const float* wy)
{
    for (int32_t q = 0; q < count; ++q) out[q] = 0.0f;
    for (int r = 0; r < Taps; ++r) {
        const float wyr = wy[Taps - 1 - r];
        for (int k = 0; k < Taps; ++k) {
            const float* src = rows[r] + k;
            const float wk = wx[Taps - 1 - k];
            for (int32_t q = 0; q < count; ++q) {
                out[q] += (wyr * wk) * src[q];
            }
        }
    }
}

// One interior pixel on its own, read through the same row pointers:
// tap k of support row r is rows[r][x0 + k].
template <int Taps>
inline float interior_rows_sum(const float* const* rows, int32_t x0, const float* wx, const float* wy)
{
    float value = 0.0f;
    for (int r = 0; r < Taps; ++r) {
        const float wyr = wy[Taps - 1 - r];
        for (int k = 0; k < Taps; ++k) {
            value += (wyr * wx[Taps - 1 - k]) * rows[r][x0 + k];
        }
    }
    return value;
}
