#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/image_view.h"
#include "projective/projective_frame.h"
#include "projective/separable_column_major_input.h"
#include "projective/separable_column_major_output.h"
#include "projective/separable_constants.h"
#include "projective/separable_kernels.h"
#include "projective/separable_natural_output.h"
#include "projective/separable_plan.h"
#include "projective/separable_row_maker.h"

// Fast scan for frames that neither turn, shear nor bend (uy = vx = 0,
// ga = gb = 0, everything finite): then Z is exactly 1, the cross terms are
// zeros, and a pixel's column position depends on i alone and its row
// position on j alone. Positions, floors and weights are made once per column
// and once per row with the same formulas the per-pixel path uses (the plan,
// separable_plan.h), and runs of interior columns whose taps are consecutive
// are summed a row segment at a time by the vector kernels
// (separable_kernels.h), each pixel's terms still added in the same order
// (the row maker, separable_row_maker.h). One driver per layout carries the
// rows to the output: separable_natural_output.h,
// separable_column_major_output.h, separable_column_major_input.h. The
// result is the plain scan's to the bit (the tests hold the two side by
// side, on every vector target).

inline bool frame_is_separable(const projective_frame& f, int32_t width, int32_t height)
{
    const bool finite = std::isfinite(f.ux) && std::isfinite(f.vy) && std::isfinite(f.p1x)
        && std::isfinite(f.p1y) && std::isfinite(f.det);
    return finite && f.uy == 0.0f && f.vx == 0.0f && f.ga == 0.0f && f.gb == 0.0f
        && f.det != 0.0f && width > 0 && height > 0;
}

// One block: output is the block's view, i_offset the output column of its
// pixel (0, 0), rows the tables of its rows. The block's plan and row
// maker, then the driver of its layout.
template <int Taps, typename FillWeights>
void separable_scan_block(const projective_frame& f, const_image_view coefficients, image_view output,
    float background, const FillWeights& fill, int32_t i_offset, const separable_rows<Taps>& rows,
    const bounded_source* bounds)
{
    const separable_plan<Taps> plan = make_separable_plan<Taps>(f, coefficients.width, coefficients.height,
        output.width, rows, fill, i_offset, bounds);
    separable_row_maker<Taps> maker(plan, coefficients, background, bounds);
    if (coefficients.x_step != 1) {
        scan_column_major_input(plan, maker, output);
    } else if (output.x_step == 1) {
        scan_natural_output(maker, output);
    } else {
        scan_column_major_output(plan, maker, coefficients, output);
    }
}

// The rows' tables of a page's first block of rows, which every tile of
// columns of the page reads (separable_scan's page_rows).
template <int Taps, typename FillWeights>
separable_rows<Taps> separable_page_rows(const projective_frame& f, int32_t height, int32_t out_height,
    const FillWeights& fill, const bounded_source* bounds)
{
    return make_separable_rows<Taps>(f, height, 0, std::min(kSeparableBlockSide, out_height), fill, bounds);
}

// output may be a window of a larger output whose pixel (0, 0) is that
// output's pixel (x_offset, y_offset). bounds: null under fill; else what a
// mode reads past the edges, the coefficients then being its inner width x
// height. page_rows: null, or tables a block of rows takes where they are
// its own (the same first row and count) instead of making them.
template <int Taps, typename FillWeights>
void separable_scan(const projective_frame& f, const_image_view coefficients, image_view output,
    float background, const FillWeights& fill, int32_t x_offset = 0, int32_t y_offset = 0,
    const bounded_source* bounds = nullptr, const separable_rows<Taps>* page_rows = nullptr)
{
    // Counting by what is left keeps the block corners within int32_t.
    for (int32_t j0 = 0; j0 < output.height;) {
        const int32_t rows = std::min(kSeparableBlockSide, output.height - j0);
        const int32_t first = y_offset + j0;
        separable_rows<Taps> own_rows;
        const bool shared = page_rows != nullptr && page_rows->first == first && page_rows->count == rows;
        if (!shared) {
            own_rows = make_separable_rows<Taps>(f, coefficients.height, first, rows, fill, bounds);
        }
        const separable_rows<Taps>& block_rows = shared ? *page_rows : own_rows;
        for (int32_t i0 = 0; i0 < output.width;) {
            const int32_t columns = std::min(kSeparableBlockSide, output.width - i0);
            const image_view block{&output.at(i0, j0), columns, rows, output.x_step, output.y_step};
            separable_scan_block<Taps>(f, coefficients, block, background, fill, x_offset + i0, block_rows, bounds);
            i0 += columns;
        }
        j0 += rows;
    }
}
