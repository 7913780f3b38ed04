#include "common/exact_arithmetic.h"
// The vector kernels of the separable scan, written once on Highway and
// built for every instruction set the library targets (see
// projective/vector_targets.h); HWY_DYNAMIC_DISPATCH runs the best one the
// CPU has. Each lane holds one output pixel and sees its terms in the plain
// order, multiply then add (never a fused multiply-add), so every target
// gives interior_run_sum's bits.

#include "projective/separable_kernels.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "projective/separable_kernels.cpp"
#include "projective/vector_targets.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "projective/lane_helpers-inl.h"

HWY_BEFORE_NAMESPACE();
namespace warp_separable {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

// The Blocks vectors of a block's sums to out[0 .. Blocks * N - 1].
template <int Blocks>
HWY_INLINE void store_sums(D d, float* HWY_RESTRICT out, V s0, V s1, V s2, V s3)
{
    const std::ptrdiff_t N = static_cast<std::ptrdiff_t>(hn::Lanes(d));
    hn::StoreU(s0, d, out);
    if (Blocks > 1) hn::StoreU(s1, d, out + N);
    if (Blocks > 2) hn::StoreU(s2, d, out + 2 * N);
    if (Blocks > 3) hn::StoreU(s3, d, out + 3 * N);
}

// A run of count >= N pixels block by block: four vectors at a time, then
// one, then the last pixels again with a vector ending at the run's end (a
// pixel's sum is its own, so those done twice come out the same).
// block(blocks, q) makes pixels q .. q + blocks * N - 1.
template <typename Block>
HWY_INLINE void each_block(int32_t count, int32_t N, const Block& block)
{
    int32_t q = 0;
    for (; count - q >= 4 * N; q += 4 * N) block(std::integral_constant<int, 4>(), q);
    for (; count - q >= N; q += N) block(std::integral_constant<int, 1>(), q);
    if (q < count) block(std::integral_constant<int, 1>(), count - N);
}

// Terms of pixels q .. q + Blocks * N - 1, Blocks vectors of sums kept in
// registers through all the Taps x Taps terms: the sums of one pixel form a
// chain of dependent adds, so a few independent chains keep the adder busy.
template <int Taps, int Blocks>
HWY_INLINE void run_block(D d, float* HWY_RESTRICT out, int32_t q, const float* const* rows,
    const float* wx_by_tap, std::ptrdiff_t wx_stride, const float* wy)
{
    const std::ptrdiff_t N = static_cast<std::ptrdiff_t>(hn::Lanes(d));
    V s0 = hn::Zero(d), s1 = hn::Zero(d), s2 = hn::Zero(d), s3 = hn::Zero(d);
    for (int r = 0; r < Taps; ++r) {
        const V wyr = hn::Set(d, wy[Taps - 1 - r]);
        const float* src = rows[r] + q;
        for (int k = 0; k < Taps; ++k) {
            const float* wk = wx_by_tap + (Taps - 1 - k) * wx_stride + q;
            s0 = hn::Add(s0, hn::Mul(hn::Mul(wyr, hn::LoadU(d, wk)), hn::LoadU(d, src + k)));
            if (Blocks > 1) s1 = hn::Add(s1, hn::Mul(hn::Mul(wyr, hn::LoadU(d, wk + N)), hn::LoadU(d, src + k + N)));
            if (Blocks > 2) s2 = hn::Add(s2, hn::Mul(hn::Mul(wyr, hn::LoadU(d, wk + 2 * N)), hn::LoadU(d, src + k + 2 * N)));
            if (Blocks > 3) s3 = hn::Add(s3, hn::Mul(hn::Mul(wyr, hn::LoadU(d, wk + 3 * N)), hn::LoadU(d, src + k + 3 * N)));
        }
    }
    store_sums<Blocks>(d, out + q, s0, s1, s2, s3);
}

template <int Taps>
HWY_INLINE void run_sum(float* HWY_RESTRICT out, int32_t count, const float* const* rows,
    const float* wx_by_tap, std::ptrdiff_t wx_stride, const float* wy)
{
    const D d;
    const int32_t N = static_cast<int32_t>(hn::Lanes(d));
    if (count < N) {
        interior_run_sum<Taps>(out, count, rows, wx_by_tap, wx_stride, wy);
        return;
    }
    each_block(count, N, [&](auto blocks, int32_t q) {
        run_block<Taps, decltype(blocks)::value>(d, out, q, rows, wx_by_tap, wx_stride, wy);
    });
}

// run_block for a run whose pixels share their column weights wx: the
// products wy * wx are then the same for every pixel of the run, made once
// per block as scalars (float times float rounds the same in a register as
// in a lane), which leaves one multiply per term instead of two.
// Terms of zero weight are summed too (a tilt's whole positions make up to
// 7 of its 16 products zero): leaving them out needs every coefficient
// checked finite first (0 * inf is NaN), and measured no faster in
// BM_tilt_resample_view_2048 (slower at t = 2 and into the host's layout,
// 3-8% faster at t = 0.5 into a natural one), so the scan's time is not in
// its arithmetic.
template <int Taps, int Blocks>
HWY_INLINE void shared_block(D d, float* HWY_RESTRICT out, int32_t q, const float* const* rows,
    const float* products)
{
    const std::ptrdiff_t N = static_cast<std::ptrdiff_t>(hn::Lanes(d));
    V s0 = hn::Zero(d), s1 = hn::Zero(d), s2 = hn::Zero(d), s3 = hn::Zero(d);
    for (int r = 0; r < Taps; ++r) {
        const float* src = rows[r] + q;
        for (int k = 0; k < Taps; ++k) {
            const V p = hn::Set(d, products[r * Taps + k]);
            s0 = hn::Add(s0, hn::Mul(p, hn::LoadU(d, src + k)));
            if (Blocks > 1) s1 = hn::Add(s1, hn::Mul(p, hn::LoadU(d, src + k + N)));
            if (Blocks > 2) s2 = hn::Add(s2, hn::Mul(p, hn::LoadU(d, src + k + 2 * N)));
            if (Blocks > 3) s3 = hn::Add(s3, hn::Mul(p, hn::LoadU(d, src + k + 3 * N)));
        }
    }
    store_sums<Blocks>(d, out + q, s0, s1, s2, s3);
}

template <int Taps>
HWY_INLINE void shared_run_sum(float* HWY_RESTRICT out, int32_t count, const float* const* rows,
    const float* wx, const float* wy)
{
    const D d;
    const int32_t N = static_cast<int32_t>(hn::Lanes(d));
    if (count < N) {
        interior_shared_run_sum<Taps>(out, count, rows, wx, wy);
        return;
    }
    float products[Taps * Taps];
    for (int r = 0; r < Taps; ++r) {
        for (int k = 0; k < Taps; ++k) products[r * Taps + k] = wy[Taps - 1 - r] * wx[Taps - 1 - k];
    }
    each_block(count, N, [&](auto blocks, int32_t q) {
        shared_block<Taps, decltype(blocks)::value>(d, out, q, rows, products);
    });
}

void shared_run_sum_by_taps(int32_t taps, float* out, int32_t count, const float* const* rows,
    const float* wx, const float* wy)
{
    switch (taps) {
    case 2: shared_run_sum<2>(out, count, rows, wx, wy); break;
    case 4: shared_run_sum<4>(out, count, rows, wx, wy); break;
    case 6: shared_run_sum<6>(out, count, rows, wx, wy); break;
    case 8: shared_run_sum<8>(out, count, rows, wx, wy); break;
    case 10: shared_run_sum<10>(out, count, rows, wx, wy); break;
    default: shared_run_sum<12>(out, count, rows, wx, wy); break;
    }
}

void run_sum_by_taps(int32_t taps, float* out, int32_t count, const float* const* rows,
    const float* wx_by_tap, std::ptrdiff_t wx_stride, const float* wy)
{
    switch (taps) {
    case 2: run_sum<2>(out, count, rows, wx_by_tap, wx_stride, wy); break;
    case 4: run_sum<4>(out, count, rows, wx_by_tap, wx_stride, wy); break;
    case 6: run_sum<6>(out, count, rows, wx_by_tap, wx_stride, wy); break;
    case 8: run_sum<8>(out, count, rows, wx_by_tap, wx_stride, wy); break;
    case 10: run_sum<10>(out, count, rows, wx_by_tap, wx_stride, wy); break;
    default: run_sum<12>(out, count, rows, wx_by_tap, wx_stride, wy); break;
    }
}

#if HWY_TARGET != HWY_SCALAR
using warp_lanes::HWY_NAMESPACE::copy_transposed;
using warp_lanes::HWY_NAMESPACE::stream_copy;
using warp_lanes::HWY_NAMESPACE::transpose_square;

// from[t * from_stride + c] to to[c * to_stride + t] for c, t < 4, and the
// same eight by eight where vectors hold eight floats.
using D4 = hn::FixedTag<float, 4>;
using D8 = hn::CappedTag<float, 8>;
HWY_INLINE void turn_4x4(const float* from, std::ptrdiff_t from_stride, float* to, std::ptrdiff_t to_stride)
{
    copy_transposed(D4(), from, from_stride, to, to_stride);
}
HWY_INLINE void turn_8x8(const float* from, std::ptrdiff_t from_stride, float* to, std::ptrdiff_t to_stride)
{
    copy_transposed(D8(), from, from_stride, to, to_stride);
}
#endif

// What the 4 x 4 blocks leave of a turn: columns c0 .. columns - 1 over rows
// 0 .. full_rows - 1, and rows full_rows .. rows - 1 of every column.
HWY_INLINE void turn_rest(const float* tile, std::ptrdiff_t tile_stride, int32_t columns,
    int32_t rows, float* column, std::ptrdiff_t column_step, int32_t c0, int32_t full_rows)
{
    for (int32_t c = c0; c < columns; ++c) {
        for (int32_t t = 0; t < full_rows; ++t) column[c * column_step + t] = tile[t * tile_stride + c];
    }
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t t = full_rows; t < rows; ++t) column[c * column_step + t] = tile[t * tile_stride + c];
    }
}

