#include "common/exact_arithmetic.h"
#include "spinwarp/band_walk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hwy/cache_control.h"
#include "spinwarp/line_runs.h"
#include "spinwarp/rotate_bilinear_lanes.h"
#include "spinwarp/rotation_tuning.h"

// A band's lines are split into runs once (split_line), so nothing the size
// of the canvas is allocated; then the band is made piece by piece, each
// piece line by line.

namespace {

// What a walk makes its pieces in, sized for the plan's band and piece.
struct band_buffers {
    // For the plain interior runs (fill_line_piece).
    std::vector<float> scratch;
    std::vector<std::ptrdiff_t> at;
    // A piece of a buffered line, or four output lines of a streamed
    // transposed tile.
    std::vector<float> spaced;
    // The runs of each line of the band, four apiece.
    std::vector<int32_t> runs;
    // A transposed tile: band lines of piece pixels, tile_step apart.
    std::ptrdiff_t tile_step;
    std::vector<float> tile;

    explicit band_buffers(const turn_plan& plan)
        : scratch(6 * static_cast<size_t>(plan.piece))
        , at(static_cast<size_t>(plan.piece))
        , spaced(plan.buffered ? (plan.transposing ? 4 * static_cast<size_t>(plan.band)
                                                   : static_cast<size_t>(plan.piece))
                               : 0)
        , runs(4 * static_cast<size_t>(plan.band))
        , tile_step(static_cast<std::ptrdiff_t>(plan.piece) + kTilePadding)
        , tile(plan.transposing ? static_cast<size_t>(tile_step) * static_cast<size_t>(plan.band) : 0)
    {
    }

    // The runs of line `line` of the band.
    int32_t* runs_of(int32_t line) { return &runs[4 * static_cast<size_t>(line)]; }
};

// Writes a tile of `lines` lines of `pixels` pixels, tile_step apart, into
// the output: pixel k of tile line L is pixel L of the output's contiguous
// line k, which starts at dest + k * line_gap. Four contiguous lines at a
// time; a streamed canvas takes them through `rows` (4 * lines floats) and
// streaming stores.
void write_tile(const float* tile, std::ptrdiff_t tile_step, int32_t lines, int32_t pixels, float* dest,
    std::ptrdiff_t line_gap, bool streamed, float* rows)
{
    for (int32_t k = 0; k < pixels; k += 4) {
        const int32_t count = std::min(4, pixels - k);
        float* to = dest + k * line_gap;
        if (!streamed) {
            transpose_lanes(tile + k, tile_step, to, line_gap, lines, count);
            continue;
        }
        transpose_lanes(tile + k, tile_step, rows, lines, lines, count);
        for (int32_t q = 0; q < count; ++q) {
            stream_out_lanes(to + q * line_gap, rows + static_cast<std::ptrdiff_t>(q) * lines, lines);
        }
    }
}

// Pixels [k0, k1) of line L, in the band that starts at line L0, into the
// band's tile when the plan transposes, else into the output.
void make_line_piece(const turn_plan& plan, band_buffers& buffers, image_view out, int32_t L0, int32_t L1,
    int32_t L, int32_t k0, int32_t k1)
{
    const line_fills& fills = plan.fills;
    const const_image_view in = fills.in;
    // While line L is made, the input that line L + kPrefetchLines of the
    // band reads in its interior run is asked for: the top left neighbour of
    // every kPrefetchStep-th pixel. Most of the input is cached already; the
    // few lines a line reads first lie scattered along its path, one in about
    // sixteen pixels, where the hardware's prefetchers do not find them, and a
    // read from memory then waits for each. Prefetches change no value.
    // (Written out in this function, which also writes pixels: GCC takes a
    // function whose only effect is prefetching for one without effects, and
    // drops its calls.)
    if (L + kPrefetchLines < L1) {
        const int32_t A = L + kPrefetchLines;
        const line_positions ahead = plan.line(A);
        const int32_t* ahead_runs = buffers.runs_of(A - L0);
        const int32_t first = std::clamp(ahead_runs[1], k0, k1);
        const int32_t last = std::clamp(ahead_runs[2], first, k1);
        for (int32_t k = first; k < last; k += kPrefetchStep) {
            // Inside the input u and v are non-negative: truncation is floor.
            const float* p = in.data + static_cast<std::ptrdiff_t>(static_cast<int32_t>(ahead.u(k))) * in.x_step
                + static_cast<std::ptrdiff_t>(static_cast<int32_t>(ahead.v(k))) * in.y_step;
            hwy::Prefetch(p);
        }
    }
    const line_positions line = plan.line(L);
    const int32_t* line_runs = buffers.runs_of(L - L0);
    float* scratch = buffers.scratch.data();
    std::ptrdiff_t* at = buffers.at.data();
    if (plan.transposing) {
        fill_line_piece(buffers.tile.data() + static_cast<std::ptrdiff_t>(L - L0) * buffers.tile_step, line,
            line_runs, k0, k1, fills, scratch, at);
        return;
    }
    float* dest = out.data + static_cast<std::ptrdiff_t>(L) * plan.line_step
        + static_cast<std::ptrdiff_t>(k0) * plan.along_step;
    float* spaced = buffers.spaced.data();
    if (plan.streamed && fills.background_fill) {
        // Background runs that are a plain fill go straight out; only the
        // pixels between them are made in the piece buffer.
        const int32_t first = std::clamp(line_runs[0], k0, k1);
        const int32_t last = std::clamp(line_runs[3], first, k1);
        stream_fill_lanes(dest, fills.background, first - k0);
        fill_line_piece(spaced, line, line_runs, first, last, fills, scratch, at);
        stream_out_lanes(dest + (first - k0), spaced, last - first);
        stream_fill_lanes(dest + (last - k0), fills.background, k1 - last);
        return;
    }
    fill_line_piece(plan.buffered ? spaced : dest, line, line_runs, k0, k1, fills, scratch, at);
    if (plan.streamed) {
        stream_out_lanes(dest, spaced, k1 - k0);
        return;
    }
    if (plan.along_step != 1) {
        for (int32_t k = 0; k < k1 - k0; ++k) {
            dest[k * plan.along_step] = spaced[k];
        }
    }
}

}  // namespace

void walk_bands(const turn_plan& plan, image_view out)
{
    band_buffers buffers(plan);
    const int32_t along = plan.along;
    for (int32_t L0 = 0; L0 < plan.lines; L0 = plan.band_end(L0)) {
        const int32_t L1 = plan.band_end(L0);
        for (int32_t L = L0; L < L1; ++L) {
            split_line(plan.line(L), along, plan.fills.in.width, plan.fills.in.height, buffers.runs_of(L - L0));
        }
        for (int32_t k0 = 0; k0 < along; k0 = block_end(k0, along, plan.piece_length)) {
            const int32_t k1 = block_end(k0, along, plan.piece_length);
            for (int32_t L = L0; L < L1; ++L) {
                make_line_piece(plan, buffers, out, L0, L1, L, k0, k1);
            }
            if (plan.transposing) {
                write_tile(buffers.tile.data(), buffers.tile_step, L1 - L0, k1 - k0,
                    out.data + static_cast<std::ptrdiff_t>(k0) * plan.along_step
                        + static_cast<std::ptrdiff_t>(L0) * plan.line_step,
                    plan.along_step, plan.streamed, buffers.spaced.data());
            }
        }
    }
    if (plan.streamed) {
        finish_streaming_lanes();
    }
}
