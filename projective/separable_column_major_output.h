#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/image_view.h"
#include "projective/separable_constants.h"
#include "projective/separable_kernels.h"
#include "projective/separable_output_bands.h"
#include "projective/separable_plan.h"
#include "projective/separable_row_maker.h"

// Natural coefficients into an output whose rows are not contiguous (the
// host's column-major layout, or any other strides): band by band, each
// across all the strips, so the input rows of a band are read along whole
// rows, as they lie in memory, and stay cached while the strips reuse them.
// In line bands (see separable_constants.h) a band whose rows are all
// interior has its longest run of interior columns with shared weights
// made in registers and stored straight down the columns by
// separable_band_columns, which spares the tile's round trip through the
// second-level cache; only the columns either side of it go through tiles.

// Columns begin .. end - 1: the longest run of interior columns with
// consecutive floors and shared weights.
struct column_run {
    int32_t begin = 0;
    int32_t end = 0;
    int32_t length() const { return end - begin; }
};

template <int Taps>
column_run longest_shared_run(const separable_plan<Taps>& plan)
{
    column_run longest;
    for (int32_t i = 0; i < plan.out_width;) {
        if (!plan.column_interior(i)) {
            ++i;
            continue;
        }
        const int32_t end = std::min(plan.run_end[i], plan.shared_end[i]);
        if (end - i > longest.length()) {
            longest.begin = i;
            longest.end = end;
        }
        i = end;
    }
    return longest;
}

// What separable_band_columns reads for the rows of one line band: row t's
// support rows from the run's first tap, and its products wy * wx.
template <int Taps>
struct line_band_terms {
    std::vector<const float*> rows;
    std::vector<float> products;

    void make_room()
    {
        rows.resize(static_cast<std::size_t>(kBandLines * kBandRows) * Taps);
        products.resize(static_cast<std::size_t>(kBandLines * kBandRows) * Taps * Taps);
    }
};

// Rows j0 .. j0 + rows - 1 (whole lines, all interior) of the run's columns,
// as many lines at a time as keep the coefficient rows they read within
// kBandSourceBytes.
template <int Taps>
void make_line_band(const separable_plan<Taps>& plan, const_image_view coefficients, column_run run,
    int32_t j0, int32_t rows, line_band_terms<Taps>& terms, image_view output, bool stream)
{
    constexpr int32_t n = Taps / 2;
    const int32_t x = plan.ix[run.begin];
    for (int32_t t = 0; t < rows; ++t) {
        const int32_t j = j0 + t;
        const float* wyj = plan.row_weights(j);
        for (int r = 0; r < Taps; ++r) {
            terms.rows[t * Taps + r] = &coefficients.at(x + 1 - n, plan.iy[j] + 1 - n + r);
            for (int k = 0; k < Taps; ++k) {
                terms.products[(t * Taps + r) * Taps + k] = wyj[Taps - 1 - r] * plan.column_weight(Taps - 1 - k, run.begin);
            }
        }
    }
    const std::size_t row_bytes = static_cast<std::size_t>(std::abs(coefficients.y_step)) * sizeof(float);
    for (int32_t t = 0; t < rows;) {
        int32_t lines = (rows - t) / kBandRows;
        while (lines > 1
            && static_cast<std::size_t>(std::abs(plan.iy[j0 + t + lines * kBandRows - 1] - plan.iy[j0 + t]) + Taps)
                    * row_bytes
                > kBandSourceBytes) {
            --lines;
        }
        separable_band_columns(Taps, lines, &terms.rows[static_cast<std::size_t>(t) * Taps],
            &terms.products[static_cast<std::size_t>(t) * Taps * Taps], run.length(),
            &output.at(run.begin, j0 + t), output.x_step, stream);
        t += lines * kBandRows;
    }
}

template <int Taps>
void scan_column_major_output(const separable_plan<Taps>& plan, separable_row_maker<Taps>& maker,
    const_image_view coefficients, image_view output)
{
    separable_bands bands = plan_separable_bands(output, true);
    column_run run;
    line_band_terms<Taps> terms;
    if (bands.line_bands) {
        run = longest_shared_run(plan);
        terms.make_room();
    }
    const auto all_interior = [&](int32_t j0, int32_t rows) {
        return std::all_of(&plan.iy[j0], &plan.iy[j0] + rows, [&](int32_t y) { return plan.floor_interior(y); });
    };
    for (int32_t j0 = 0; j0 < output.height;) {
        const int32_t rows = bands.rows_at(j0, output.height);
        if (bands.line_bands && rows % kBandRows == 0 && run.length() >= kBandRows && all_interior(j0, rows)) {
            bands.make_strips(maker, output, 0, run.begin, j0, rows);
            make_line_band(plan, coefficients, run, j0, rows, terms, output, bands.stream);
            bands.make_strips(maker, output, run.end, output.width, j0, rows);
        } else {
            bands.make_strips(maker, output, 0, output.width, j0, rows);
        }
        j0 += rows;
    }
    bands.fence_streams();
}