#if HWY_TARGET != HWY_SCALAR
// Columns c0 .. in groups of Width, each group turned Width x Width at a
// time into `turned` (a run of kStreamedRows per column), the rows the turn
// leaves copied on, then streamed column by column; returns the first
// column not done.
template <int32_t Width, typename Turn>
HWY_INLINE int32_t stream_column_groups(const Turn& turn, const float* tile, std::ptrdiff_t tile_stride,
    int32_t columns, int32_t rows, float* column, std::ptrdiff_t column_step, int32_t c0, float* turned)
{
    const int32_t turned_rows = rows - rows % Width;
    for (; columns - c0 >= Width; c0 += Width) {
        for (int32_t t0 = 0; t0 < turned_rows; t0 += Width) {
            turn(tile + t0 * tile_stride + c0, tile_stride, turned + t0, kStreamedRows);
        }
        for (int32_t c = 0; c < Width; ++c) {
            float* run = turned + c * kStreamedRows;
            for (int32_t t = turned_rows; t < rows; ++t) run[t] = tile[t * tile_stride + c0 + c];
            stream_copy(run, rows, column + (c0 + c) * column_step);
        }
    }
    return c0;
}
#endif

void store_columns(const float* tile, std::ptrdiff_t tile_stride, int32_t columns, int32_t rows,
    float* column, std::ptrdiff_t column_step, bool stream)
{
    int32_t c0 = 0;
    int32_t full_rows = 0;
#if HWY_TARGET != HWY_SCALAR
    full_rows = rows - rows % 4;
    if (stream && rows <= kStreamedRows && hn::Lanes(D()) <= kCacheLineFloats) {
        // Eight columns at a time where vectors hold eight floats, then
        // four, turned into a small buffer, then each one written out a
        // whole line at a time: streaming stores skip reading the lines
        // first, which for a result larger than the caches halves the
        // traffic (and lines visited a column apart are seldom still cached
        // when the next tile fills their other part anyway).
        HWY_ALIGN float turned[8 * kStreamedRows];
        if (hn::MaxLanes(D8()) == 8) {
            c0 = stream_column_groups<8>(turn_8x8, tile, tile_stride, columns, rows, column, column_step, c0, turned);
        }
        c0 = stream_column_groups<4>(turn_4x4, tile, tile_stride, columns, rows, column, column_step, c0, turned);
        turn_rest(tile, tile_stride, columns, rows, column, column_step, c0, rows);
        return;
    }
    // Four output columns at a time, each taken down all the tile's rows
    // before the next, so the lines of a column are filled one after
    // another.
    for (; columns - c0 >= 4; c0 += 4) {
        float* to = column + c0 * column_step;
        for (int32_t t0 = 0; t0 < full_rows; t0 += 4) {
            turn_4x4(tile + t0 * tile_stride + c0, tile_stride, to + t0, column_step);
        }
    }
#endif
    (void)stream;
    turn_rest(tile, tile_stride, columns, rows, column, column_step, c0, full_rows);
}

