// The row pass of the lane pass: groups of kLanes rows read into blocks of
// interleaved lines (contiguous rows, column-major stripes, or any view),
// filtered, and stored as the row pass result.
// A part of prefilter_lanes.cpp, built once per target with it: include it
// after <hwy/highway.h> (the guard below lets foreach_target.h take it in
// again for each target).

#if defined(WARP_PREFILTER_ROWS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef WARP_PREFILTER_ROWS_INL_H_
#undef WARP_PREFILTER_ROWS_INL_H_
#else
#define WARP_PREFILTER_ROWS_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "common/image_view.h"
#include "projective/boundary_prefilter.h"
#include "projective/prefilter_recursion-inl.h"
#include "projective/prefilter_row_results-inl.h"
#include "projective/prefilter_tuning.h"

HWY_BEFORE_NAMESPACE();
namespace warp_prefilter {
namespace HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR
// ---- Row pass input: kLanes lines along x into the block, sample x of
// lane l at block[x * kLanes + l]. Each reader walks its layout's runs.

// Rows contiguous (x_step 1): the kLanes rows are read side by side, each a
// sequential run, and turned into interleaved samples by N x N squares (N
// the doubles of a vector, see transpose_square). Each N rows give kLanes
// samples (a cache line of each row) before the next N rows are read: with
// a power-of-two row step all kLanes rows fall in one cache set, more than
// it has ways, so a line read a square at a time across all rows would be
// evicted before its next visit. The samples past the last whole line go two
// by two (a 2 x 2 turn of each pair of rows), then one at a time.
HWY_INLINE void load_rows(const float* rows, std::ptrdiff_t row_step, int32_t width, double* block)
{
    const D2 d2;
    const F2 f2;
    const D d;
    const hn::Rebind<float, D> df;
    constexpr size_t N = hn::MaxLanes(D());
    int32_t x = 0;
    for (; width - x >= kLanes; x += kLanes) {
        for (int32_t l = 0; l < kLanes; l += static_cast<int32_t>(N)) {
            for (int32_t i = x; i < x + kLanes; i += static_cast<int32_t>(N)) {
                hn::Vec<D> v[N];
                for (size_t r = 0; r < N; ++r) {
                    v[r] = hn::PromoteTo(d, hn::LoadU(df, rows + (l + static_cast<int32_t>(r)) * row_step + i));
                }
                transpose_square(d, v);
                for (size_t k = 0; k < N; ++k) {
                    hn::Store(v[k], d, block + (static_cast<size_t>(i) + k) * kLanes + static_cast<size_t>(l));
                }
            }
        }
    }
    for (; width - x >= 2; x += 2) {
        double* to = block + static_cast<size_t>(x) * kLanes;
        for (int32_t l = 0; l < kLanes; l += 2) {
            const auto a = hn::PromoteTo(d2, hn::LoadU(f2, rows + l * row_step + x));
            const auto b = hn::PromoteTo(d2, hn::LoadU(f2, rows + (l + 1) * row_step + x));
            hn::Store(hn::InterleaveLower(d2, a, b), d2, to + l);
            hn::Store(hn::InterleaveUpper(d2, a, b), d2, to + kLanes + l);
        }
    }
    for (; x < width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            block[static_cast<size_t>(x) * kLanes + l] = static_cast<double>(rows[l * row_step + x]);
        }
    }
}

HWY_INLINE void load_any_lines(const_image_view input, int32_t y0, double* block)
{
    for (int32_t x = 0; x < input.width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            block[static_cast<size_t>(x) * kLanes + l] = static_cast<double>(input.at(x, y0 + l));
        }
    }
}

// The rows of the next group while this one is filtered: one cache line
// per causal step, each of the kLanes rows in turn, which covers the next
// rows whole (a line holds kLanes floats) by the end of the walk. The reads
// of load_rows then come from the cache rather than stall on memory while no
// arithmetic runs.
HWY_INLINE auto next_rows_ahead(const float* next, std::ptrdiff_t row_step, int32_t groups)
{
    return [next, row_step, groups](int32_t i) {
        for (int32_t g = 0; g < groups; ++g) {
            hwy::Prefetch(next + (g * kLanes + i % kLanes) * row_step + (i - i % kLanes));
        }
    };
}

