#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/image_view.h"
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
    for (; count - q0 >= kRunBlock; q0 += kRunBlock) {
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

// Rows of the result go straight into the output when its x neighbours are
// adjacent. Otherwise (the host's column-major layout) the rows are still
// made along x, where the taps of neighbouring pixels are neighbours in the
// coefficients, but kTileRows of them at a time, kStripColumns columns wide,
// in a tile that is then stored column by column: each output column takes
// kTileRows adjacent elements per visit. Written one pixel per column per
// row, a column-major output would touch a new cache line for every pixel.
// The tile (32 KB) stays in the first-level cache between its making and
// its store; tall tiles give long stretches per column, which the stores
// need more than wide ones (measured on 2048-column tilts). Only copies
// follow the sums, so the bits are the rows' own.
constexpr int32_t kStripColumns = 128;
constexpr int32_t kTileRows = 64;

// Pixels (i0 + c, j0 + t) of the output from tile[t * kStripColumns + c],
// c < columns, t < rows; y inner, along the output's columns.
inline void store_tile(const float* tile, int32_t columns, int32_t rows,
    image_view output, int32_t i0, int32_t j0)
{
    for (int32_t c = 0; c < columns; ++c) {
        float* column = &output.at(i0 + c, j0);
        for (int32_t t = 0; t < rows; ++t) {
            column[t * output.y_step] = tile[t * kStripColumns + c];
        }
    }
}

typedef float Octet __attribute__((vector_size(32)));
// The same lanes at any float address, for the loads and stores.
typedef float UnalignedOctet __attribute__((vector_size(32), aligned(4), may_alias));

// The same for an output whose columns are contiguous (y_step 1), eight
// rows by eight columns at a time turned in registers.
__attribute__((target("avx2")))
inline void store_tile_avx2(const float* tile, int32_t columns, int32_t rows,
    image_view output, int32_t i0, int32_t j0)
{
    // Eight columns at a time, each taken down all the tile's rows before
    // the next, so the lines of a column are filled one after another.
    const int32_t full_rows = rows - rows % 8;
    int32_t c0 = 0;
    for (; columns - c0 >= 8; c0 += 8) {
        for (int32_t t0 = 0; t0 < full_rows; t0 += 8) {
            Octet r[8];
            for (int t = 0; t < 8; ++t) {
                r[t] = *reinterpret_cast<const UnalignedOctet*>(tile + (t0 + t) * kStripColumns + c0);
            }
            // Pairs of rows interleaved, then pairs of pairs, then halves
            // swapped: column c of the block ends in q[c].
            Octet p[8], u[8], q[8];
            for (int t = 0; t < 8; t += 2) {
                p[t] = __builtin_shufflevector(r[t], r[t + 1], 0, 8, 1, 9, 4, 12, 5, 13);
                p[t + 1] = __builtin_shufflevector(r[t], r[t + 1], 2, 10, 3, 11, 6, 14, 7, 15);
            }
            for (int t = 0; t < 8; t += 4) {
                for (int h = 0; h < 2; ++h) {
                    u[t + h] = __builtin_shufflevector(p[t + h], p[t + 2 + h], 0, 1, 8, 9, 4, 5, 12, 13);
                    u[t + 2 + h] = __builtin_shufflevector(p[t + h], p[t + 2 + h], 2, 3, 10, 11, 6, 7, 14, 15);
                }
            }
            // u[0..3] hold columns (0, 4), (2, 6), (1, 5), (3, 7) of rows 0..3
            // in their halves, u[4..7] the same of rows 4..7.
            const int order[4] = {0, 2, 1, 3};
            for (int k = 0; k < 4; ++k) {
                const int c = order[k];
                q[c] = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
                q[c + 4] = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
            }
            for (int c = 0; c < 8; ++c) {
                *reinterpret_cast<UnalignedOctet*>(&output.at(i0 + c0 + c, j0 + t0)) = q[c];
            }
        }
    }
    store_tile(tile + c0, columns - c0, full_rows, output, i0 + c0, j0);
    store_tile(tile + full_rows * kStripColumns, columns, rows - full_rows, output, i0, j0 + full_rows);
}

template <int Taps, typename FillWeights>
void separable_scan(const ProjectiveFrame& f, const_image_view coefficients, image_view output,
    float background, const FillWeights& fill, bool use_avx2 = cpu_has_avx2())
{
    constexpr int32_t n = Taps / 2;
    const int32_t width = coefficients.width;
    const int32_t height = coefficients.height;
    const int32_t out_width = output.width;
    const int32_t out_height = output.height;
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
    // consecutive floors that starts at i. Runs need the taps of one row to be
    // adjacent in memory; otherwise every interior pixel sums on its own.
    const bool runs = coefficients.x_step == 1;
    for (int32_t i = out_width - 1; i >= 0; --i) {
        run_end[i] = (runs && i + 1 < out_width && column_interior(i) && column_interior(i + 1)
                      && ix[i + 1] == ix[i] + 1) ? run_end[i + 1] : i + 1;
    }

    const auto run_sum = use_avx2 ? interior_run_sum_avx2<Taps> : interior_run_sum<Taps>;
    // Output row j, columns begin .. end - 1, into out[0 .. end - begin - 1].
    const auto make_row = [&](int32_t j, int32_t begin, int32_t end, float* out) {
        const int32_t y = iy[j];
        if (y == kAxisOutside) {
            for (int32_t i = begin; i < end; ++i) out[i - begin] = background;
            return;
        }
        const float* wyj = &wy[static_cast<std::size_t>(j) * Taps];
        const bool row_interior = y >= n - 1 && y < height - n;
        int32_t i = begin;
        while (i < end) {
            const int32_t x = ix[i];
            if (x == kAxisOutside) {
                out[i - begin] = background;
                ++i;
            } else if (row_interior && column_interior(i)) {
                const float* top_left = &coefficients.at(x + 1 - n, y + 1 - n);
                const int32_t stop = std::min(run_end[i], end);
                if (stop - i > 1) {
                    run_sum(out + (i - begin), stop - i, top_left, coefficients.y_step,
                        wx_by_tap.data() + i, static_cast<std::ptrdiff_t>(ow), wyj);
                    i = stop;
                } else {
                    float wxi[Taps];
                    for (int k = 0; k < Taps; ++k) wxi[k] = wx_by_tap[k * ow + i];
                    out[i - begin] = interior_tap_sum<Taps>(top_left, coefficients.x_step,
                        coefficients.y_step, wxi, wyj);
                    ++i;
                }
            } else {
                float wxi[Taps];
                for (int k = 0; k < Taps; ++k) wxi[k] = wx_by_tap[k * ow + i];
                out[i - begin] = boundary_tap_sum<Taps>(coefficients, x, y, background, wxi, wyj);
                ++i;
            }
        }
    };

    // Counting up by what is left, never past the end, keeps i0 and j0
    // within int32_t for any size.
    if (output.x_step == 1) {
        for (int32_t j = 0; j < out_height; ++j) {
            make_row(j, 0, out_width, &output.at(0, j));
        }
        return;
    }
    const bool avx2_store = use_avx2 && output.y_step == 1;
    std::vector<float> tile(static_cast<std::size_t>(kTileRows) * kStripColumns);
    for (int32_t j0 = 0; j0 < out_height;) {
        const int32_t rows = std::min(kTileRows, out_height - j0);
        for (int32_t i0 = 0; i0 < out_width;) {
            const int32_t columns = std::min(kStripColumns, out_width - i0);
            for (int32_t t = 0; t < rows; ++t) {
                make_row(j0 + t, i0, i0 + columns, tile.data() + t * kStripColumns);
            }
            if (avx2_store) {
                store_tile_avx2(tile.data(), columns, rows, output, i0, j0);
            } else {
                store_tile(tile.data(), columns, rows, output, i0, j0);
            }
            i0 += columns;
        }
        j0 += rows;
    }
}