#if HWY_TARGET != HWY_SCALAR
// Band columns q .. q + Blocks * N - 1, a line of kBandRows rows at a
// time: each row made by shared_block into a small tile (Blocks vectors, in
// the first-level cache), then the tile turned in registers square by
// square and stored down the columns, every column's kBandRows floats (one
// cache line) in adjacent stores, and its lines of the band one after
// another.
template <int Taps, int Blocks>
HWY_INLINE void band_block(D d, int32_t lines, const float* const* rows, const float* products, int32_t q,
    float* column, std::ptrdiff_t column_step, bool stream)
{
    constexpr size_t N = hn::MaxLanes(D());
    static_assert(N <= kBandRows && kBandRows % N == 0, "a line of a column is whole vectors");
    constexpr size_t kTileStride = 4 * N;
    HWY_ALIGN float tile[kBandRows * kTileStride];
    for (int32_t line = 0; line < lines; ++line) {
        for (int32_t t = 0; t < kBandRows; ++t) {
            const int32_t row = line * kBandRows + t;
            const float* row_taps[Taps];
            for (int r = 0; r < Taps; ++r) row_taps[r] = rows[row * Taps + r] + q;
            shared_block<Taps, Blocks>(d, tile + t * kTileStride, 0, row_taps, products + row * Taps * Taps);
        }
        for (size_t c0 = 0; c0 < Blocks * N; c0 += N) {
            for (size_t g = 0; g < static_cast<size_t>(kBandRows); g += N) {
                V square[N];
                for (size_t c = 0; c < N; ++c) square[c] = hn::Load(d, tile + (g + c) * kTileStride + c0);
                transpose_square(d, square);
                for (size_t c = 0; c < N; ++c) {
                    float* to = column + (static_cast<std::ptrdiff_t>(q) + static_cast<std::ptrdiff_t>(c0 + c)) * column_step
                        + line * kBandRows + static_cast<std::ptrdiff_t>(g);
                    if (stream) {
                        hn::Stream(square[c], d, to);
                    } else {
                        hn::StoreU(square[c], d, to);
                    }
                }
            }
        }
    }
}

