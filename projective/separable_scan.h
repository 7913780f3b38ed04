#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/image_view.h"
#include "projective/projective_frame.h"
#include "projective/tap_sums.h"

// Fast scan for frames that neither turn, shear nor bend (uy = vx = 0,
// ga = gb = 0, everything finite): then Z is exactly 1, the cross terms are
// zeros, and a pixel's column position depends on i alone and its row
// position on j alone. Positions, floors and weights are made once per column
// and once per row with the same formulas the per-pixel path uses, and runs of
// interior columns whose taps are consecutive are summed a row segment at a
// time by the vector kernels (projective/separable_scan.cpp), each pixel's
// terms still added in the same order. The result is the plain scan's to the
// bit (the tests hold the two side by side, on every vector target).

inline bool frame_is_separable(const ProjectiveFrame& f, int32_t width, int32_t height)
{
    const bool finite = std::isfinite(f.ux) && std::isfinite(f.vy) && std::isfinite(f.p1x)
        && std::isfinite(f.p1y) && std::isfinite(f.det);
    return finite && f.uy == 0.0f && f.vx == 0.0f && f.ga == 0.0f && f.gb == 0.0f
        && f.det != 0.0f && width > 0 && height > 0;
}

inline float separable_column_position(const ProjectiveFrame& f, int32_t i)
{
    float x, y;
    if (f.in_output) {
        output_frame_coordinates(f, i, 0, x, y);
    } else {
        sampling_frame_position(f, i, 0, x, y);
    }
    return x;
}

inline float separable_row_position(const ProjectiveFrame& f, int32_t j)
{
    float x, y;
    if (f.in_output) {
        output_frame_coordinates(f, 0, j, x, y);
    } else {
        sampling_frame_position(f, 0, j, x, y);
    }
    return y;
}

// Interior pixels 0 .. count - 1 of a run: rows[r] points at the first tap
// of pixel 0 in support row r, and tap k of pixel q is rows[r][q + k], so
// each term of the run is one step along contiguous memory. wx_by_tap holds
// weight k of pixel q at k * wx_stride + q. Every pixel starts from 0 and
// adds (wy * wx) * c rows outer, columns inner, as interior_tap_sum does.
// This is the plain form; separable_run_sum is the vector one.
template <int Taps>
void interior_run_sum(float* out, int32_t count, const float* const* rows,
    const float* wx_by_tap, std::ptrdiff_t wx_stride, const float* wy)
{
    for (int32_t q = 0; q < count; ++q) out[q] = 0.0f;
    for (int r = 0; r < Taps; ++r) {
        const float wyr = wy[Taps - 1 - r];
        for (int k = 0; k < Taps; ++k) {
            const float* src = rows[r] + k;
            const float* wk = wx_by_tap + (Taps - 1 - k) * wx_stride;
            for (int32_t q = 0; q < count; ++q) {
                out[q] += (wyr * wk[q]) * src[q];
            }
        }
    }
}

// interior_run_sum for a run whose pixels all have the column weights wx
// (tap k of every pixel weighted by wx[Taps - 1 - k]), as along an axis the
// frame leaves unscaled: the same terms in the same order, so the same bits.
// This is the plain form; separable_shared_run_sum is the vector one.
template <int Taps>
void interior_shared_run_sum(float* out, int32_t count, const float* const* rows,
    const float* wx, const float* wy)
{
    for (int32_t q = 0; q < count; ++q) out[q] = 0.0f;
    for (int r = 0; r < Taps; ++r) {
        const float wyr = wy[Taps - 1 - r];
        for (int k = 0; k < Taps; ++k) {
            const float* src = rows[r] + k;
            const float wk = wx[Taps - 1 - k];
            for (int32_t q = 0; q < count; ++q) {
                out[q] += (wyr * wk) * src[q];
            }
        }
    }
}

// The bands separable_band_columns makes are up to kBandLines lines of
// kBandRows rows (one cache line of floats) high, as many as read at most
// kBandSourceBytes of coefficient rows, which then stay in the second-level
// cache while the band's columns are made.
constexpr int32_t kBandRows = 16;
constexpr int32_t kBandLines = 4;
constexpr std::size_t kBandSourceBytes = std::size_t{384} << 10;

