// The in-register square transpose shared by the vector kernels, built once
// per target with them: include it after <hwy/highway.h> in a file of
// kernels (the guard below lets foreach_target.h take it in again for each
// target).

#if defined(WARP_TRANSPOSE_SQUARE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef WARP_TRANSPOSE_SQUARE_INL_H_
#undef WARP_TRANSPOSE_SQUARE_INL_H_
#else
#define WARP_TRANSPOSE_SQUARE_INL_H_
#endif

#include <cstddef>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace warp_lanes {
namespace HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR
namespace hn = hwy::HWY_NAMESPACE;

// v[r] lane c becomes v[c] lane r, for the N = lanes-per-vector square of
// a vector type (N a power of two). Each round splits every pair of neighbouring
// vectors into their even and their odd lanes (the first pair's into v[0]
// and v[N / 2], the next into v[1] and v[N / 2 + 1], ...): in the bits of
// the pair (vector index, lane index) that moves the lane's lowest bit to the
// top of the vector index and the vector's lowest bit to the top of the lane
// index, so log2(N) rounds exchange the two indices whole. N log2 N full
// vector steps, on every target alike (but the one-lane scalar one, which
// has nothing to turn).
template <class DV, size_t N>
HWY_INLINE void transpose_square(DV d, hn::Vec<DV> (&v)[N])
{
    static_assert(N == hn::MaxLanes(DV()), "one vector per line of the square");
    for (size_t round = 1; round < N; round *= 2) {
        hn::Vec<DV> w[N];
        for (size_t m = 0; m < N / 2; ++m) {
            w[m] = hn::ConcatEven(d, v[2 * m + 1], v[2 * m]);
            w[m + N / 2] = hn::ConcatOdd(d, v[2 * m + 1], v[2 * m]);
        }
        for (size_t k = 0; k < N; ++k) v[k] = w[k];
    }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace warp_lanes
HWY_AFTER_NAMESPACE();

#endif  // WARP_TRANSPOSE_SQUARE_INL_H_ toggle
