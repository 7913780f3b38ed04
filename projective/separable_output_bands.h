#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/cache_line.h"
#include "common/image_view.h"
#include "projective/separable_constants.h"
#include "projective/separable_kernels.h"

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

// The bands of output rows the separable scan makes at a time, and where
// they go. An output whose rows are contiguous takes them in place. Any
// other is still made along rows, where the taps of neighbouring pixels
// are neighbours in the coefficients, but a band of tile_rows rows and
// tile_columns columns at a time into a tile, which is then stored down
// the output's columns: each output column takes tile_rows adjacent
// elements per visit, where one pixel per column per row would touch a new
// cache line for every pixel. Only copies follow the sums, so the bits are
// the rows' own.
struct separable_bands {
    bool stream = false;      // the stores stream (fence before the output is read)
    bool line_bands = false;  // interior runs go by separable_band_columns
    int32_t tile_rows = kTileRows;
    int32_t tile_columns = kStripColumns;
    std::ptrdiff_t tile_stride = kStripColumns;
    int32_t first_band_rows = kTileRows;
    std::vector<float> tile;

    // The rows of the band that starts at output row j0.
    int32_t rows_at(int32_t j0, int32_t out_height) const
    {
        return std::min(j0 == 0 ? first_band_rows : tile_rows, out_height - j0);
    }

    void fence_streams() const
    {
        if (stream) separable_fence_streams();
    }

    // Output rows j0 .. j0 + rows - 1 of columns i0 .. i0 + columns - 1,
    // made into the output (contiguous rows) or into the tile and stored
    // down its columns.
    template <typename RowMaker>
    void make_band(RowMaker& maker, image_view output, int32_t i0, int32_t columns, int32_t j0, int32_t rows)
    {
        if (output.x_step == 1) {
            for (int32_t t = 0; t < rows; ++t) {
                maker.make_row(j0 + t, i0, i0 + columns, &output.at(i0, j0 + t));
            }
            return;
        }
        for (int32_t t = 0; t < rows; ++t) {
            maker.make_row(j0 + t, i0, i0 + columns, tile.data() + t * tile_stride);
        }
        if (output.y_step == 1) {
            separable_store_columns(tile.data(), tile_stride, columns, rows,
                &output.at(i0, j0), output.x_step, stream);
            return;
        }
        store_tile(tile.data(), tile_stride, columns, rows, output, i0, j0);
    }

    // Columns begin .. end - 1 of a band, a tile's width at a time.
    template <typename RowMaker>
    void make_strips(RowMaker& maker, image_view output, int32_t begin, int32_t end, int32_t j0, int32_t rows)
    {
        for (int32_t i0 = begin; i0 < end;) {
            const int32_t columns = std::min(tile_columns, end - i0);
            make_band(maker, output, i0, columns, j0, rows);
            i0 += columns;
        }
    }
};

// The bands for an output view, from natural coefficients (x_step 1) or
// not. A column-major output of kStreamedOutputBytes or more is streamed;
// from natural coefficients it goes by line bands where the stores can
// fill whole lines, else by wide bands of whole rows (see
// separable_constants.h).
inline separable_bands plan_separable_bands(image_view output, bool natural_coefficients)
{
    separable_bands b;
    const bool column_major = output.y_step == 1 && output.x_step != 1;
    b.stream = column_major
        && static_cast<std::size_t>(output.width) * static_cast<std::size_t>(output.height) * sizeof(float)
            >= kStreamedOutputBytes;
    const auto address = reinterpret_cast<std::uintptr_t>(output.data);
    const bool columns_on_lines = output.x_step % kCacheLineFloats == 0 && address % sizeof(float) == 0;
    // Streamed, line bands only where every column starts at the same place
    // in a line, so that the bands fill whole lines.
    b.line_bands = natural_coefficients && column_major && (!b.stream || columns_on_lines);
    const bool wide_bands = b.stream && natural_coefficients && !b.line_bands;
    b.tile_rows = b.line_bands ? kBandLines * kBandRows : wide_bands ? kStreamedBandRows
                                                                     : kTileRows;
    b.tile_columns = wide_bands ? std::min(kStreamedStripColumns, output.width) : kStripColumns;
    b.tile_stride = wide_bands ? b.tile_columns + kBandRowPadding : kStripColumns;
    if (output.x_step != 1) {
        b.tile.resize(static_cast<std::size_t>(b.tile_rows) * static_cast<std::size_t>(b.tile_stride));
    }
    // Streamed, the bands start where the output's columns cross a cache
    // line, so that each tile fills whole lines down its columns and only
    // the first and last band leave part lines (plainly stored). That needs
    // every column to start at the same place in a line: a column step of
    // whole lines. Elsewhere every band but the last is tile_rows high.
    b.first_band_rows = b.tile_rows;
    if (b.stream && columns_on_lines) {
        b.first_band_rows = b.tile_rows - static_cast<int32_t>(address / sizeof(float) % kCacheLineFloats);
    }
    return b;
}
