// The per-target helpers every file of vector kernels shares: square
// transposes, the rounding of doubles to floats, and copies by streaming
// stores. Built once per target with the kernels: include it after
// <hwy/highway.h> in a file of kernels (the guard below lets
// foreach_target.h take it in again for each target).

#if defined(WARP_LANE_HELPERS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef WARP_LANE_HELPERS_INL_H_
#undef WARP_LANE_HELPERS_INL_H_
#else
#define WARP_LANE_HELPERS_INL_H_
#endif

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

#include "common/cache_line.h"

HWY_BEFORE_NAMESPACE();
namespace warp_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Each double rounded to float as static_cast<float> rounds it. The
// hardware conversions do; the emulated targets' DemoteTo (scalar, emu128)
// clamps infinities and every value past the largest float to that largest
// float, so there the lanes go through the cast one by one.
template <class DD>
HWY_INLINE hn::Vec<hn::Rebind<float, DD>> round_to_floats(DD dd, hn::Vec<DD> v)
{
    const hn::Rebind<float, DD> df;
#if HWY_TARGET == HWY_EMU128 || HWY_TARGET == HWY_SCALAR
    constexpr size_t n = hn::MaxLanes(DD());
    double wide[n];
    float narrow[n];
    hn::StoreU(v, dd, wide);
    for (size_t i = 0; i < n; ++i) narrow[i] = static_cast<float>(wide[i]);
    return hn::LoadU(df, narrow);
#else
    (void)dd;
    return hn::DemoteTo(df, v);
#endif
}

#if HWY_TARGET != HWY_SCALAR

// The square of four floats in 128 bits: pairs of rows interleaved, then
// their halves joined, 8 single-step shuffles.
template <class DV>
HWY_INLINE void transpose_4x4_floats(DV d, hn::Vec<DV> (&v)[4])
{
    const auto a = hn::InterleaveLower(d, v[0], v[1]);
    const auto b = hn::InterleaveLower(d, v[2], v[3]);
    const auto e = hn::InterleaveUpper(d, v[0], v[1]);
    const auto g = hn::InterleaveUpper(d, v[2], v[3]);
    v[0] = hn::ConcatLowerLower(d, b, a);
    v[1] = hn::ConcatUpperUpper(d, b, a);
    v[2] = hn::ConcatLowerLower(d, g, e);
    v[3] = hn::ConcatUpperUpper(d, g, e);
}

// The square of eight floats in two 128-bit blocks: pairs of rows
// interleaved, then pairs of pairs (as 64-bit lanes), both within the
// blocks, then the blocks exchanged: 24 shuffles, of which only the last 8
// cross blocks, where the general method's even/odd splits of 256 bits take
// two steps each on AVX2.
template <class DV>
HWY_INLINE void transpose_8x8_floats(DV d, hn::Vec<DV> (&v)[8])
{
    using V = hn::Vec<DV>;
    const hn::Repartition<uint64_t, DV> du;
    V t[8];
    for (int p = 0; p < 4; ++p) {
        t[2 * p] = hn::InterleaveLower(d, v[2 * p], v[2 * p + 1]);
        t[2 * p + 1] = hn::InterleaveUpper(d, v[2 * p], v[2 * p + 1]);
    }
    // u[4 * h + q]: columns q and q + 4 of rows 4h .. 4h + 3, one per block.
    V u[8];
    for (int h = 0; h < 2; ++h) {
        const V* q = t + 4 * h;
        u[4 * h + 0] = hn::BitCast(d, hn::InterleaveLower(du, hn::BitCast(du, q[0]), hn::BitCast(du, q[2])));
        u[4 * h + 1] = hn::BitCast(d, hn::InterleaveUpper(du, hn::BitCast(du, q[0]), hn::BitCast(du, q[2])));
        u[4 * h + 2] = hn::BitCast(d, hn::InterleaveLower(du, hn::BitCast(du, q[1]), hn::BitCast(du, q[3])));
        u[4 * h + 3] = hn::BitCast(d, hn::InterleaveUpper(du, hn::BitCast(du, q[1]), hn::BitCast(du, q[3])));
    }
    for (int k = 0; k < 4; ++k) {
        v[k] = hn::ConcatLowerLower(d, u[4 + k], u[k]);
        v[k + 4] = hn::ConcatUpperUpper(d, u[4 + k], u[k]);
    }
}

