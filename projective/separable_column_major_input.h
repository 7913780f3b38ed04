#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cstdint>

#include "common/image_view.h"
#include "projective/separable_constants.h"
#include "projective/separable_output_bands.h"
#include "projective/separable_plan.h"
#include "projective/separable_row_maker.h"

// A column-major input (x_step != 1) goes strip by strip, each down all the
// output rows: the row window turns the input rows of one strip once,
// reading down the input's own columns. A strip is a tile wide for a
// column-major output, kWideStripColumns for a natural one.
template <int Taps>
void scan_column_major_input(const separable_plan<Taps>& plan, separable_row_maker<Taps>& maker,
    image_view output)
{
    constexpr int32_t n = Taps / 2;
    separable_bands bands = plan_separable_bands(output, false);
    const int32_t strip = output.x_step == 1 ? kWideStripColumns : kStripColumns;
    // Counting up by what is left, never past the end, keeps i0 and j0
    // within int32_t for any size.
    for (int32_t i0 = 0; i0 < output.width;) {
        const int32_t columns = std::min(strip, output.width - i0);
        // The input columns the strip's interior pixels read; a strip that
        // spans far more of them than it has pixels (a strong shrink along
        // x) reads them in place instead.
        int32_t x_lo = plan.width, x_hi = 0;
        for (int32_t i = i0; i < i0 + columns; ++i) {
            if (!plan.column_interior(i)) continue;
            x_lo = std::min(x_lo, plan.ix[i] + 1 - n);
            x_hi = std::max(x_hi, plan.ix[i] + n + 1);
        }
        if (x_lo < x_hi && static_cast<int64_t>(x_hi) - x_lo <= kWindowSpanPerColumn * strip + Taps) {
            maker.read_through_window(x_lo, x_hi);
        } else {
            maker.read_in_place();
        }
        for (int32_t j0 = 0; j0 < output.height;) {
            const int32_t rows = bands.rows_at(j0, output.height);
            bands.make_band(maker, output, i0, columns, j0, rows);
            j0 += rows;
        }
        i0 += columns;
    }
    bands.fence_streams();
}
