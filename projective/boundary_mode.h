#pragma once

#include <cstdint>

// How an image is continued past its edges, for the samples a point outside
// reads and for the prefilter's starting values. On a line a b c d:
//   fill       the background outside, coefficients 0 beyond the edge
//   replicate  a a a | a b c d | d d d
//   symmetric  c b a | a b c d | d c b   (mirrored about the edge)
//   mirror     d c b | a b c d | c b a   (mirrored about the edge sample)
//   circular   b c d | a b c d | a b c   (periodic)
enum class boundary_mode : int32_t {
    kFill,
    kReplicate,
    kSymmetric,
    kMirror,
    kCircular
};

// The sample of a line of n >= 1 samples that index i stands for under a
// mode other than fill (fill has no such sample; it gets i clamped). Any
// int64 index is taken, so far-off points need no clipping first.
inline int32_t extended_index(int64_t i, int32_t n, boundary_mode mode)
{
    if (i >= 0 && i < n) {
        return static_cast<int32_t>(i);
    }
    const int64_t size = n;
    switch (mode) {
    case boundary_mode::kSymmetric: {
        const int64_t period = 2 * size;
        int64_t m = i % period;
        if (m < 0) m += period;
        return static_cast<int32_t>(m < size ? m : period - 1 - m);
    }
    case boundary_mode::kMirror: {
        if (size == 1) {
            return 0;
        }
        const int64_t period = 2 * size - 2;
        int64_t m = i % period;
        if (m < 0) m += period;
        return static_cast<int32_t>(m < size ? m : period - m);
    }
    case boundary_mode::kCircular: {
        int64_t m = i % size;
        if (m < 0) m += size;
        return static_cast<int32_t>(m);
    }
    case boundary_mode::kFill:
    case boundary_mode::kReplicate:
    default:
        return static_cast<int32_t>(i < 0 ? 0 : size - 1);
    }
}