// Groups of kLanes rows are filtered B at a time (kRowGroupsAtOnce, see
// prefilter_tuning.h), their recursions side by side (see filter_lanes),
// from blocks of width * kLanes doubles one after another in `block`. Each
// step of a recursion waits for the one before, so one group's two chains
// leave most of the arithmetic units idle.

template <size_t B>
HWY_INLINE void group_blocks(double* block, int32_t width, double* (&blocks)[B])
{
    for (size_t b = 0; b < B; ++b) blocks[b] = block + b * static_cast<size_t>(width) * kLanes;
}

// B groups of contiguous rows from row y: read into their blocks, filtered
// with the rows of the next groups fetched ahead, and stored.
template <size_t B>
HWY_INLINE void filter_row_groups(const_image_view input, const row_results& results, double* block,
    int32_t y, const line_filter& filter)
{
    const int32_t width = input.width;
    double* blocks[B];
    group_blocks(block, width, blocks);
    for (size_t b = 0; b < B; ++b) {
        load_rows(&input.at(0, y + static_cast<int32_t>(b) * kLanes), input.y_step, width, blocks[b]);
    }
    const int32_t next = y + static_cast<int32_t>(B) * kLanes;
    const int32_t next_groups = (input.height - next) / kLanes;
    if (next_groups > 0) {
        filter_lanes(blocks, width, filter, kSamplesInBlock, sink_into(blocks),
            next_rows_ahead(&input.at(0, next), input.y_step,
                next_groups < static_cast<int32_t>(B) ? next_groups : static_cast<int32_t>(B)));
    } else {
        filter_lanes(blocks, width, filter, kSamplesInBlock, sink_into(blocks), kNothingAhead);
    }
    for (size_t b = 0; b < B; ++b) store_rows(blocks[b], results, y + static_cast<int32_t>(b) * kLanes);
}

// ---- Row pass of a column-major page (y_step 1). Sample x of a group of
// kLanes rows is one run of kLanes floats, already interleaved, but the runs
// of neighbouring x lie a column apart: with a power-of-two column step all
// of them fall in a few cache sets (every one of them in the same L1 set),
// so runs read a cache line or two at a time as the filter needs them are
// evicted before they are used, and each group fetches its lines afresh.
// So the rows go in stripes of kStripeRows rows (four cache lines per column
// run). A stripe is gathered first, column by column, each column's whole
// run in one go with the runs of the next few columns fetched ahead, into a
// staging buffer with a slot of width runs for each group:
//
//   stage: [ group 0: run x = 0 (kLanes floats), x = 1, ..., x = width - 1 ]
//          [ group 1: ... ] ... [ group kStripeRows / kLanes - 1: ... ]
//
// Each group is then filtered from its slot, read in order. A column-major
// output gets the held values of the stripe the same way back: a filtered
// group leaves them in its own slot (free once the first pole has read it)
// as the runs of output columns 0 .. 2 * held - 1 (see row_results), and the
// stripe goes out column by column, kStripeRows floats to each. Every row of
// a stripe is read before any is written, so the output may be the input.
// The next kColumnsAhead columns are fetched ahead of the gathering and of
// the held runs going out (both in prefilter_tuning.h).

HWY_INLINE void gather_stripe(const float* lines, std::ptrdiff_t x_step, int32_t width, int32_t groups,
    float* stage)
{
    const size_t slot = static_cast<size_t>(width) * kLanes;
    for (int32_t x = 0; x < width; ++x) {
        const float* from = lines + x * x_step;
        if (width - x > kColumnsAhead) {
            const float* ahead = from + kColumnsAhead * x_step;
            for (int32_t g = 0; g < groups; ++g) hwy::Prefetch(ahead + g * kLanes);
            hwy::Prefetch(ahead + groups * kLanes - 1);
        }
        float* to = stage + static_cast<size_t>(x) * kLanes;
        for (int32_t g = 0; g < groups; ++g) {
            std::memcpy(to + g * slot, from + g * kLanes, kLanes * sizeof(float));
        }
    }
}

