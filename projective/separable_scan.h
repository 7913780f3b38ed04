#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/pixel_buffer.h"
#include "projective/cpu_features.h"
#include "projective/projective_frame.h"
#include "projective/tap_sums.h"

// Fast scan for frames that neither turn, shear nor bend (uy = vx = 0,
// ga = gb = 0, everything finite): then Z is exactly 1, the cross terms are
// zeros, and a pixel's column position depends on i alone and its row
// position on j alone. Positions, floors and weights are made once per column
// and once per row with the same formulas the per-pixel path uses, and runs of
// interior columns whose taps are consecutive are summed a row segment at a
// time, each pixel's terms still added in the same order. The result is the
// plain scan's to the bit (the tests hold the two side by side).

inline bool frame_is_separable(const ProjectiveFrame& f, int32_t width, int32_t height)
{
    const bool finite = std::isfinite(f.ux) && std::isfinite(f.vy) && std::isfinite(f.p1x)
        && std::isfinite(f.p1y) && std::isfinite(f.det);
    return finite && f.uy == 0.0f && f.vx == 0.0f && f.ga == 0.0f && f.gb == 0.0f
        && f.det != 0.0f && width > 0 && height > 0;
}

inline float separable_column_position(const ProjectiveFrame& f, int32_t i)
{
    float x, y;
    if (f.in_output) {
        output_frame_coordinates(i, 0, f.ux, f.uy, f.vx, f.vy, f.p1x, f.p1y, f.det, x, y);
    } else {
        sampling_frame_position(i, 0, f.ux, f.uy, f.vx, f.vy, f.ga, f.gb, f.p1x, f.p1y,
            f.wo, f.ho, x, y);
    }
    return x;
}

inline float separable_row_position(const ProjectiveFrame& f, int32_t j)
{
    float x, y;
    if (f.in_output) {
        output_frame_coordinates(0, j, f.ux, f.uy, f.vx, f.vy, f.p1x, f.p1y, f.det, x, y);
    } else {
        sampling_frame_position(0, j, f.ux, f.uy, f.vx, f.vy, f.ga, f.gb, f.p1x, f.p1y,
            f.wo, f.ho, x, y);
    }
    return y;
}

// Interior pixels first .. first + count - 1 of one output row whose column
// floors rise by one: tap k of every pixel is the next element of one input
// row, so each term is a plain vector step. wx_by_tap holds weight k of
// column i at k * wx_stride + i. Blocks of kRunBlock pixels keep their sums
// in registers through all the terms; every pixel still starts from 0 and
// adds its terms rows outer, columns inner.
constexpr int32_t kRunBlock = 32;

template <int Taps>
inline __attribute__((always_inline)) void interior_run_sum_body(float* out, int32_t count,
    const float* top_left, std::ptrdiff_t width, const float* wx_by_tap, std::ptrdiff_t wx_stride,
    const float* wy)
{
    int32_t q0 = 0;
    for (; q0 + kRunBlock <= count; q0 += kRunBlock) {
        float sum[kRunBlock];
        for (int32_t b = 0; b < kRunBlock; ++b) sum[b] = 0.0f;
        for (int r = 0; r < Taps; ++r) {
            const float* row = top_left + r * width + q0;
            const float wyr = wy[Taps - 1 - r];
            for (int k = 0; k < Taps; ++k) {
                const float* src = row + k;
                const float* wk = wx_by_tap + (Taps - 1 - k) * wx_stride + q0;
                for (int32_t b = 0; b < kRunBlock; ++b) {
                    sum[b] += (wyr * wk[b]) * src[b];
                }
            }
        }
        for (int32_t b = 0; b < kRunBlock; ++b) out[q0 + b] = sum[b];
    }
    for (int32_t q = q0; q < count; ++q) out[q] = 0.0f;
    for (int r = 0; r < Taps; ++r) {
        const float* row = top_left + r * width;
        const float wyr = wy[Taps - 1 - r];
        for (int k = 0; k < Taps; ++k) {
            const float* src = row + k;
            const float* wk = wx_by_tap + (Taps - 1 - k) * wx_stride;
            for (int32_t q = q0; q < count; ++q) {
                out[q] += (wyr * wk[q]) * src[q];
            }
        }
    }
}