template <int Taps>
HWY_INLINE void band_columns(int32_t lines, const float* const* rows, const float* products, int32_t count,
    float* column, std::ptrdiff_t column_step, bool stream)
{
    const D d;
    const int32_t N = static_cast<int32_t>(hn::Lanes(d));
    each_block(count, N, [&](auto blocks, int32_t q) {
        band_block<Taps, decltype(blocks)::value>(d, lines, rows, products, q, column, column_step, stream);
    });
}
#else
// One lane: the sums pixel by pixel, in the same order.
template <int Taps>
HWY_INLINE void band_columns(int32_t lines, const float* const* rows, const float* products, int32_t count,
    float* column, std::ptrdiff_t column_step, bool)
{
    for (int32_t q = 0; q < count; ++q) {
        for (int32_t t = 0; t < lines * kBandRows; ++t) {
            float value = 0.0f;
            for (int r = 0; r < Taps; ++r) {
                for (int k = 0; k < Taps; ++k) value += products[(t * Taps + r) * Taps + k] * rows[t * Taps + r][q + k];
            }
            column[q * column_step + t] = value;
        }
    }
}
#endif

void band_columns_by_taps(int32_t taps, int32_t lines, const float* const* rows, const float* products, int32_t count,
    float* column, std::ptrdiff_t column_step, bool stream)
{
    switch (taps) {
    case 2: band_columns<2>(lines, rows, products, count, column, column_step, stream); break;
    case 4: band_columns<4>(lines, rows, products, count, column, column_step, stream); break;
    case 6: band_columns<6>(lines, rows, products, count, column, column_step, stream); break;
    case 8: band_columns<8>(lines, rows, products, count, column, column_step, stream); break;
    case 10: band_columns<10>(lines, rows, products, count, column, column_step, stream); break;
    default: band_columns<12>(lines, rows, products, count, column, column_step, stream); break;
    }
}