// The vector kernels, built for every target the library has and dispatched
// to the best one the CPU runs (projective/separable_scan.cpp).
//
// interior_run_sum<taps> for taps of 2, 4, .., 12, to the same bits.
void separable_run_sum(int32_t taps, float* out, int32_t count, const float* const* rows,
    const float* wx_by_tap, std::ptrdiff_t wx_stride, const float* wy);
// interior_shared_run_sum<taps>, to the same bits.
void separable_shared_run_sum(int32_t taps, float* out, int32_t count, const float* const* rows,
    const float* wx, const float* wy);
// Pixel (c, t) of a tile, tile[t * tile_stride + c], to column[c * column_step + t]
// for c < columns, t < rows: a tile made along rows stored into an output
// whose columns are contiguous. With `stream` (tiles of at most
// kStreamedRows rows), the cache lines it fills whole go out by streaming
// stores, which must be fenced by separable_fence_streams before the output
// is read by anyone but this thread.
constexpr int32_t kStreamedRows = 64;
void separable_store_columns(const float* tile, std::ptrdiff_t tile_stride, int32_t columns,
    int32_t rows, float* column, std::ptrdiff_t column_step, bool stream);
void separable_fence_streams();
// A band of lines * kBandRows output rows of a column-major output, made
// and stored column by column without a tile in between: output row t
// sums, for each of the count pixels q, the terms products[(t * taps + r) *
// taps + k] * rows[t * taps + r][q + k], r outer, k inner, from 0, as
// interior_shared_run_sum does, and pixel (q, t) goes to column[q *
// column_step + t]; count at least kBandRows. With `stream`, every column's
// floats must start on a cache line, and are streamed (fence them with
// separable_fence_streams).
void separable_band_columns(int32_t taps, int32_t lines, const float* const* rows, const float* products,
    int32_t count, float* column, std::ptrdiff_t column_step, bool stream);
// The other way round: element t of source column c, column[c * column_step + t],
// to row[t * row_step + c] for c < columns, t < rows, each source column read
// down all its rows before the next (the columns are far apart in memory).
void separable_turn_columns(const float* column, std::ptrdiff_t column_step, int32_t columns,
    int32_t rows, float* row, std::ptrdiff_t row_step);
// The target a call runs on now (a HWY_* bit), for tests that force each
// in turn.
int64_t separable_scan_dispatched_target();

// One interior pixel on its own, read through the same row pointers:
// tap k of support row r is rows[r][x0 + k].
template <int Taps>
inline float interior_rows_sum(const float* const* rows, int32_t x0, const float* wx, const float* wy)
{
    float value = 0.0f;
    for (int r = 0; r < Taps; ++r) {
        const float wyr = wy[Taps - 1 - r];
        for (int k = 0; k < Taps; ++k) {
            value += (wyr * wx[Taps - 1 - k]) * rows[r][x0 + k];
        }
    }
    return value;
}