// The same sums built for the baseline instruction set and for AVX2, whose
// float add and multiply round as SSE2's do (no fused multiply-add).
template <int Taps>
void interior_run_sum(float* out, int32_t count, const float* top_left, std::ptrdiff_t width,
    const float* wx_by_tap, std::ptrdiff_t wx_stride, const float* wy)
{
    interior_run_sum_body<Taps>(out, count, top_left, width, wx_by_tap, wx_stride, wy);
}

template <int Taps>
__attribute__((target("avx2")))
void interior_run_sum_avx2(float* out, int32_t count, const float* top_left, std::ptrdiff_t width,
    const float* wx_by_tap, std::ptrdiff_t wx_stride, const float* wy)
{
    interior_run_sum_body<Taps>(out, count, top_left, width, wx_by_tap, wx_stride, wy);
}

template <int Taps, typename FillWeights>
void separable_scan(const ProjectiveFrame& f, const PixelBuffer& coefficients,
    PixelBuffer& output, int32_t width, int32_t height, int32_t out_width, int32_t out_height,
    float background, const FillWeights& fill)
{
    constexpr int32_t n = Taps / 2;
    const std::size_t ow = static_cast<std::size_t>(out_width);
    std::vector<int32_t> ix(ow);
    std::vector<int32_t> run_end(ow);
    std::vector<float> wx_by_tap(ow * Taps);
    std::vector<int32_t> iy(static_cast<std::size_t>(out_height));
    std::vector<float> wy(static_cast<std::size_t>(out_height) * Taps);

    float w[Taps] = {};
    for (int32_t i = 0; i < out_width; ++i) {
        ix[i] = axis_taps<Taps>(separable_column_position(f, i), width, fill, w);
        for (int k = 0; k < Taps; ++k) wx_by_tap[k * ow + i] = w[k];
    }
    for (int32_t j = 0; j < out_height; ++j) {
        iy[j] = axis_taps<Taps>(separable_row_position(f, j), height, fill,
            &wy[static_cast<std::size_t>(j) * Taps]);
    }
    const auto column_interior = [&](int32_t i) {
        return ix[i] != kAxisOutside && ix[i] >= n - 1 && ix[i] < width - n;
    };
    // run_end[i]: one past the last column of the run of interior columns with
    // consecutive floors that starts at i.
    for (int32_t i = out_width - 1; i >= 0; --i) {
        run_end[i] = (i + 1 < out_width && column_interior(i) && column_interior(i + 1)
                      && ix[i + 1] == ix[i] + 1) ? run_end[i + 1] : i + 1;
    }

    const auto run_sum = cpu_has_avx2() ? interior_run_sum_avx2<Taps>
                                                        : interior_run_sum<Taps>;
    for (int32_t j = 0; j < out_height; ++j) {
        float* out_row = output.data() + static_cast<std::ptrdiff_t>(out_width) * j;
        const int32_t y = iy[j];
        if (y == kAxisOutside) {
            for (int32_t i = 0; i < out_width; ++i) out_row[i] = background;
            continue;
        }
        const float* wyj = &wy[static_cast<std::size_t>(j) * Taps];
        const bool row_interior = y >= n - 1 && y < height - n;
        int32_t i = 0;
        while (i < out_width) {
            const int32_t x = ix[i];
            if (x == kAxisOutside) {
                out_row[i++] = background;
            } else if (row_interior && column_interior(i)) {
                const int32_t end = run_end[i];
                const float* top_left = coefficients.data()
                    + (static_cast<std::ptrdiff_t>(y + 1 - n) * width + (x + 1 - n));
                run_sum(out_row + i, end - i, top_left, width,
                    wx_by_tap.data() + i, static_cast<std::ptrdiff_t>(ow), wyj);
                i = end;
            } else {
                float wxi[Taps];
                for (int k = 0; k < Taps; ++k) wxi[k] = wx_by_tap[k * ow + i];
                out_row[i++] = boundary_tap_sum<Taps>(coefficients, x, y, background,
                    width, height, wxi, wyj);
            }
        }
    }
}
