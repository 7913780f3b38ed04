#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cstdint>

#include <hwy/cache_control.h>

#include "common/image_view.h"
#include "projective/separable_plan.h"
#include "projective/separable_row_maker.h"

// How many output rows ahead scan_natural_output asks for the lines a row
// will read and write.
constexpr int32_t kNaturalRowsAhead = 4;

// The cache lines of floats first .. first + count - 1, asked for ahead.
inline void prefetch_floats(const float* first, int32_t count)
{
    for (int32_t k = 0; k < count; k += 16) hwy::Prefetch(first + k);
}

// Natural coefficients into an output whose rows are contiguous: each
// output row is made in one go, in place. A tile of a page's columns makes
// short segments of rows a row apart, each in a page of memory of its own,
// which the hardware's prefetcher takes too late: the coefficient rows a row
// kNaturalRowsAhead further down reads first (those it does not share with
// the row before it), over the input columns the block's columns read, and
// its segment of the output are asked for ahead: a tilt by 0.5 of 2048^2
// on one thread takes 1.12-1.24 times cv::resize with, 1.39-1.46 without
// (BM_tilt_vs_resize_cubic/natural/50, bench/opencv_peers_bench.cpp), by 2
// 1.10-1.13 with, 1.18-1.22 without.
template <int Taps>
void scan_natural_output(separable_row_maker<Taps>& maker, image_view output)
{
    constexpr int32_t n = Taps / 2;
    const separable_plan<Taps>& plan = maker.plan;
    const const_image_view c = maker.coefficients;
    int32_t x_lo = c.width, x_hi = 0;
    for (int32_t i = 0; i < output.width; ++i) {
        if (plan.ix[i] == kAxisOutside) continue;
        x_lo = std::min(x_lo, std::max(plan.ix[i] + 1 - n, 0));
        x_hi = std::max(x_hi, std::min(plan.ix[i] + n + 1, c.width));
    }
    // Rows lo .. hi - 1 of the coefficients asked for last.
    int32_t asked_lo = 0, asked_hi = 0;
    for (int32_t j = 0; j < output.height; ++j) {
        if (j + kNaturalRowsAhead < output.height) {
            const int32_t ahead = j + kNaturalRowsAhead;
            const int32_t y = plan.iy[ahead];
            if (y != kAxisOutside && x_lo < x_hi) {
                const int32_t lo = std::max(y + 1 - n, 0);
                const int32_t hi = std::min(y + n + 1, c.height);
                for (int32_t r = lo; r < hi; ++r) {
                    if (r < asked_lo || r >= asked_hi) prefetch_floats(&c.at(x_lo, r), x_hi - x_lo);
                }
                asked_lo = lo;
                asked_hi = hi;
            }
            prefetch_floats(&output.at(0, ahead), output.width);
        }
        maker.make_row(j, 0, output.width, &output.at(0, j));
    }
}