// Sample x of a group from its slot into the block, widened.
HWY_INLINE void widen_lanes(const float* from, double* to)
{
    const D d;
    const hn::Rebind<float, D> df;
    constexpr size_t N = hn::MaxLanes(D());
    for (size_t l = 0; l < kLanes; l += N) {
        hn::Store(hn::PromoteTo(d, hn::LoadU(df, from + l)), d, to + l);
    }
}

// The held values of tile x0 .. x0 + kLanes - 1 of a filtered group into
// its slot: block row x is R(x, y0 .. y0 + kLanes - 1), whose first halves
// make the run of output column 2x and its second halves that of 2x + 1.
HWY_INLINE void hold_split_tile(const double* block, int32_t x0, float* slot)
{
    for (int32_t x = x0; x < x0 + kLanes; ++x) {
        float* firsts = slot + static_cast<size_t>(2 * x) * kLanes;
        split_halves(block + static_cast<size_t>(x) * kLanes, firsts, firsts + kLanes);
    }
}

// The held runs of a stripe from its slots to output columns 0 .. columns -
// 1, rows y0 .. y0 + groups * kLanes - 1, a column at a time.
HWY_INLINE void put_stripe_split(const float* stage, int32_t width, int32_t groups, int32_t columns,
    image_view out, int32_t y0)
{
    const size_t slot = static_cast<size_t>(width) * kLanes;
    for (int32_t c = 0; c < columns; ++c) {
        float* to = &out.at(c, y0);
        if (columns - c > kColumnsAhead) {
            const float* ahead = to + kColumnsAhead * out.x_step;
            for (int32_t g = 0; g < groups; ++g) hwy::Prefetch(ahead + g * kLanes);
            hwy::Prefetch(ahead + groups * kLanes - 1);
        }
        const float* from = stage + static_cast<size_t>(c) * kLanes;
        for (int32_t g = 0; g < groups; ++g) {
            std::memcpy(to + g * kLanes, from + g * slot, kLanes * sizeof(float));
        }
    }
}

// Whether the row pass reads a column-major page through the staging
// buffer. A page of fewer than kStripeRows rows is read in place instead:
// its stripe would be the whole page again (4 bytes per pixel), and the
// kLanes rows of a group are then a run of each column's few floats.
inline bool staged_rows(const_image_view input)
{
    return input.width >= 2 && input.height >= kStripeRows && input.x_step != 1 && input.y_step == 1;
}

// The floats of the staging buffer for a column-major page of this size
// (0 for any other input).
inline size_t stage_floats(const_image_view input)
{
    if (!staged_rows(input)) {
        return 0;
    }
    return static_cast<size_t>(kStripeRows) * static_cast<size_t>(input.width);
}

// Groups g .. g + B - 1 of a gathered stripe from row y0, filtered from
// their slots together (see kRowGroupsAtOnce) and stored; with `split`, the
// held values go back into the slots for put_stripe_split.
template <size_t B>
HWY_INLINE void filter_staged_groups(const row_results& results, double* block, float* stage, int32_t y0,
    int32_t g, bool split, const line_filter& filter)
{
    const int32_t width = results.width;
    const size_t slot = static_cast<size_t>(width) * kLanes;
    double* blocks[B];
    group_blocks(block, width, blocks);
    float* froms[B];
    for (size_t b = 0; b < B; ++b) froms[b] = stage + (static_cast<size_t>(g) + b) * slot;
    const auto source = [&blocks, &froms](int32_t x) {
        for (size_t b = 0; b < B; ++b) {
            widen_lanes(froms[b] + static_cast<size_t>(x) * kLanes, blocks[b] + static_cast<size_t>(x) * kLanes);
        }
    };
    filter_lanes(blocks, width, filter, source, sink_into(blocks), kNothingAhead);
    for (size_t b = 0; b < B; ++b) {
        const int32_t y = y0 + (g + static_cast<int32_t>(b)) * kLanes;
        if (split) {
            int32_t x0 = 0;
            for (; x0 < results.held; x0 += kLanes) hold_split_tile(blocks[b], x0, froms[b]);
            for (; width - x0 >= kLanes; x0 += kLanes) store_row_tile(blocks[b], results, y, x0);
            store_row_tail(blocks[b], results, y);
        } else {
            store_rows(blocks[b], results, y);
        }
    }
}