// A column-major output (the host's layout) is still made along rows, where
// the taps of neighbouring pixels are neighbours in the coefficients, but
// kTileRows rows at a time, kStripColumns columns wide, in a tile that is
// then stored down the columns: each output column takes kTileRows adjacent
// elements per visit, where one pixel per column per row would touch a new
// cache line for every pixel. The tile (32 KB) stays in the first-level
// cache between its making and its store. Only copies follow the sums, so
// the bits are the rows' own.
constexpr int32_t kStripColumns = 128;
constexpr int32_t kTileRows = 64;
// A column-major output of at least this size goes out by streaming stores:
// its columns are visited a tile at a time, a column apart, so their lines
// are rarely still cached when the next tile comes, and reading each one
// before writing it (what plain stores do) then costs as much again.
// Measured by BM_column_store_vs_copy (bench/tilt_resample_bench.cpp), the
// column store of a 2048 x 4096 result (32 MiB): 4.3 ms plain, 2.0 ms
// streamed. No case measures sizes near the threshold. (The prefilter's
// kStreamBytes and the rotation's streamed_canvas are set by cases of their
// own, on results of their own kinds.)
constexpr std::size_t kStreamedOutputBytes = std::size_t{4} << 20;
constexpr int32_t kWideStripColumns = 512;
// Streamed from natural coefficients, the tiles are bands of whole rows (up
// to kStreamedStripColumns wide) kStreamedBandRows high, two cache lines
// down each column: every output row is then made in one go, as for a
// natural output, rather than in pieces of a strip's width, each with the
// setting up of a row (measured on 2048 x 2048 tilts into the host's
// layout: 1.27-1.42x the natural tilt before, 1.16-1.17x after at t = 0.5).
// Their rows lie a line more than the band's width apart, so that the
// turn's walk down them does not meet itself in the cache every 4 KiB.
constexpr int32_t kStreamedBandRows = 32;
constexpr int32_t kStreamedStripColumns = 4096;

// Pixels (i0 + c, j0 + t) of the output from tile[t * tile_stride + c],
// c < columns, t < rows; y inner, along the output's columns.
inline void store_tile(const float* tile, std::ptrdiff_t tile_stride, int32_t columns, int32_t rows,
    image_view output, int32_t i0, int32_t j0)
{
    for (int32_t c = 0; c < columns; ++c) {
        float* column = &output.at(i0 + c, j0);
        for (int32_t t = 0; t < rows; ++t) {
            column[t * output.y_step] = tile[t * tile_stride + c];
        }
    }
}

// Rows of a column-major input (x_step != 1) turned into natural order for
// one strip of output columns, input columns x_begin .. x_end - 1. Read in
// place, such an input has the taps of one row x_step apart, and every pixel
// would sum alone over a cache line per tap. The window turns kBlockRows
// rows at a time: each input column gives kBlockRows adjacent elements (one
// cache line on the host's layout) to as many rows, so every line is read
// once and whole, whatever the stride between columns (a power of two would
// map a column walk onto a few cache sets). Two blocks are held, block b in
// slot b % 2, which covers any support of at most kBlockRows rows.
struct RowWindow {
    static constexpr int32_t kBlockRows = 16;
    const_image_view input;
    int32_t x_begin = 0;
    std::size_t span = 0;
    std::vector<float> rows;
    int32_t block_in_slot[2] = {-1, -1};

    void start(int32_t begin, int32_t end)
    {
        x_begin = begin;
        span = static_cast<std::size_t>(end - begin);
        rows.resize(2 * kBlockRows * span);
        block_in_slot[0] = block_in_slot[1] = -1;
    }

    // p with p[x] = input(x, y) for x_begin <= x < x_end.
    const float* row(int32_t y)
    {
        const int32_t block = y / kBlockRows;
        const int32_t slot = block % 2;
        float* lines = rows.data() + static_cast<std::size_t>(slot) * kBlockRows * span;
        if (block_in_slot[slot] != block) {
            const int32_t y0 = block * kBlockRows;
            const int32_t count = std::min(kBlockRows, input.height - y0);
            if (input.y_step == 1) {
                separable_turn_columns(&input.at(x_begin, y0), input.x_step,
                    static_cast<int32_t>(span), count, lines, static_cast<std::ptrdiff_t>(span));
                block_in_slot[slot] = block;
                return lines + static_cast<std::size_t>(y - y0) * span - x_begin;
            }
            for (std::size_t k = 0; k < span; ++k) {
                const float* from = &input.at(x_begin + static_cast<int32_t>(k), y0);
                for (int32_t t = 0; t < count; ++t) lines[t * span + k] = from[t * input.y_step];
            }
            block_in_slot[slot] = block;
        }
        return lines + static_cast<std::size_t>(y - block * kBlockRows) * span - x_begin;
    }
};