// v[r] lane c becomes v[c] lane r, for the N = lanes-per-vector square of
// a vector type (N a power of two). Squares of four and eight floats take
// the interleaving steps above. Any other square goes by rounds: each
// splits every pair of neighbouring vectors into their even and their odd
// lanes (the first pair's into v[0] and v[N / 2], the next into v[1] and
// v[N / 2 + 1], ...): in the bits of the pair (vector index, lane index)
// that moves the lane's lowest bit to the top of the vector index and the
// vector's lowest bit to the top of the lane index, so log2(N) rounds
// exchange the two indices whole, N log2 N full vector steps. Every method
// moves bits only, so each gives the same square. (The one-lane scalar
// target has nothing to turn.)
template <class DV, size_t N>
HWY_INLINE void transpose_square(DV d, hn::Vec<DV> (&v)[N])
{
    static_assert(N == hn::MaxLanes(DV()), "one vector per line of the square");
    using T = hn::TFromD<DV>;
    if constexpr (sizeof(T) == 4 && N == 4) {
        transpose_4x4_floats(d, v);
    } else if constexpr (sizeof(T) == 4 && N == 8) {
        transpose_8x8_floats(d, v);
    } else {
        for (size_t round = 1; round < N; round *= 2) {
            hn::Vec<DV> w[N];
            for (size_t m = 0; m < N / 2; ++m) {
                w[m] = hn::ConcatEven(d, v[2 * m + 1], v[2 * m]);
                w[m + N / 2] = hn::ConcatOdd(d, v[2 * m + 1], v[2 * m]);
            }
            for (size_t k = 0; k < N; ++k) v[k] = w[k];
        }
    }
}

// to[c * to_stride + r] = from[r * from_stride + c] for r, c below the
// square's side (the lanes of DV): the rows loaded whole, turned in
// registers, stored whole.
template <class DV>
HWY_INLINE void copy_transposed(DV d, const hn::TFromD<DV>* from, std::ptrdiff_t from_stride,
    hn::TFromD<DV>* to, std::ptrdiff_t to_stride)
{
    constexpr size_t N = hn::MaxLanes(DV());
    hn::Vec<DV> v[N];
    for (size_t r = 0; r < N; ++r) v[r] = hn::LoadU(d, from + static_cast<std::ptrdiff_t>(r) * from_stride);
    transpose_square(d, v);
    for (size_t c = 0; c < N; ++c) hn::StoreU(v[c], d, to + static_cast<std::ptrdiff_t>(c) * to_stride);
}

#endif  // HWY_TARGET != HWY_SCALAR

// Copies n floats from `from` to `to`: the cache lines of `to` that the run
// fills whole by streaming stores (past the caches, sparing the read of
// each line that a plain store makes first), the parts of lines at either
// end plainly. Streamed stores must be made visible by hwy::FlushStream
// before anyone but this thread reads them.
HWY_INLINE void stream_copy(const float* HWY_RESTRICT from, int32_t n, float* HWY_RESTRICT to)
{
    const hn::CappedTag<float, kCacheLineFloats> d;
    constexpr int32_t N = static_cast<int32_t>(hn::MaxLanes(hn::CappedTag<float, kCacheLineFloats>()));
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(to);
    int32_t head = static_cast<int32_t>(
        (kCacheLineFloats - address / sizeof(float) % kCacheLineFloats) % kCacheLineFloats);
    if (address % sizeof(float) != 0 || head > n) head = n;
    int32_t k = 0;
    for (; k < head; ++k) to[k] = from[k];
    for (; n - k >= kCacheLineFloats; k += kCacheLineFloats) {
        for (int32_t f = 0; f < kCacheLineFloats; f += N) hn::Stream(hn::LoadU(d, from + k + f), d, to + k + f);
    }
    for (; k < n; ++k) to[k] = from[k];
}

}  // namespace HWY_NAMESPACE
}  // namespace warp_lanes
HWY_AFTER_NAMESPACE();

#endif  // WARP_LANE_HELPERS_INL_H_ toggle