// The whole groups of a column-major page, stripe by stripe; returns the
// first row left over (fewer than kLanes remain).
HWY_INLINE int32_t filter_column_major_rows(const_image_view input, const row_results& results,
    double* block, float* stage, const line_filter& filter)
{
    const int32_t width = input.width;
    const int32_t height = input.height;
    const image_view out = results.output;
    const bool split = out.y_step == 1 && out.x_step != 1 && results.held > 0;
    int32_t y0 = 0;
    while (height - y0 >= kLanes) {
        const int32_t left = (height - y0) / kLanes;
        const int32_t groups = left < kStripeRows / kLanes ? left : kStripeRows / kLanes;
        gather_stripe(&input.at(0, y0), input.x_step, width, groups, stage);
        for (int32_t g = 0; g < groups;) {
            if (groups - g >= kRowGroupsAtOnce) {
                filter_staged_groups<kRowGroupsAtOnce>(results, block, stage, y0, g, split, filter);
                g += kRowGroupsAtOnce;
            } else {
                filter_staged_groups<1>(results, block, stage, y0, g, split, filter);
                ++g;
            }
        }
        if (split) {
            put_stripe_split(stage, width, groups, 2 * results.held, out, y0);
        }
        y0 += groups * kLanes;
    }
    return y0;
}

// ---- Images of kLanes to 2 * kLanes - 1 rows. Their one group of rows
// fills a block of kLanes whole rows, as large as half the image or more, so
// the row pass result waits in panels alone (none held in the output: see
// PrefilterImage) and the group is filtered in the panels' own memory: its
// block becomes their first kLanes rows, and the rows past it are filtered
// where they wait, all together, with no block besides (under fill and
// mirror, whose mirror starts prefilter_lines_at takes; PrefilterImage
// sends the other modes down filter_rows).
inline bool rows_in_panels(int32_t width, int32_t height)
{
    return width >= 2 && height >= kLanes && height < 2 * kLanes;
}

// Rows y0 .. y0 + count - 1 of the row pass result in the panels, as lines
// for prefilter_lines_at: R(x, y0 + l) is element x % kLanes of row y0 + l
// of panel x0 = x - x % kLanes (held 0, so panel x0 starts at x0 * height);
// the last panel, past the whole ones, has rows of its own width. The rows'
// samples x of a panel lie side by side, kLanes apart.
struct panel_row_lines {
    double* first;           // R(0, y0)
    std::size_t panel_step;  // doubles from one whole panel to the next
    int32_t tail_x0;         // the first column past the whole panels
    double* tail;            // R(tail_x0, y0)
    std::size_t tail_width;
    HWY_INLINE double& at(int32_t l, int32_t x) const
    {
        if (x >= tail_x0) {
            return tail[static_cast<std::size_t>(l) * tail_width + static_cast<std::size_t>(x - tail_x0)];
        }
        const std::size_t u = static_cast<std::size_t>(x);
        return first[u / kLanes * panel_step + static_cast<std::size_t>(l) * kLanes + u % kLanes];
    }
    HWY_INLINE double get(int32_t l, int32_t x) const { return at(l, x); }
    HWY_INLINE void set(int32_t l, int32_t x, double value) const { at(l, x) = value; }
};

HWY_INLINE panel_row_lines panel_row_lines_from(const row_results& r, int32_t y0)
{
    const int32_t tail_x0 = r.width - r.width % kLanes;
    return panel_row_lines{r.panels + static_cast<std::size_t>(r.first_row + y0) * kLanes,
        static_cast<std::size_t>(r.panel_rows) * kLanes, tail_x0,
        tail_x0 < r.width ? panel_at(r, tail_x0, y0) : nullptr, static_cast<std::size_t>(r.width - tail_x0)};
}

