#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/image_view.h"
#include "projective/bounded_taps.h"
#include "projective/separable_kernels.h"
#include "projective/separable_plan.h"
#include "projective/separable_row_window.h"
#include "projective/tap_sums.h"

// Makes segments of output rows from a block's plan: the runs of interior
// columns by the vector kernels, a row segment at a time, the pixels
// between them one by one, those whose support leaves the coefficients
// through the bounds test (under a mode other than fill, at their extended
// indices). Interior taps are read through row pointers: the
// coefficients' own rows where x is their contiguous axis, else the rows a
// row_window has turned (read_through_window); a column-major input read in
// place (read_in_place) sums every interior pixel alone.
template <int Taps>
struct separable_row_maker {
    static_assert(Taps <= kWindowBlockRows, "a support spans at most two window blocks");
    static constexpr int32_t kHalf = Taps / 2;

    const separable_plan<Taps>& plan;
    const_image_view coefficients;
    float background;
    const bounded_source* bounds;  // null under fill
    bool natural;                  // x is the coefficients' contiguous axis
    bool windowed = false;
    row_window window;
    // The support rows outside the input of a row near its top or bottom
    // edge, as one row of the background as long as any run: runs of
    // interior columns there go through the run sums as well, whose terms
    // (wy * wx) * background are the boundary path's in its order. Images of
    // a few rows have no other rows: at order 3 every row of a one-row image
    // is such a row, and its pixels went through the boundary path one by
    // one. Empty where the block has no such row.
    std::vector<float> background_row;

    separable_row_maker(const separable_plan<Taps>& p, const_image_view c, float bg, const bounded_source* b)
        : plan(p)
        , coefficients(c)
        , background(bg)
        , bounds(b)
        , natural(c.x_step == 1)
    {
        window.input = c;
        if (p.edge_rows) {
            background_row.assign(p.ix.size() + Taps, bg);
        }
    }

    // Interior taps of input columns x_lo .. x_hi - 1 come through the
    // window from now on.
    void read_through_window(int32_t x_lo, int32_t x_hi)
    {
        windowed = true;
        window.start(x_lo, x_hi);
    }
    void read_in_place() { windowed = false; }

    // Output row j, columns begin .. end - 1, into out[0 .. end - begin - 1].
    void make_row(int32_t j, int32_t begin, int32_t end, float* out)
    {
        const int32_t y = plan.iy[j];
        if (y == kAxisOutside) {
            for (int32_t i = begin; i < end; ++i) out[i - begin] = background;
            return;
        }
        const float* wyj = plan.row_weights(j);
        const bool row_interior = plan.floor_interior(y) && (natural || windowed);
        // A row whose support leaves the input at the top or bottom: its
        // rows inside are read as for an interior row, those outside from
        // background_row, or under a mode from the rows it continues the
        // coefficients with (natural coefficients read in place only: a
        // window holds no rows beyond the input).
        const bool edge_row = !row_interior && (bounds == nullptr ? (natural || windowed) : (natural && !windowed));
        const int32_t height = coefficients.height;
        const float* rows[Taps];
        if (row_interior || edge_row) {
            for (int r = 0; r < Taps; ++r) {
                const int32_t yr = y + 1 - kHalf + r;
                if (yr >= 0 && yr < height) {
                    rows[r] = row_at(yr);
                } else if (bounds != nullptr) {
                    rows[r] = &bounds->source.at(bounds->ax.offset, bounds->ay.at(yr));
                } else {
                    rows[r] = nullptr;
                }
            }
        }
        int32_t i = begin;
        while (i < end) {
            const int32_t x = plan.ix[i];
            if (x == kAxisOutside) {
                out[i - begin] = background;
                ++i;
                continue;
            }
            float wxi[Taps];
            for (int k = 0; k < Taps; ++k) wxi[k] = plan.column_weight(k, i);
            if ((row_interior || edge_row) && plan.column_interior(i)) {
                const int32_t stop = std::min(plan.run_end[i], end);
                if (stop - i > 1) {
                    const float* run_rows[Taps];
                    for (int r = 0; r < Taps; ++r) {
                        run_rows[r] = rows[r] != nullptr ? rows[r] + (x + 1 - kHalf) : background_row.data();
                    }
                    if (plan.shared_end[i] >= stop) {
                        separable_shared_run_sum(Taps, out + (i - begin), stop - i, run_rows, wxi, wyj);
                    } else {
                        separable_run_sum(Taps, out + (i - begin), stop - i, run_rows,
                            plan.wx_by_tap.data() + i, plan.wx_stride(), wyj);
                    }
                    i = stop;
                } else if (row_interior) {
                    out[i - begin] = interior_rows_sum<Taps>(rows, x + 1 - kHalf, wxi, wyj);
                    ++i;
                } else {
                    out[i - begin] = edge_sum(x, y, wxi, wyj);
                    ++i;
                }
            } else if (plan.floor_interior(y) && plan.column_interior(i)) {
                // Interior, but no window holds the rows: read in place.
                const float* first = &coefficients.at(x + 1 - kHalf, y + 1 - kHalf);
                out[i - begin] = interior_tap_sum<Taps>(first, coefficients.x_step,
                    coefficients.y_step, wxi, wyj);
                ++i;
            } else {
                out[i - begin] = edge_sum(x, y, wxi, wyj);
                ++i;
            }
        }
    }

    // A support leaving the input, one pixel: through the bounds test, or
    // under a mode at the extended indices.
    float edge_sum(int32_t x, int32_t y, const float* wxi, const float* wyj) const
    {
        if (bounds != nullptr) {
            return bounded_tap_sum<Taps>(*bounds, x, y, wxi, wyj);
        }
        return boundary_tap_sum<Taps>(coefficients, x, y, background, wxi, wyj);
    }

    // p with p[x] = coefficients(x, y) for the columns the rows are read in.
    const float* row_at(int32_t y)
    {
        return windowed ? window.row(y) : &coefficients.at(0, y);
    }
};