void fence_streams()
{
    hwy::FlushStream();
}

void turn_columns(const float* column, std::ptrdiff_t column_step, int32_t columns, int32_t rows,
    float* row, std::ptrdiff_t row_step)
{
    // The same turn with the source columns outer: four of them at a time,
    // read down all their rows, so the lines of each are read in order.
    int32_t c0 = 0;
    int32_t full_rows = 0;
#if HWY_TARGET != HWY_SCALAR
    full_rows = rows - rows % 4;
    for (; columns - c0 >= 4; c0 += 4) {
        for (int32_t t0 = 0; t0 < full_rows; t0 += 4) {
            turn_4x4(column + c0 * column_step + t0, column_step, row + t0 * row_step + c0, row_step);
        }
    }
#endif
    // turn_rest with the roles of the two sides swapped.
    for (int32_t c = c0; c < columns; ++c) {
        for (int32_t t = 0; t < full_rows; ++t) row[t * row_step + c] = column[c * column_step + t];
    }
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t t = full_rows; t < rows; ++t) row[t * row_step + c] = column[c * column_step + t];
    }
}

int64_t dispatched_target()
{
    return HWY_TARGET;
}

}  // namespace HWY_NAMESPACE
}  // namespace warp_separable
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace warp_separable {
HWY_EXPORT(run_sum_by_taps);
HWY_EXPORT(shared_run_sum_by_taps);
HWY_EXPORT(store_columns);
HWY_EXPORT(band_columns_by_taps);
HWY_EXPORT(fence_streams);
HWY_EXPORT(turn_columns);
HWY_EXPORT(dispatched_target);
}  // namespace warp_separable

// The dispatch names the kernels unqualified, as from inside their
// namespace: where the baseline is the only target (a build for one CPU, on
// a machine with AVX-512, say) it becomes a direct call into that target's
// namespace, which a qualified name would break.
using namespace warp_separable;

void separable_run_sum(int32_t taps, float* out, int32_t count, const float* const* rows,
    const float* wx_by_tap, std::ptrdiff_t wx_stride, const float* wy)
{
    HWY_DYNAMIC_DISPATCH(run_sum_by_taps)(taps, out, count, rows, wx_by_tap, wx_stride, wy);
}

void separable_shared_run_sum(int32_t taps, float* out, int32_t count, const float* const* rows,
    const float* wx, const float* wy)
{
    HWY_DYNAMIC_DISPATCH(shared_run_sum_by_taps)(taps, out, count, rows, wx, wy);
}

void separable_store_columns(const float* tile, std::ptrdiff_t tile_stride, int32_t columns,
    int32_t rows, float* column, std::ptrdiff_t column_step, bool stream)
{
    HWY_DYNAMIC_DISPATCH(store_columns)(tile, tile_stride, columns, rows, column, column_step, stream);
}

void separable_band_columns(int32_t taps, int32_t lines, const float* const* rows, const float* products,
    int32_t count, float* column, std::ptrdiff_t column_step, bool stream)
{
    HWY_DYNAMIC_DISPATCH(band_columns_by_taps)(taps, lines, rows, products, count, column, column_step, stream);
}

void separable_fence_streams()
{
    HWY_DYNAMIC_DISPATCH(fence_streams)();
}

void separable_turn_columns(const float* column, std::ptrdiff_t column_step, int32_t columns,
    int32_t rows, float* row, std::ptrdiff_t row_step)
{
    HWY_DYNAMIC_DISPATCH(turn_columns)(column, column_step, columns, rows, row, row_step);
}

int64_t separable_scan_dispatched_target()
{
    return HWY_DYNAMIC_DISPATCH(dispatched_target)();
}
#endif  // HWY_ONCE
