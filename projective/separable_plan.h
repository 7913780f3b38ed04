#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "projective/bounded_taps.h"
#include "projective/projective_frame.h"
#include "projective/tap_sums.h"

// Under a separable frame a pixel's column position depends on i alone and
// its row position on j alone, with the same formulas the per-pixel path
// uses.
// An output frame's per-pixel position divides both coordinates by
// z = 1 - 0 * x0 / wd - 0 * y0 / hd, exactly 1 but NaN where x0 or y0 is
// not finite (a side so short that the inverse overflows): such a column,
// and such a row, is NaN there, which every mode leaves to the background.
inline float output_frame_axis_position(float coordinate)
{
    return std::isfinite(coordinate) ? coordinate : std::numeric_limits<float>::quiet_NaN();
}

inline float separable_column_position(const projective_frame& f, int32_t i)
{
    float x, y;
    if (f.in_output) {
        output_frame_coordinates(f, i, 0, x, y);
        return output_frame_axis_position(x);
    }
    sampling_frame_position(f, i, 0, x, y);
    return x;
}

inline float separable_row_position(const projective_frame& f, int32_t j)
{
    float x, y;
    if (f.in_output) {
        output_frame_coordinates(f, 0, j, x, y);
        return output_frame_axis_position(y);
    }
    sampling_frame_position(f, 0, j, x, y);
    return y;
}

// Whether all the taps of a row of floor y (kAxisOutside or not) lie
// inside coefficients of the given height.
template <int Taps>
bool separable_floor_interior(int32_t y, int32_t height)
{
    constexpr int32_t kHalf = Taps / 2;
    return y != kAxisOutside && y >= kHalf - 1 && y < height - kHalf;
}

// The floors and weights of a run of output rows, first .. first + count -
// 1. They are the same for every column, so a page made in column tiles
// makes them once for its first block of rows and every tile reads them
// (separable_scan's page_rows); other blocks make their own.
template <int Taps>
struct separable_rows {
    int32_t first = 0;
    int32_t count = 0;
    std::vector<int32_t> iy;  // floor of row first + j, or kAxisOutside
    std::vector<float> wy;    // the weights of row first + j at j * Taps
    // Whether a row has taps both inside and past the top or bottom.
    bool edge_rows = false;
};

// What the separable scan knows of one block's columns and rows before it
// makes a pixel: each column's floor and weights, each row's (read from
// the rows' tables), and the runs of columns that the vector kernels sum a
// row segment at a time.
template <int Taps>
struct separable_plan {
    static constexpr int32_t kHalf = Taps / 2;
    int32_t width = 0;  // the coefficients' sides
    int32_t height = 0;
    int32_t out_width = 0;  // the block's
    int32_t out_height = 0;
    std::vector<int32_t> ix;       // floor of column i, or kAxisOutside
    std::vector<float> wx_by_tap;  // weight k of column i at k * out_width + i
    const int32_t* iy = nullptr;   // floor of row j, or kAxisOutside
    const float* wy = nullptr;     // the weights of row j at j * Taps
    bool edge_rows = false;        // as the rows' tables say
    // run_end[i]: one past the last column of the run of interior columns
    // with consecutive floors that starts at i. shared_end[i]: one past the
    // last column from i on whose weights are column i's, bit for bit (all
    // of them where the frame leaves x unscaled, as the tilt does).
    std::vector<int32_t> run_end;
    std::vector<int32_t> shared_end;

    std::ptrdiff_t wx_stride() const { return out_width; }
    float column_weight(int k, int32_t i) const
    {
        return wx_by_tap[static_cast<std::size_t>(k) * static_cast<std::size_t>(out_width)
            + static_cast<std::size_t>(i)];
    }
    const float* row_weights(int32_t j) const { return &wy[static_cast<std::size_t>(j) * Taps]; }

    // Whether all the taps of column i, or of a row of floor y (an entry of
    // iy), lie inside the coefficients.
    bool column_interior(int32_t i) const
    {
        return ix[i] != kAxisOutside && ix[i] >= kHalf - 1 && ix[i] < width - kHalf;
    }
    bool floor_interior(int32_t y) const { return separable_floor_interior<Taps>(y, height); }
};

