#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/call_work.h"
#include "common/image_view.h"
#include "common/scratch_array.h"

// A result page made a band of columns at a time into a small buffer that
// stays in the caches, each band handed on as soon as it is made: the page
// loop stores it in the host's array of another class than single, so that
// no single page is ever written whole and read again. Column-major, as the
// host's pages are: a band is columns first .. first + columns - 1, each
// column_step floats after the last in the buffer.
struct column_band_sink {
    float* buffer;               // band_columns * column_step floats
    std::ptrdiff_t column_step;  // at least the page's rows
    int32_t band_columns;        // at least 1
    void* context;
    // Called for distinct bands from several threads at once when the call
    // runs threads, each band in a buffer of its thread's.
    void (*store)(void* context, int32_t first, int32_t columns, const float* band,
        std::ptrdiff_t column_step);
};

// The columns of a tile of a page made in place: about kTilePixels pixels,
// and at most an eighth of the page's width, so that a narrower page still
// has tiles for several threads; a multiple of 16 columns. From the page's
// size alone, so that the tiles' bounds are the same for every thread count.
// Wide tiles pay: each tile plans its own walk (the rotation's lines, the
// separable scan's rows), and a turn by 30 degrees of 8192^2 took 1.45 times
// as long in tiles of 2^17 pixels as in tiles of 2^20, a stretch by 2 of
// 4096^2 twice as long. The slowest scan (order 11) makes a tile in a few
// tens of milliseconds, the interrupt's delay.
constexpr int64_t kTilePixels = int64_t{1} << 20;
constexpr int32_t kTileAlign = 16;
constexpr int64_t kMergedTilePixels = int64_t{1} << 22;

// A tiling's largest tile and the fewest tiles of a page (but for pages of
// fewer than kTileAlign times as many columns).
struct column_tiling {
    int64_t pixels;
    int32_t fewest;
};
constexpr column_tiling kWideTiles{kTilePixels, 8};

inline int32_t tile_columns(int32_t width, int32_t height, column_tiling tiling = kWideTiles)
{
    const auto aligned = [](int64_t columns) { return (columns + kTileAlign - 1) / kTileAlign * kTileAlign; };
    const int64_t rows = height > 0 ? height : 1;
    const int64_t columns = std::min(aligned(tiling.pixels / rows),
        aligned((static_cast<int64_t>(width) + tiling.fewest - 1) / tiling.fewest));
    return static_cast<int32_t>(std::max<int64_t>(kTileAlign, std::min<int64_t>(columns, width)));
}

// make(view, x_offset) fills a view whose pixel (0, 0) is the page's pixel
// (x_offset, 0), for tiles of columns spread as work allows
// (common/call_work.h). Without a sink the views are tiles of tile_columns
// of the page itself (`output`); with one, output gives only the page's
// size, and the page goes band by band through the sink, each thread making
// its bands in a buffer of its own (the calling thread's is the sink's).
// The cores give every pixel a value of its own position alone, so the bits
// are the same for any tiling and any thread count.
template <typename Make>
void make_column_tiles(image_view output, const column_band_sink* sink, const call_work& work,
    const Make& make, column_tiling tiling = kWideTiles)
{
    if (output.width <= 0 || output.height <= 0) {
        return;
    }
    const int32_t columns = sink != nullptr ? std::max<int32_t>(sink->band_columns, 1)
                                            : tile_columns(output.width, output.height, tiling);
    const int32_t tiles = static_cast<int32_t>((static_cast<int64_t>(output.width) + columns - 1) / columns);
    const int32_t workers = threads_for(work, tiles, static_cast<int64_t>(output.width) * output.height);
    const std::size_t band_floats = sink != nullptr
        ? static_cast<std::size_t>(columns) * static_cast<std::size_t>(sink->column_step)
        : 0;
    if (sink == nullptr && workers == 1) {
        // One thread makes runs of consecutive tiles in one go (up to
        // kMergedTilePixels, between which the interrupt is checked): a
        // tile's walk is set up on its own (the separable scan's plan, the
        // rotation's lines) and reads its source in runs of its own width,
        // so a tilt by 2 of 2048^2 into the host's layout took 1.20-1.26
        // times cv::resize in tiles of 256 columns, 1.10-1.16 in one
        // (BM_tilt_vs_resize_cubic/transposed/200). The bits are those of
        // the tiles.
        const int64_t tile_pixels = static_cast<int64_t>(columns) * output.height;
        const int32_t merged = static_cast<int32_t>(std::max<int64_t>(1, kMergedTilePixels / tile_pixels));
        const int32_t runs = (tiles + merged - 1) / merged;
        run_tiles(work, runs, 1, [&](int32_t k, int32_t) {
            const int32_t first = k * merged * columns;
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(merged) * columns,
                output.width - first));
            make(image_view{&output.at(first, 0), count, output.height, output.x_step, output.y_step}, first);
        });
        return;
    }
    scratch_array<float> buffers;
    if (sink != nullptr && workers > 1) {
        buffers = make_scratch_array<float>(band_floats * static_cast<std::size_t>(workers - 1));
    }
    run_tiles(work, tiles, workers, [&](int32_t k, int32_t worker) {
        const int32_t first = k * columns;
        const int32_t count = std::min(columns, output.width - first);
        if (sink == nullptr) {
            make(image_view{&output.at(first, 0), count, output.height, output.x_step, output.y_step}, first);
            return;
        }
        float* buffer = worker == 0 ? sink->buffer : buffers.get() + band_floats * static_cast<std::size_t>(worker - 1);
        make(image_view{buffer, count, output.height, sink->column_step, 1}, first);
        sink->store(sink->context, first, count, buffer, sink->column_step);
    });
}
