#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

#include "projective/separable_constants.h"
#include "projective/separable_run_sums.h"

// The vector kernels of the separable scan, built for every target the
// library has and dispatched to the best one the CPU runs
// (projective/separable_kernels.cpp).

// interior_run_sum<taps> for taps of 2, 4, .., 12, to the same bits.
void separable_run_sum(int32_t taps, float* out, int32_t count, const float* const* rows,
    const float* wx_by_tap, std::ptrdiff_t wx_stride, const float* wy);
// interior_shared_run_sum<taps>, to the same bits.
void separable_shared_run_sum(int32_t taps, float* out, int32_t count, const float* const* rows,
    const float* wx, const float* wy);
// Pixel (c, t) of a tile, tile[t * tile_stride + c], to column[c * column_step + t]
// for c < columns, t < rows: a tile made along rows stored into an output
// whose columns are contiguous. With `stream` (tiles of at most
// kStreamedRows rows), the cache lines it fills whole go out by streaming
// stores, which must be fenced by separable_fence_streams before the output
// is read by anyone but this thread.
void separable_store_columns(const float* tile, std::ptrdiff_t tile_stride, int32_t columns,
    int32_t rows, float* column, std::ptrdiff_t column_step, bool stream);
void separable_fence_streams();
// A band of lines * kBandRows output rows of a column-major output, made
// and stored column by column without a tile in between: output row t
// sums, for each of the count pixels q, the terms products[(t * taps + r) *
// taps + k] * rows[t * taps + r][q + k], r outer, k inner, from 0, as
// interior_shared_run_sum does, and pixel (q, t) goes to column[q *
// column_step + t]; count at least kBandRows. With `stream`, every column's
// floats must start on a cache line, and are streamed (fence them with
// separable_fence_streams).
void separable_band_columns(int32_t taps, int32_t lines, const float* const* rows, const float* products,
    int32_t count, float* column, std::ptrdiff_t column_step, bool stream);
// The other way round: element t of source column c, column[c * column_step + t],
// to row[t * row_step + c] for c < columns, t < rows, each source column read
// down all its rows before the next (the columns are far apart in memory).
void separable_turn_columns(const float* column, std::ptrdiff_t column_step, int32_t columns,
    int32_t rows, float* row, std::ptrdiff_t row_step);
// The target a call runs on now (a HWY_* bit), for tests that force each
// in turn.
int64_t separable_scan_dispatched_target();