// The output is made in blocks of at most kSeparableBlockSide columns by as
// many rows, each with the tables of its own columns and rows (up to 60 B a
// column and 52 a row at 12 taps, so at most about 3.6 MB), whatever the
// output's sides: a long thin output would otherwise need tables as long as
// its long side, several times its own size. Every pixel is summed on its
// own, so the blocks give the bits of one scan over the whole output.
constexpr int32_t kSeparableBlockSide = 32768;

// One block: output is the block's view, i_offset and j_offset the output
// column and row of its pixel (0, 0).
template <int Taps, typename FillWeights>
void separable_scan_block(const ProjectiveFrame& f, const_image_view coefficients, image_view output,
    float background, const FillWeights& fill, int32_t i_offset, int32_t j_offset)
{
    static_assert(Taps <= RowWindow::kBlockRows, "a support spans at most two window blocks");
    constexpr int32_t n = Taps / 2;
    const int32_t width = coefficients.width;
    const int32_t height = coefficients.height;
    const int32_t out_width = output.width;
    const int32_t out_height = output.height;
    const std::size_t ow = static_cast<std::size_t>(out_width);
    std::vector<int32_t> ix(ow);
    std::vector<int32_t> run_end(ow);
    std::vector<int32_t> shared_end(ow);
    std::vector<float> wx_by_tap(ow * Taps);
    std::vector<int32_t> iy(static_cast<std::size_t>(out_height));
    std::vector<float> wy(static_cast<std::size_t>(out_height) * Taps);

    float w[Taps] = {};
    for (int32_t i = 0; i < out_width; ++i) {
        ix[i] = axis_taps<Taps>(separable_column_position(f, i_offset + i), width, fill, w);
        for (int k = 0; k < Taps; ++k) wx_by_tap[k * ow + i] = w[k];
    }
    for (int32_t j = 0; j < out_height; ++j) {
        iy[j] = axis_taps<Taps>(separable_row_position(f, j_offset + j), height, fill,
            &wy[static_cast<std::size_t>(j) * Taps]);
    }
    const auto column_interior = [&](int32_t i) {
        return ix[i] != kAxisOutside && ix[i] >= n - 1 && ix[i] < width - n;
    };
    // Whether a row's floor y (an entry of iy) has all its taps inside.
    const auto interior_floor = [&](int32_t y) {
        return y != kAxisOutside && y >= n - 1 && y < height - n;
    };
    // run_end[i]: one past the last column of the run of interior columns with
    // consecutive floors that starts at i. shared_end[i]: one past the last
    // column from i on whose weights are column i's, bit for bit (all of
    // them where the frame leaves x unscaled, as the tilt does).
    const auto same_weights = [&](int32_t a, int32_t b) {
        for (int k = 0; k < Taps; ++k) {
            const float wa = wx_by_tap[k * ow + a];
            const float wb = wx_by_tap[k * ow + b];
            if (std::memcmp(&wa, &wb, sizeof wa) != 0) return false;
        }
        return true;
    };
    for (int32_t i = out_width - 1; i >= 0; --i) {
        run_end[i] = (i + 1 < out_width && column_interior(i) && column_interior(i + 1)
                      && ix[i + 1] == ix[i] + 1) ? run_end[i + 1] : i + 1;
        shared_end[i] = (i + 1 < out_width && same_weights(i, i + 1)) ? shared_end[i + 1] : i + 1;
    }

    // Interior taps are read through row pointers: the coefficients' own rows
    // where x is their contiguous axis, else the window's turned rows.
    const bool natural = coefficients.x_step == 1;
    RowWindow window;
    window.input = coefficients;
    bool windowed = false;
    const auto row_at = [&](int32_t y) -> const float* {
        return windowed ? window.row(y) : &coefficients.at(0, y);
    };
    // Output row j, columns begin .. end - 1, into out[0 .. end - begin - 1].
    const auto make_row = [&](int32_t j, int32_t begin, int32_t end, float* out) {
        const int32_t y = iy[j];
        if (y == kAxisOutside) {
            for (int32_t i = begin; i < end; ++i) out[i - begin] = background;
            return;
        }
        const float* wyj = &wy[static_cast<std::size_t>(j) * Taps];
        const bool row_interior = interior_floor(y) && (natural || windowed);
        const float* rows[Taps];
        if (row_interior) {
            for (int r = 0; r < Taps; ++r) rows[r] = row_at(y + 1 - n + r);
        }
        int32_t i = begin;
        while (i < end) {
            const int32_t x = ix[i];
            if (x == kAxisOutside) {
                out[i - begin] = background;
                ++i;
                continue;
            }
            float wxi[Taps];
            for (int k = 0; k < Taps; ++k) wxi[k] = wx_by_tap[k * ow + i];
            if (row_interior && column_interior(i)) {
                const int32_t stop = std::min(run_end[i], end);
                if (stop - i > 1) {
                    const float* run_rows[Taps];
                    for (int r = 0; r < Taps; ++r) run_rows[r] = rows[r] + (x + 1 - n);
                    if (shared_end[i] >= stop) {
                        separable_shared_run_sum(Taps, out + (i - begin), stop - i, run_rows, wxi, wyj);
                    } else {
                        separable_run_sum(Taps, out + (i - begin), stop - i, run_rows,
                            wx_by_tap.data() + i, static_cast<std::ptrdiff_t>(ow), wyj);
                    }
                    i = stop;
                } else {
                    out[i - begin] = interior_rows_sum<Taps>(rows, x + 1 - n, wxi, wyj);
                    ++i;
                }
            } else if (y >= n - 1 && y < height - n && column_interior(i)) {
                // Interior, but no window holds the rows: read in place.
                const float* first = &coefficients.at(x + 1 - n, y + 1 - n);
                out[i - begin] = interior_tap_sum<Taps>(first, coefficients.x_step,
                    coefficients.y_step, wxi, wyj);
                ++i;
            } else {
                out[i - begin] = boundary_tap_sum<Taps>(coefficients, x, y, background, wxi, wyj);
                ++i;
            }
        }
    };

    // Counting up by what is left, never past the end, keeps i0 and j0
    // within int32_t for any size.
    if (natural && output.x_step == 1) {
        for (int32_t j = 0; j < out_height; ++j) {
            make_row(j, 0, out_width, &output.at(0, j));
        }
        return;
    }
    static_assert(kTileRows <= kStreamedRows && kStreamedBandRows <= kStreamedRows,
        "the tiles are short enough to be streamed");
    const bool stream = output.y_step == 1 && output.x_step != 1
        && ow * static_cast<std::size_t>(out_height) * sizeof(float) >= kStreamedOutputBytes;
    constexpr int32_t kLineFloats = 64 / sizeof(float);
    const auto address = reinterpret_cast<std::uintptr_t>(output.data);
    const bool columns_on_lines = output.x_step % kLineFloats == 0 && address % sizeof(float) == 0;
    // Line bands: from natural coefficients into a column-major output, the
    // bands are kBandLines cache lines down each column, and their interior
    // is made in registers and stored straight down the columns
    // (separable_band_columns), which spares the tile's round trip through
    // the second-level cache. Streamed, only where every column starts at the
    // same place in a line, so that the bands fill whole lines. A band's
    // lines go down each column one after another, which the memory takes
    // better than one line per column at a time: tilts by 0.5 of 2048 x
    // 2048 into the host's layout took 1.04-1.05x the natural tilt with four
    // lines, 1.08-1.09x with one (and 1.14x through the tiles before). At
    // t = 2 the budget of coefficient rows keeps them to one.
    const bool line_bands = natural && output.y_step == 1 && output.x_step != 1 && (!stream || columns_on_lines);
    static_assert(kBandRows == kLineFloats && kBandLines * kBandRows <= kStreamedRows,
        "a line band is whole cache lines down each column, short enough to be streamed");
    const bool wide_bands = stream && natural && !line_bands;
    const int32_t tile_rows = line_bands ? kBandLines * kBandRows : wide_bands ? kStreamedBandRows : kTileRows;
    const int32_t tile_columns = wide_bands ? std::min(kStreamedStripColumns, out_width) : kStripColumns;
    const std::ptrdiff_t tile_stride = wide_bands ? tile_columns + 16 : kStripColumns;
    std::vector<float> tile;
    if (output.x_step != 1) tile.resize(static_cast<std::size_t>(tile_rows) * static_cast<std::size_t>(tile_stride));
    // Streamed, the bands start where the output's columns cross a cache
    // line, so that each tile fills whole lines down its columns and only
    // the first and last band leave part lines (plainly stored). That needs
    // every column to start at the same place in a line: a column step of
    // whole lines. Elsewhere the bands are kTileRows each from row 0.
    static_assert(kTileRows % kLineFloats == 0 && kStreamedBandRows % kLineFloats == 0,
        "bands of whole lines");
    int32_t first_band_rows = tile_rows;
    if (stream && columns_on_lines) {
        first_band_rows = tile_rows - static_cast<int32_t>(address / sizeof(float) % kLineFloats);
    }
    const auto band_rows = [&](int32_t j0) {
        return std::min(j0 == 0 ? first_band_rows : tile_rows, out_height - j0);
    };
    const auto fence_streams = [stream] {
        if (stream) separable_fence_streams();
    };
    // Output rows j0 .. j0 + rows - 1 of the strip's columns, made into the
    // output (natural) or into the tile and stored down its columns.
    const auto make_band = [&](int32_t i0, int32_t columns, int32_t j0, int32_t rows) {
        if (output.x_step == 1) {
            for (int32_t t = 0; t < rows; ++t) {
                make_row(j0 + t, i0, i0 + columns, &output.at(i0, j0 + t));
            }
            return;
        }
        for (int32_t t = 0; t < rows; ++t) {
            make_row(j0 + t, i0, i0 + columns, tile.data() + t * tile_stride);
        }
        if (output.y_step == 1) {
            separable_store_columns(tile.data(), tile_stride, columns, rows,
                &output.at(i0, j0), output.x_step, stream);
            return;
        }
        store_tile(tile.data(), tile_stride, columns, rows, output, i0, j0);
    };
    // Columns begin .. end - 1 of a band, strip by strip.
    const auto make_strips = [&](int32_t begin, int32_t end, int32_t j0, int32_t rows) {
        for (int32_t i0 = begin; i0 < end;) {
            const int32_t columns = std::min(tile_columns, end - i0);
            make_band(i0, columns, j0, rows);
            i0 += columns;
        }
    };
    if (natural) {
        // What the line bands make in registers: the longest run of
        // interior columns with consecutive floors and shared weights,
        // line_run .. line_run_end - 1, in the bands whose rows are all
        // interior.
        int32_t line_run = 0, line_run_end = 0;
        std::vector<const float*> band_rows_at;
        std::vector<float> band_products;
        if (line_bands) {
            for (int32_t i = 0; i < out_width;) {
                if (!column_interior(i)) {
                    ++i;
                    continue;
                }
                const int32_t end = std::min(run_end[i], shared_end[i]);
                if (end - i > line_run_end - line_run) {
                    line_run = i;
                    line_run_end = end;
                }
                i = end;
            }
            band_rows_at.resize(static_cast<std::size_t>(kBandLines * kBandRows) * Taps);
            band_products.resize(static_cast<std::size_t>(kBandLines * kBandRows) * Taps * Taps);
        }
        // Band by band, tile_rows output rows at a time, each across all
        // the strips: the input rows of a band are read along whole rows,
        // as they lie in memory, and stay cached while the strips reuse them.
        // In line bands, a band whose rows are all interior has its longest
        // run of interior columns with shared weights made by
        // separable_band_columns, and only the columns either side of it go
        // through tiles.
        for (int32_t j0 = 0; j0 < out_height;) {
            const int32_t rows = band_rows(j0);
            if (line_bands && rows % kBandRows == 0 && line_run_end - line_run >= kBandRows
                && std::all_of(&iy[j0], &iy[j0] + rows, interior_floor)) {
                const int32_t x = ix[line_run];
                for (int32_t t = 0; t < rows; ++t) {
                    const int32_t j = j0 + t;
                    const float* wyj = &wy[static_cast<std::size_t>(j) * Taps];
                    for (int r = 0; r < Taps; ++r) {
                        band_rows_at[t * Taps + r] = &coefficients.at(x + 1 - n, iy[j] + 1 - n + r);
                        for (int k = 0; k < Taps; ++k) {
                            band_products[(t * Taps + r) * Taps + k] = wyj[Taps - 1 - r]
                                * wx_by_tap[static_cast<std::size_t>(Taps - 1 - k) * ow + static_cast<std::size_t>(line_run)];
                        }
                    }
                }
                make_strips(0, line_run, j0, rows);
                // As many lines at a time as keep the coefficient rows they
                // read within kBandSourceBytes.
                const std::size_t row_bytes = static_cast<std::size_t>(std::abs(coefficients.y_step)) * sizeof(float);
                for (int32_t t = 0; t < rows;) {
                    int32_t lines = (rows - t) / kBandRows;
                    while (lines > 1
                        && static_cast<std::size_t>(std::abs(iy[j0 + t + lines * kBandRows - 1] - iy[j0 + t]) + Taps)
                                * row_bytes > kBandSourceBytes) {
                        --lines;
                    }
                    separable_band_columns(Taps, lines, &band_rows_at[static_cast<std::size_t>(t) * Taps],
                        &band_products[static_cast<std::size_t>(t) * Taps * Taps], line_run_end - line_run,
                        &output.at(line_run, j0 + t), output.x_step, stream);
                    t += lines * kBandRows;
                }
                make_strips(line_run_end, out_width, j0, rows);
                j0 += rows;
                continue;
            }
            make_strips(0, out_width, j0, rows);
            j0 += rows;
        }
        fence_streams();
        return;
    }
    // A column-major input goes strip by strip, each down all the output
    // rows: the window turns the input rows of one strip once, reading down
    // the input's own columns. A strip is a tile wide for a column-major
    // output, wider for a natural one, whose writes then come in longer
    // runs along each output row (measured: 512 columns take half the time
    // of 128 into a 2048-column output).
    const int32_t strip = output.x_step == 1 ? kWideStripColumns : kStripColumns;
    for (int32_t i0 = 0; i0 < out_width;) {
        const int32_t columns = std::min(strip, out_width - i0);
        // The input columns the strip's interior pixels read; a strip that
        // spans far more of them than it has pixels (a strong shrink along
        // x) reads them in place instead.
        int32_t x_lo = width, x_hi = 0;
        for (int32_t i = i0; i < i0 + columns; ++i) {
            if (!column_interior(i)) continue;
            x_lo = std::min(x_lo, ix[i] + 1 - n);
            x_hi = std::max(x_hi, ix[i] + n + 1);
        }
        windowed = x_lo < x_hi
            && static_cast<int64_t>(x_hi) - x_lo <= 4 * static_cast<int64_t>(strip) + Taps;
        if (windowed) window.start(x_lo, x_hi);
        for (int32_t j0 = 0; j0 < out_height;) {
            const int32_t rows = band_rows(j0);
            make_band(i0, columns, j0, rows);
            j0 += rows;
        }
        i0 += columns;
    }
    fence_streams();
}

template <int Taps, typename FillWeights>
void separable_scan(const ProjectiveFrame& f, const_image_view coefficients, image_view output,
    float background, const FillWeights& fill)
{
    // Counting by what is left keeps the block corners within int32_t.
    for (int32_t j0 = 0; j0 < output.height;) {
        const int32_t rows = std::min(kSeparableBlockSide, output.height - j0);
        for (int32_t i0 = 0; i0 < output.width;) {
            const int32_t columns = std::min(kSeparableBlockSide, output.width - i0);
            const image_view block{&output.at(i0, j0), columns, rows, output.x_step, output.y_step};
            separable_scan_block<Taps>(f, coefficients, block, background, fill, i0, j0);
            i0 += columns;
        }
        j0 += rows;
    }
}