// The filtered block of rows 0 .. kLanes - 1, lying at the start of the
// panels, into their first kLanes rows. Tile x0 of the block lies at
// x0 * kLanes and its rows go to x0 * height, no lower: the columns past the
// last whole tile go first, from a copy, then the tiles from the last one
// down, each read whole by store_row_tile before its rows go out, so that no
// tile is written over before it is read.
HWY_INLINE void store_rows_over_block(const double* block, const row_results& results)
{
    const int32_t width = results.width;
    const int32_t tail_x0 = width - width % kLanes;
    HWY_ALIGN double tail[(kLanes - 1) * kLanes];
    const size_t tail_size = static_cast<size_t>(width - tail_x0) * kLanes;
    std::memcpy(tail, block + static_cast<size_t>(tail_x0) * kLanes, tail_size * sizeof(double));
    for (int32_t x = tail_x0; x < width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            put_row_result(results, x, l, tail[static_cast<size_t>(x - tail_x0) * kLanes + l]);
        }
    }
    for (int32_t x0 = tail_x0 - kLanes; x0 >= 0; x0 -= kLanes) {
        store_row_tile(block, results, 0, x0);
    }
}

HWY_INLINE void filter_rows_in_panels(const_image_view input, const row_results& results,
    const line_filter& filter)
{
    const int32_t width = input.width;
    double* const block = results.panels;
    double* const blocks[1] = {block};
    if (input.x_step == 1) {
        load_rows(&input.at(0, 0), input.y_step, width, block);
    } else {
        load_any_lines(input, 0, block);
    }
    filter_lanes(block, width, filter, kSamplesInBlock, sink_into(blocks));
    store_rows_over_block(block, results);
    // The rows past the group, filtered together where they wait.
    const int32_t rest = input.height - kLanes;
    if (rest == 0) {
        return;
    }
    const panel_row_lines lines = panel_row_lines_from(results, kLanes);
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t l = 0; l < rest; ++l) lines.set(l, x, static_cast<double>(input.at(x, kLanes + l)));
    }
    prefilter_few_lines_at(lines, rest, width, filter.poles, filter.pole_count);
}

// Row pass. Groups of kLanes rows are filtered together as interleaved lines;
// leftover rows go through prefilter_line one by one (images of
// rows_in_panels go through filter_rows_in_panels instead). Contiguous rows are
// read as 16 sequential streams; a column-major page in stripes of whole
// column runs (see kStripeRows), through `stage` (stage_floats floats);
// any other view element by element. in_place: the output shares no memory
// with the input, and an image of one row is filtered where its result
// waits (single_row_line) instead of in the block.
HWY_INLINE void filter_rows(const_image_view input, const row_results& results, double* block,
    float* stage, const line_filter& filter, bool in_place)
{
    const int32_t width = input.width;
    const int32_t height = input.height;
    if (in_place && height == 1) {
        const single_row_line line = single_row_result(results);
        for (int32_t x = 0; x < width; ++x) {
            line.set(x, static_cast<double>(input.at(x, 0)));
        }
        prefilter_line_moded_at(line, width, filter.poles, filter.pole_count, filter.mode);
        return;
    }
    int32_t y = 0;
    if (staged_rows(input)) {
        y = filter_column_major_rows(input, results, block, stage, filter);
    } else if (width >= 2) {
        while (height - y >= kLanes) {
            if (input.x_step == 1 && height - y >= kRowGroupsAtOnce * kLanes) {
                filter_row_groups<kRowGroupsAtOnce>(input, results, block, y, filter);
                y += kRowGroupsAtOnce * kLanes;
            } else if (input.x_step == 1) {
                filter_row_groups<1>(input, results, block, y, filter);
                y += kLanes;
            } else {
                double* const blocks[1] = {block};
                load_any_lines(input, y, block);
                filter_lanes(block, width, filter, kSamplesInBlock, sink_into(blocks));
                store_rows(block, results, y);
                y += kLanes;
            }
        }
    }
    for (; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            block[x] = static_cast<double>(input.at(x, y));
        }
        prefilter_line_bounded(block, width, filter.poles, filter.pole_count, filter.mode, nullptr);
        for (int32_t x = 0; x < width; ++x) {
            put_row_result(results, x, y, block[x]);
        }
    }
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace warp_prefilter
HWY_AFTER_NAMESPACE();

#endif  // WARP_PREFILTER_ROWS_INL_H_ toggle