// Floor and weights of one axis: under fill axis_taps' (the outside test
// included); under another mode every position but NaN has taps, and the
// floor is reduced to an int32 one reading the same taps.
template <int Taps, typename FillWeights>
inline int32_t plan_axis_taps(float pos, int32_t extent, const bounded_axis* axis,
    const FillWeights& fill, float* w)
{
    if (axis == nullptr) {
        return axis_taps<Taps>(pos, extent, fill, w);
    }
    int64_t floor = 0;
    if (!bounded_axis_taps<Taps>(pos, fill, w, &floor)) {
        return kAxisOutside;
    }
    return reduced_floor(floor, extent, axis->offset, axis->mode);
}

// The tables of output rows first .. first + count - 1 over coefficients
// of the given height; bounds null under fill, else what the mode reads.
template <int Taps, typename FillWeights>
separable_rows<Taps> make_separable_rows(const projective_frame& f, int32_t height, int32_t first,
    int32_t count, const FillWeights& fill, const bounded_source* bounds)
{
    separable_rows<Taps> r;
    r.first = first;
    r.count = count;
    r.iy.resize(static_cast<std::size_t>(count));
    r.wy.resize(static_cast<std::size_t>(count) * Taps);
    for (int32_t j = 0; j < count; ++j) {
        r.iy[j] = plan_axis_taps<Taps>(separable_row_position(f, first + j), height,
            bounds == nullptr ? nullptr : &bounds->ay, fill, &r.wy[static_cast<std::size_t>(j) * Taps]);
    }
    r.edge_rows = std::any_of(r.iy.begin(), r.iy.end(),
        [height](int32_t y) { return y != kAxisOutside && !separable_floor_interior<Taps>(y, height); });
    return r;
}

// The plan of the out_width x rows.count block whose pixel (0, 0) is output
// pixel (i_offset, rows.first), over coefficients of width x height; bounds
// null under fill, else what the mode reads. The plan reads the rows'
// tables, which outlive it.
template <int Taps, typename FillWeights>
separable_plan<Taps> make_separable_plan(const projective_frame& f, int32_t width, int32_t height,
    int32_t out_width, const separable_rows<Taps>& rows, const FillWeights& fill, int32_t i_offset,
    const bounded_source* bounds)
{
    separable_plan<Taps> p;
    p.width = width;
    p.height = height;
    p.out_width = out_width;
    p.out_height = rows.count;
    const std::size_t ow = static_cast<std::size_t>(out_width);
    p.ix.resize(ow);
    p.wx_by_tap.resize(ow * Taps);
    p.iy = rows.iy.data();
    p.wy = rows.wy.data();
    p.edge_rows = rows.edge_rows;
    p.run_end.resize(ow);
    p.shared_end.resize(ow);

    float w[Taps] = {};
    for (int32_t i = 0; i < out_width; ++i) {
        p.ix[i] = plan_axis_taps<Taps>(separable_column_position(f, i_offset + i), width,
            bounds == nullptr ? nullptr : &bounds->ax, fill, w);
        for (int k = 0; k < Taps; ++k) p.wx_by_tap[k * ow + i] = w[k];
    }
    const auto same_weights = [&](int32_t a, int32_t b) {
        for (int k = 0; k < Taps; ++k) {
            const float wa = p.column_weight(k, a);
            const float wb = p.column_weight(k, b);
            if (std::memcmp(&wa, &wb, sizeof wa) != 0) return false;
        }
        return true;
    };
    for (int32_t i = out_width - 1; i >= 0; --i) {
        p.run_end[i] = (i + 1 < out_width && p.column_interior(i) && p.column_interior(i + 1)
                           && p.ix[i + 1] == p.ix[i] + 1)
            ? p.run_end[i + 1]
            : i + 1;
        p.shared_end[i] = (i + 1 < out_width && same_weights(i, i + 1)) ? p.shared_end[i + 1] : i + 1;
    }
    return p;
}
