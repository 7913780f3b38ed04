// The walk of the general scan over its output: the plan (which lines, how
// long, how their positions are made) and the loops over spans, bands of
// lines, tiles and stretches of a line that carry it out.
// A part of general_scan.cpp, which includes its parts once per target
// that has double lanes, in the order they build on (see there); a part
// holds no include guard, as foreach_target.h takes it in again for each
// target.

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

#include "common/image_view.h"
#include "projective/general_scan.h"
#include "projective/general_scan_tuning.h"

HWY_BEFORE_NAMESPACE();
namespace warp_general_scan {
namespace HWY_NAMESPACE {

// A line of the output: pixel k of it at first[k * step].
struct output_line {
    float* first;
    std::ptrdiff_t step;
};

HWY_INLINE void store_values(const output_line& line, int32_t k, VF value, float* values)
{
    const DF df;
    const std::size_t N = hn::Lanes(df);
    if (line.step == 1) {
        hn::StoreU(value, df, line.first + k);
        return;
    }
    hn::Store(value, df, values);
    for (std::size_t l = 0; l < N; ++l) {
        line.first[(static_cast<std::ptrdiff_t>(k) + static_cast<std::ptrdiff_t>(l)) * line.step] = values[l];
    }
}

// The walk's plan: lines along the output's contiguous axis (line l is
// column l where the columns are contiguous, else row l), each made in
// whole vectors up to `whole`, its tail of fewer than the lanes pixel by
// pixel; and how the positions are made.
struct line_walk {
    image_view out;
    int32_t lines;
    int32_t length;
    int32_t whole;
    int32_t line_offset;   // the frame's indices of the view's lines
    int32_t along_offset;  // and of the pixels along them
    position_plan positions;

    output_line line(int32_t l) const
    {
        return positions.columns_inner ? output_line{&out.at(l, 0), out.y_step} : output_line{&out.at(0, l), out.x_step};
    }
};

HWY_INLINE line_walk plan_line_walk(const general_scan_job& job)
{
    const std::size_t N = hn::Lanes(DF());
    line_walk w;
    w.out = job.output;
    const bool columns_inner = w.out.y_step == 1 && w.out.x_step != 1;
    w.lines = columns_inner ? w.out.width : w.out.height;
    w.length = columns_inner ? w.out.height : w.out.width;
    w.whole = w.length - static_cast<int32_t>(w.length % static_cast<int32_t>(N));
    w.line_offset = columns_inner ? job.x_offset : job.y_offset;
    w.along_offset = columns_inner ? job.y_offset : job.x_offset;
    w.positions = plan_positions(*job.frame, columns_inner);
    return w;
}

// Sums and ends are formed from what is left, never past the sides, so they
// stay within int32_t for lines and sides up to its largest value.
HWY_INLINE int32_t step_end(int32_t from, int32_t step, int32_t limit)
{
    return limit - from > step ? from + step : limit;
}

// The input of the tile after the one of lines line0 .. line_end - 1 from
// pixel k0: the next along the lines, or the first of the next band of
// lines where this one ends the span.
HWY_INLINE tile_rectangle next_tile_input(const general_scan_job& job, const line_walk& w, const span_terms& span,
    int32_t line0, int32_t line_end, int32_t k0, int32_t reach)
{
    const bool band_ends = span.whole_end - k0 <= kTileLength;
    const int32_t next_line0 = band_ends ? line_end : line0;
    const int32_t next_k0 = band_ends ? span.begin : k0 + kTileLength;
    if (next_line0 >= w.lines) {
        return tile_rectangle{};
    }
    return tile_input(job, w.positions.columns_inner, next_line0, step_end(next_line0, kTileLines, w.lines),
        next_k0, step_end(next_k0, kTileLength, span.whole_end), reach);
}

// Pixels k0 .. k_end - 1 of line l: the positions of the stretch first,
// then its values. The position steps (divisions in double for projective
// frames) run back to back without waiting on the taps' loads, and the
// sampling loop, holding only loads and sums, keeps more of those loads in
// flight.
template <typename Chunk>
HWY_INLINE void walk_stretch(const projective_frame& f, const line_walk& w, const span_terms& span,
    const Chunk& chunk, int32_t l, int32_t k0, int32_t k_end)
{
    const DF df;
    const std::size_t N = hn::Lanes(df);
    const output_line line = w.line(l);
    const across_terms across = make_across_terms(f, w.positions, w.line_offset + l);
    HWY_ALIGN float xs[kTileLength];
    HWY_ALIGN float ys[kTileLength];
    stretch_positions(f, w.positions, span, across, k0, k_end, xs, ys);
    HWY_ALIGN float values[kMaxLanes];
    for (int32_t k = k0; k < k_end; k += static_cast<int32_t>(N)) {
        const VF xpos = hn::Load(df, xs + (k - k0));
        const VF ypos = hn::Load(df, ys + (k - k0));
        store_values(line, k, chunk(xpos, ypos, values), values);
    }
}

// One tile: lines line0 .. line_end - 1 from pixel k0, with the input of
// the next tile asked for a share per line; the last tile of each line
// ends it pixel by pixel.
template <typename Chunk>
HWY_INLINE void walk_tile(const general_scan_job& job, const line_walk& w, const span_terms& span,
    const Chunk& chunk, int32_t line0, int32_t line_end, int32_t k0)
{
    const int32_t k_end = step_end(k0, kTileLength, span.whole_end);
    const bool last = w.length - k0 <= kTileLength;
    const tile_rectangle next = next_tile_input(job, w, span, line0, line_end, k0, Chunk::kReach);
    for (int32_t l = line0; l < line_end; ++l) {
        if (next.first != nullptr) {
            prefetch_tile_input(next, l - line0, line_end - line0);
        }
        walk_stretch(*job.frame, w, span, chunk, l, k0, k_end);
        if (last) {
            general_scan_pixels(job, l, w.whole);
        }
    }
}

// The whole output, span by span along the lines (each with its tables),
// band by band of kTileLines lines, tile by tile along the band. Every span
// starts at a multiple of the lanes, so at or before whole; the last one
// holds the tail of fewer than the lanes that each line ends with, if any.
template <typename Chunk>
void walk_lines(const general_scan_job& job, const Chunk& the_chunk)
{
    // A copy local to the walk, which the output's stores cannot reach, so
    // that its tap offsets need not be read again after each store: 7.1 ms
    // for BM_general_scan_turned/1/0/0/2048/0 where reading them through the
    // caller's reference took 8.6.
    const Chunk chunk = the_chunk;
    const line_walk w = plan_line_walk(job);
    for (int32_t span0 = 0; span0 < w.length;) {
        const int32_t span_end = step_end(span0, kAlongSpan, w.length);
        const span_terms span = make_span_terms(*job.frame, w.positions, span0, span_end < w.whole ? span_end : w.whole,
            w.along_offset);
        for (int32_t line0 = 0; line0 < w.lines;) {
            const int32_t line_end = step_end(line0, kTileLines, w.lines);
            for (int32_t k0 = span0;;) {
                walk_tile(job, w, span, chunk, line0, line_end, k0);
                if (span_end - k0 <= kTileLength) {
                    break;
                }
                k0 += kTileLength;
            }
            line0 = line_end;
        }
        span0 = span_end;
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace warp_general_scan
HWY_AFTER_NAMESPACE();
