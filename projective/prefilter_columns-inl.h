// The column pass of the lane pass: panels of kLanes columns of the row
// pass result filtered as interleaved lines, several side by side, and their
// coefficients rounded into the output.
// A part of prefilter_lanes.cpp, built once per target with it: include it
// after <hwy/highway.h> (the guard below lets foreach_target.h take it in
// again for each target).

#if defined(WARP_PREFILTER_COLUMNS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef WARP_PREFILTER_COLUMNS_INL_H_
#undef WARP_PREFILTER_COLUMNS_INL_H_
#else
#define WARP_PREFILTER_COLUMNS_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "common/cache_line.h"
#include "common/image_view.h"
#include "projective/boundary_prefilter.h"
#include "projective/prefilter_recursion-inl.h"
#include "projective/prefilter_row_results-inl.h"
#include "projective/prefilter_tuning.h"

HWY_BEFORE_NAMESPACE();
namespace warp_prefilter {
namespace HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR

// ---- Column pass input of a held panel: R(x0 + l, y) to block[y * kLanes
// + l].

// Rows contiguous: row y's kLanes doubles are one run. The runs lie a row
// apart, each in a page of its own, where no hardware prefetcher follows, so
// the two lines of the run kRowsAhead rows on (see prefilter_tuning.h) are
// fetched beforehand: more rows in flight than the reads alone would keep.
HWY_INLINE void copy_held_row(const row_results& r, int32_t x0, int32_t y, double* block)
{
    if (r.height - y > kRowsAhead) {
        const float* ahead = &r.output.at(held_pixel(r, x0, y + kRowsAhead), y + kRowsAhead);
        hwy::Prefetch(ahead);
        hwy::Prefetch(ahead + 2 * kLanes - 1);
    }
    std::memcpy(block + static_cast<size_t>(y) * kLanes, &r.output.at(held_pixel(r, x0, y), y),
        kLanes * sizeof(double));
}

// Column-major page: the halves of R(x, y) come from columns 2x and 2x + 1,
// four rows at a time, joined and transposed two columns by two. Sixteen
// rows are taken per column pair so that each column run read is a whole
// cache line, used up before the next 16 columns are touched.
HWY_INLINE void join_split_4(image_view out, int32_t x, int32_t y, double* to)
{
    const D2 d2;
    const F4 f4;
    const auto f0 = hn::LoadU(f4, &out.at(2 * x, y));
    const auto s0 = hn::LoadU(f4, &out.at(2 * x + 1, y));
    const auto f1 = hn::LoadU(f4, &out.at(2 * x + 2, y));
    const auto s1 = hn::LoadU(f4, &out.at(2 * x + 3, y));
    // R(x, y), R(x, y + 1) in low[0] and R(x, y + 2), R(x, y + 3) in
    // high[0]; the same for x + 1 in low[1] and high[1].
    hn::Vec<D2> low[2] = {hn::BitCast(d2, hn::InterleaveLower(f4, f0, s0)),
        hn::BitCast(d2, hn::InterleaveLower(f4, f1, s1))};
    hn::Vec<D2> high[2] = {hn::BitCast(d2, hn::InterleaveUpper(f4, f0, s0)),
        hn::BitCast(d2, hn::InterleaveUpper(f4, f1, s1))};
    transpose_square(d2, low);
    transpose_square(d2, high);
    hn::Store(low[0], d2, to);
    hn::Store(low[1], d2, to + kLanes);
    hn::Store(high[0], d2, to + 2 * kLanes);
    hn::Store(high[1], d2, to + 3 * kLanes);
}

HWY_INLINE void load_held_split(const row_results& r, int32_t x0, double* block)
{
    int32_t y = 0;
    for (; r.height - y >= 16; y += 16) {
        for (int32_t l = 0; l < kLanes; l += 2) {
            for (int32_t k = 0; k < 16; k += 4) {
                join_split_4(r.output, x0 + l, y + k, block + static_cast<size_t>(y + k) * kLanes + l);
            }
        }
    }
    for (; r.height - y >= 4; y += 4) {
        for (int32_t l = 0; l < kLanes; l += 2) {
            join_split_4(r.output, x0 + l, y, block + static_cast<size_t>(y) * kLanes + l);
        }
    }
    for (; y < r.height; ++y) {
        for (int32_t l = 0; l < kLanes; ++l) {
            block[static_cast<size_t>(y) * kLanes + l] = row_result(r, x0 + l, y);
        }
    }
}

// ---- Column pass output into a column-major page: rows y .. end - 1 of a
// filtered panel go to columns x0 .. x0 + kLanes - 1 by transposes of
// floats, so each column receives runs of consecutive rows rather than one
// float per row and column. The rounding is static_cast<float>'s.
HWY_INLINE hn::Vec<F4> four_floats(const double* from)
{
    const D2 d2;
    const F4 f4;
    return hn::Combine(f4, round_to_floats(d2, hn::Load(d2, from + 2)),
        round_to_floats(d2, hn::Load(d2, from)));
}

// A whole tile of kLanes rows from row y: squares of F x F floats (F those
// of two vectors of doubles, up to kLanes) turned in registers, so that each
// column receives F rows in one store. Streamed where F is kLanes (each
// store a whole cache line; the caller has the tile's columns start on
// line boundaries).
HWY_INLINE void store_column_tile(const double* panel, image_view out, int32_t x0, int32_t y, bool stream)
{
    const D d;
    const hn::Rebind<float, D> df;
    const hn::Twice<decltype(df)> df2;
    constexpr size_t N = hn::MaxLanes(D());
    constexpr size_t F = 2 * N;
    static_assert(kLanes % F == 0, "a tile is whole squares");
    for (size_t r0 = 0; r0 < kLanes; r0 += F) {
        for (size_t c0 = 0; c0 < kLanes; c0 += F) {
            hn::Vec<decltype(df2)> v[F];
            for (size_t r = 0; r < F; ++r) {
                const double* from = panel + (static_cast<size_t>(y) + r0 + r) * kLanes + c0;
                v[r] = hn::Combine(df2, round_to_floats(d, hn::Load(d, from + N)),
                    round_to_floats(d, hn::Load(d, from)));
            }
            transpose_square(df2, v);
            for (size_t c = 0; c < F; ++c) {
                float* to = &out.at(x0 + static_cast<int32_t>(c0 + c), y + static_cast<int32_t>(r0));
                if (F == kLanes && stream) {
                    hn::Stream(v[c], df2, to);
                } else {
                    hn::StoreU(v[c], df2, to);
                }
            }
        }
    }
}

HWY_INLINE void store_panel_columns(const double* panel, image_view out, int32_t x0, int32_t y,
    int32_t end, bool stream)
{
    if (end - y == kLanes) {
        store_column_tile(panel, out, x0, y, stream);
        return;
    }
    const F4 f4;
    for (int32_t l = 0; l < kLanes; l += 4) {
        int32_t row = y;
        for (; end - row >= 4; row += 4) {
            const double* from = panel + static_cast<size_t>(row) * kLanes + l;
            hn::Vec<F4> v[4];
            for (size_t r = 0; r < 4; ++r) v[r] = four_floats(from + r * kLanes);
            transpose_square(f4, v);
            for (int32_t c = 0; c < 4; ++c) hn::StoreU(v[c], f4, &out.at(x0 + l + c, row));
        }
        for (; row < end; ++row) {
            for (int32_t k = 0; k < 4; ++k) {
                out.at(x0 + l + k, row) = static_cast<float>(panel[static_cast<size_t>(row) * kLanes + l + k]);
            }
        }
    }
}

// The rows of the panel of columns x0 .. x0 + kLanes - 1 of an output that
// is not row-contiguous (those go through filter_row_panels) ready to
// filter: a panel of its own is filtered where it is; a held one is copied
// out to `to` first (height * kLanes doubles).
HWY_INLINE double* column_panel(const row_results& results, int32_t x0, double* to)
{
    const image_view out = results.output;
    if (x0 >= results.held) {
        return panel_at(results, x0, 0);
    }
    if (out.y_step == 1) {
        load_held_split(results, x0, to);
    } else {
        for (int32_t y = 0; y < results.height; ++y) {
            for (int32_t l = 0; l < kLanes; ++l) {
                to[static_cast<size_t>(y) * kLanes + l] = row_result(results, x0 + l, y);
            }
        }
    }
    return to;
}

// Panels of a row-contiguous or column-major output are filtered up to four
// at a time, their chains side by side (see filter_lanes), as many as fit
// in kPanelGroupBytes: a panel's recursions walk it twice more once its
// start sum has read it, and one panel's two chains leave the arithmetic
// waiting on each step, so more of them at once cost little more than one.
// Panels held in the output are copied into the block as they are read, at
// most kHeldPanelsAtOnce of them at a time (both in prefilter_tuning.h).

// Whether the panels of this output go several at a time: those of a
// row-contiguous or column-major one.
HWY_INLINE bool panels_grouped(image_view out)
{
    return out.x_step == 1 || out.y_step == 1;
}

HWY_INLINE size_t panel_bytes(int32_t height)
{
    return static_cast<size_t>(height) * kLanes * sizeof(double);
}

HWY_INLINE int32_t held_panels_at_once(int32_t height)
{
    return kHeldPanelsAtOnce * panel_bytes(height) <= kPanelGroupBytes ? kHeldPanelsAtOnce : 1;
}

// body(std::integral_constant<size_t, count>()) for a count of 4, 2 or 1.
template <class Body>
HWY_INLINE void with_panel_count(int32_t count, const Body& body)
{
    if (count == 4) {
        body(std::integral_constant<size_t, 4>());
    } else if (count == 2) {
        body(std::integral_constant<size_t, 2>());
    } else {
        body(std::integral_constant<size_t, 1>());
    }
}

// How many panels from column x0 go together: 4, 2 or 1.
HWY_INLINE int32_t panels_at_once(const row_results& r, int32_t x0)
{
    if (!panels_grouped(r.output)) {
        return 1;
    }
    const int32_t whole = (r.width - x0) / kLanes;
    const int32_t held = r.held > x0 ? (r.held - x0) / kLanes : 0;
    for (int32_t count : {4, 2}) {
        const int32_t held_among = held < count ? held : count;
        if (whole >= count && static_cast<size_t>(count) * panel_bytes(r.height) <= kPanelGroupBytes
            && held_among <= held_panels_at_once(r.height)) {
            return count;
        }
    }
    return 1;
}

// Filters the B panels of columns x0 .. x0 + B * kLanes - 1 of a
// row-contiguous output into sink. A panel held in the output is not copied
// out before its walks: the first pole's start sum reads its rows as it
// reaches them (see filter_lanes), into its own part of `block` (height *
// kLanes doubles each), so that the reads overlap the sum's arithmetic. The
// others are filtered where they are.
template <size_t B, class Sink>
HWY_INLINE void filter_row_panels(const row_results& results, int32_t x0, double* block,
    const line_filter& filter, const Sink& sink)
{
    const size_t panel_size = static_cast<size_t>(results.height) * kLanes;
    double* blocks[B];
    bool held[B];
    for (size_t b = 0; b < B; ++b) {
        const int32_t x = x0 + static_cast<int32_t>(b) * kLanes;
        held[b] = x < results.held;
        blocks[b] = held[b] ? block + b * panel_size : panel_at(results, x, 0);
    }
    const auto source = [&](int32_t y) {
        for (size_t b = 0; b < B; ++b) {
            if (held[b]) copy_held_row(results, x0 + static_cast<int32_t>(b) * kLanes, y, blocks[b]);
        }
    };
    filter_lanes(blocks, results.height, filter, source, sink, kNothingAhead);
}

// Sinks of a row-contiguous output: the final sample y of `Vectors` vectors
// of lanes (one or two panels) to row y from column x0 on, rounded to
// floats. Streamed, the floats of two vectors of doubles make one full
// vector, which a streaming store needs aligned.
template <size_t Vectors>
HWY_INLINE auto streamed_row_sink(image_view out, int32_t x0)
{
    return [out, x0](int32_t y, const hn::Vec<D>* c) {
        const D d;
        const hn::Rebind<float, D> df;
        const hn::Twice<decltype(df)> df2;
        constexpr size_t N = hn::MaxLanes(D());
        float* row = &out.at(x0, y);
        for (size_t j = 0; j < Vectors; j += 2) {
            const auto low = round_to_floats(d, c[j]);
            const auto high = round_to_floats(d, c[j + 1]);
            hn::Stream(hn::Combine(df2, high, low), df2, row + j * N);
        }
    };
}

template <size_t Vectors>
HWY_INLINE auto stored_row_sink(image_view out, int32_t x0)
{
    return [out, x0](int32_t y, const hn::Vec<D>* c) {
        const D d;
        const hn::Rebind<float, D> df;
        constexpr size_t N = hn::MaxLanes(D());
        float* row = &out.at(x0, y);
        for (size_t j = 0; j < Vectors; ++j) hn::StoreU(round_to_floats(d, c[j]), df, row + j * N);
    };
}

// B panels of a row-contiguous output from column x0, streamed or stored.
template <size_t B>
HWY_INLINE void filter_row_panels_out(const row_results& results, int32_t x0, double* block,
    const line_filter& filter, bool stream_lines)
{
    constexpr size_t G = kLanes / hn::MaxLanes(D());
    if (stream_lines) {
        filter_row_panels<B>(results, x0, block, filter, streamed_row_sink<B * G>(results.output, x0));
    } else {
        filter_row_panels<B>(results, x0, block, filter, stored_row_sink<B * G>(results.output, x0));
    }
}

// Filters the B panels of columns x0 .. x0 + B * kLanes - 1 of a
// column-major output. The held ones are copied out to `block` first, all
// of them before any coefficient is written over their values. Final
// samples wait in their panels (arriving from the last row down) until a
// tile of kLanes rows can go out by columns. The tiles begin at the rows
// where the columns cross a cache line (column_phase), so that whole tiles
// write whole lines.
template <size_t B>
HWY_INLINE void filter_column_panels(const row_results& results, int32_t x0, double* block,
    int32_t column_phase, bool stream_columns, const line_filter& filter)
{
    const size_t panel_size = static_cast<size_t>(results.height) * kLanes;
    double* panels[B];
    for (size_t b = 0; b < B; ++b) {
        panels[b] = column_panel(results, x0 + static_cast<int32_t>(b) * kLanes, block + b * panel_size);
    }
    const image_view out = results.output;
    const int32_t height = results.height;
    const auto into = sink_into(panels);
    const auto sink = [&into, &panels, out, x0, height, column_phase, stream_columns](int32_t y, const hn::Vec<D>* c) {
        into(y, c);
        const bool tile_start = (y - column_phase) % kLanes == 0;
        if (tile_start || y == 0) {
            int32_t end = tile_start ? y + kLanes : column_phase;
            if (end > height) end = height;
            for (size_t b = 0; b < B; ++b) {
                store_panel_columns(panels[b], out, x0 + static_cast<int32_t>(b) * kLanes, y, end, stream_columns);
            }
        }
    };
    filter_lanes(panels, height, filter, kSamplesInBlock, sink, kNothingAhead);
}

// Column pass into the output, panels in increasing x0: full panels are
// filtered as kLanes interleaved lines (several at a time in a
// row-contiguous or column-major output, see panels_at_once; held panels of
// outputs that are not row-contiguous first copied out to the block),
// the last partial one column by column. A panel is one sequential run of
// its rows, so the walk down kLanes columns reads memory in order whatever
// the image's row step.
HWY_INLINE void filter_columns(const row_results& results, double* block,
    const line_filter& filter, bool in_place,
    int32_t x_begin = 0, int32_t x_end = -1)
{
    const D d;
    constexpr size_t N = hn::MaxLanes(D());
    constexpr size_t G = kLanes / N;
    static_assert(G % 2 == 0, "the lanes fill whole vectors of floats");
    using V = hn::Vec<D>;
    const image_view out = results.output;
    // Columns x_begin .. x_end - 1 (a multiple of kLanes from x_begin but
    // at the image's end; x_end -1: to the end), for the column pass in
    // tiles: the panels' grouping within them does not change a line's bits.
    const int32_t width = x_end < 0 ? results.width : x_end;
    const int32_t height = results.height;
    // Row y of a panel is one run of kLanes output floats in a row-contiguous
    // output: whole cache lines when the rows are aligned for it, then
    // written by streaming stores (see kStreamBytes), which spare the reads
    // of lines that plain stores would make first.
    const bool stream_lines = results.stream && out.x_step == 1 && out.y_step % kCacheLineFloats == 0
        && reinterpret_cast<std::uintptr_t>(out.data) % (kCacheLineFloats * sizeof(float)) == 0;
    // In a column-major page whose columns are whole cache lines apart, the
    // first row of each column that starts a line; tiles of kLanes rows from
    // there are whole lines, streamed in a large result.
    int32_t column_phase = 0;
    bool stream_columns = false;
    if (out.y_step == 1 && out.x_step % kCacheLineFloats == 0) {
        const std::uintptr_t line_offset = reinterpret_cast<std::uintptr_t>(out.data) / sizeof(float) % kCacheLineFloats;
        column_phase = static_cast<int32_t>((kCacheLineFloats - line_offset) % kCacheLineFloats);
        stream_columns = results.stream;
    }
    int32_t x0 = x_begin;
    if (height >= 2) {
        while (width - x0 >= kLanes) {
            if (panels_grouped(out)) {
                int32_t count = panels_at_once(results, x0);
                while (count > (width - x0) / kLanes) count /= 2;
                with_panel_count(count, [&](auto panels) {
                    constexpr size_t B = decltype(panels)::value;
                    if (out.x_step == 1) {
                        filter_row_panels_out<B>(results, x0, block, filter, stream_lines);
                    } else {
                        filter_column_panels<B>(results, x0, block, column_phase, stream_columns, filter);
                    }
                });
                x0 += count * kLanes;
                continue;
            }
            double* const panel = column_panel(results, x0, block);
            const auto sink = [d, out, x0](int32_t y, const V* c) {
                HWY_ALIGN double lanes[kLanes];
                for (size_t g = 0; g < G; ++g) hn::Store(c[g], d, lanes + g * N);
                for (int32_t l = 0; l < kLanes; ++l) out.at(x0 + l, y) = static_cast<float>(lanes[l]);
            };
            filter_lanes(panel, height, filter, kSamplesInBlock, sink);
            x0 += kLanes;
        }
    }
    // The leftover columns lie past the held ones (held <= x0 once the
    // panels are done), in the last panel; in place, each is filtered there.
    for (int32_t x = x0; x < width; ++x) {
        if (in_place && height >= 2) {
            const int32_t panel_x0 = x - x % kLanes;
            const panel_column_line line{panel_at(results, x, 0),
                static_cast<std::size_t>(width - panel_x0 < kLanes ? width - panel_x0 : kLanes)};
            prefilter_line_moded_at(line, height, filter.poles, filter.pole_count, filter.mode);
            for (int32_t y = 0; y < height; ++y) {
                out.at(x, y) = static_cast<float>(line.get(y));
            }
            continue;
        }
        for (int32_t y = 0; y < height; ++y) {
            block[y] = row_result(results, x, y);
        }
        prefilter_line_bounded(block, height, filter.poles, filter.pole_count, filter.mode, nullptr);
        for (int32_t y = 0; y < height; ++y) {
            out.at(x, y) = static_cast<float>(block[y]);
        }
    }
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace warp_prefilter
HWY_AFTER_NAMESPACE();

#endif  // WARP_PREFILTER_COLUMNS_INL_H_ toggle
