// The lane pass under replicate: the coefficients of an image continued by
// its edge samples, with `pad` more beyond each edge that follow the lines'
// tails (projective/boundary_prefilter.h), kLanes lines at a time.
// A part of prefilter_lanes.cpp, built once per target with it: include it
// after <hwy/highway.h> (the guard below lets foreach_target.h take it in
// again for each target).
//
// Each lane sees the operations prefilter_image_bounded_plain gives its line,
// in the same order (add, multiply and divide only), so its bits: the tails'
// terms are held lane by lane, as the lines' samples are.
//
// The row pass filters groups of kLanes rows into blocks as wide as the
// padded row (the samples at column pad on, the tails' values on either
// side), and turns each block's tiles into panels of kLanes padded columns:
//
//   panel p: [ R(16p .. 16p + 15, 0) ][ R(16p .. 16p + 15, 1) ] ...
//
// (16 = kLanes; R is the row pass result, x counted from the left pad's
// first column). A panel is then a ready group of interleaved columns: the
// column pass filters it where it lies, and its rows go out to the output
// rows as runs of kLanes floats, the column tails' values above and below.

#if defined(WARP_PREFILTER_REPLICATE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef WARP_PREFILTER_REPLICATE_INL_H_
#undef WARP_PREFILTER_REPLICATE_INL_H_
#else
#define WARP_PREFILTER_REPLICATE_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "common/cache_line.h"
#include "common/correctly_rounded_power.h"
#include "common/image_view.h"
#include "common/scratch_array.h"
#include "projective/prefilter_recursion-inl.h"
#include "projective/prefilter_row_results-inl.h"
#include "projective/prefilter_rows-inl.h"
#include "projective/prefilter_tuning.h"
#include "projective/spline_poles.h"

HWY_BEFORE_NAMESPACE();
namespace warp_prefilter {
namespace HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR

// The tails of kLanes lines at one end, an exponential_tail per lane: lane l
// of each term is line l's.
struct lane_tails {
    HWY_ALIGN double constant[kLanes];
    HWY_ALIGN double weight[kMaxPoles][kLanes];
};

// Both ends' tails of B blocks of lines.
template <size_t B>
struct block_tails {
    lane_tails left[B];   // c[-j]
    lane_tails right[B];  // c[n - 1 + j]
};

// Where vector j of lane_blocks<B> sits in the tails of its block.
template <size_t B>
HWY_INLINE size_t tail_lane(size_t j)
{
    return (j % lane_blocks<B>::kPerBlock) * lane_blocks<B>::kWidth;
}

// z_k^j for j = 0 .. pad, every pole, at k * (pad + 1) + j, correctly
// rounded: the tails' powers, taken once for the image.
inline std::vector<double> replicate_tail_powers(const double* poles, int32_t pole_count, int32_t pad)
{
    const size_t row = static_cast<size_t>(pad) + 1;
    std::vector<double> table(static_cast<size_t>(pole_count) * row);
    for (int32_t k = 0; k < pole_count; ++k) {
        for (int32_t j = 0; j <= pad; ++j) table[k * row + j] = correctly_rounded_power(poles[k], j);
    }
    return table;
}

// Vector j of the tail term `term` (-1: the constant) of one end.
template <size_t B>
HWY_INLINE double* tail_term(lane_tails (&end)[B], int32_t term, size_t j)
{
    lane_tails& t = end[j / lane_blocks<B>::kPerBlock];
    return (term < 0 ? t.constant : t.weight[term]) + tail_lane<B>(j);
}

// The sum over j >= 1 of z^j times the tail's coefficient j steps out, the
// tail holding the exponentials of the first `count` poles.
template <size_t B>
HWY_INLINE hn::Vec<D> lanes_tail_sum(lane_tails (&end)[B], size_t j, const double* poles, int32_t count, double z)
{
    const D d;
    hn::Vec<D> s = hn::Div(hn::Load(d, tail_term(end, -1, j)), hn::Set(d, 1.0 - z));
    for (int32_t k = 0; k < count; ++k) {
        s = hn::Add(s, hn::Mul(hn::Load(d, tail_term(end, k, j)), hn::Set(d, poles[k] / (1.0 - z * poles[k]))));
    }
    return hn::Mul(hn::Set(d, z), s);
}

// The tail of pole `count`'s output from its input's tail and the end
// coefficient (advance_tail, lane by lane).
template <size_t B>
HWY_INLINE void lanes_advance_tail(lane_tails (&end)[B], size_t j, const double* poles, int32_t count, double z,
    hn::Vec<D> end_coefficient)
{
    const D d;
    const hn::Vec<D> constant = hn::Mul(hn::Load(d, tail_term(end, -1, j)), hn::Set(d, -z / ((1.0 - z) * (1.0 - z))));
    hn::Store(constant, d, tail_term(end, -1, j));
    hn::Vec<D> rest = hn::Sub(end_coefficient, constant);
    for (int32_t k = 0; k < count; ++k) {
        const double u = poles[k];
        const hn::Vec<D> w = hn::Mul(hn::Load(d, tail_term(end, k, j)), hn::Set(d, (-z * u) / ((u - z) * (1.0 - z * u))));
        hn::Store(w, d, tail_term(end, k, j));
        rest = hn::Sub(rest, w);
    }
    hn::Store(rest, d, tail_term(end, count, j));
}

// The coefficient `step` >= 0 steps out along vector j's tails at one end,
// with the powers of replicate_tail_powers (row = pad + 1).
template <size_t B>
HWY_INLINE hn::Vec<D> lanes_tail_value(lane_tails (&end)[B], size_t j, const double* powers, size_t row,
    int32_t pole_count, int32_t step)
{
    const D d;
    hn::Vec<D> c = hn::Load(d, tail_term(end, -1, j));
    for (int32_t k = 0; k < pole_count; ++k) {
        c = hn::Add(c, hn::Mul(hn::Load(d, tail_term(end, k, j)), hn::Set(d, powers[k * row + step])));
    }
    return c;
}

// Replicate's recursions on kLanes interleaved lines of n >= 2 samples in
// each of B blocks, in place, the tails of both ends into `tails`: the gain
// first, then each pole's start from the tails so far, its two recursions,
// and the tails it leaves (prefilter_line_bounded's operations, in order).
// ahead(i) is called at each step of the first pole's causal walk (see
// causal_walk).
template <size_t B, class Ahead>
HWY_INLINE void filter_lanes_replicate(const lane_blocks<B>& lanes, int32_t n, const double* poles,
    int32_t pole_count, block_tails<B>& tails, const Ahead& ahead)
{
    const D d;
    using V = hn::Vec<D>;
    constexpr size_t kVectors = lane_blocks<B>::kVectors;
    const V gain = hn::Set(d, line_gain(poles, pole_count));
    for (int32_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < kVectors; ++j) hn::Store(hn::Mul(hn::Load(d, lanes.at(i, j)), gain), d, lanes.at(i, j));
    }
    for (size_t j = 0; j < kVectors; ++j) {
        hn::Store(hn::Load(d, lanes.at(0, j)), d, tail_term(tails.left, -1, j));
        hn::Store(hn::Load(d, lanes.at(n - 1, j)), d, tail_term(tails.right, -1, j));
    }
    for (int32_t k = 0; k < pole_count; ++k) {
        const double z = poles[k];
        const V z_v = hn::Set(d, z);
        V c[kVectors];
        V right[kVectors];
        for (size_t j = 0; j < kVectors; ++j) {
            right[j] = lanes_tail_sum(tails.right, j, poles, k, z);
            c[j] = hn::Add(hn::Load(d, lanes.at(0, j)), lanes_tail_sum(tails.left, j, poles, k, z));
            hn::Store(c[j], d, lanes.at(0, j));
        }
        for (int32_t i = 1; i < n; ++i) {
            if (k == 0) ahead(i);
            for (size_t j = 0; j < kVectors; ++j) {
                c[j] = hn::Add(hn::Mul(c[j], z_v), hn::Load(d, lanes.at(i, j)));
                hn::Store(c[j], d, lanes.at(i, j));
            }
        }
        const V end_factor = hn::Set(d, -z / (1.0 - z * z));
        for (size_t j = 0; j < kVectors; ++j) {
            c[j] = hn::Mul(end_factor, hn::Add(c[j], right[j]));
            hn::Store(c[j], d, lanes.at(n - 1, j));
            lanes_advance_tail(tails.right, j, poles, k, z, c[j]);
        }
        for (int32_t i = n - 2; i >= 0; --i) {
            for (size_t j = 0; j < kVectors; ++j) {
                c[j] = hn::Mul(hn::Sub(c[j], hn::Load(d, lanes.at(i, j))), z_v);
                hn::Store(c[j], d, lanes.at(i, j));
            }
        }
        for (size_t j = 0; j < kVectors; ++j) lanes_advance_tail(tails.left, j, poles, k, z, c[j]);
    }
}

// What the replicate pass works with: the padded sizes, the tails' powers
// and where the row pass result waits.
struct replicate_pass {
    const double* poles;
    int32_t pole_count;
    int32_t pad;
    int32_t width;  // of the image
    int32_t height;
    int32_t padded_width;   // width + 2 pad, the columns of the result
    int32_t block_columns;  // padded_width rounded up to whole tiles
    int32_t panel_rows;     // height rounded up to whole groups
    const double* powers;   // replicate_tail_powers
    // Panels p < held_panels wait in the output: R(x, y) in the two floats
    // of output pixels (2x, y + pad) and (2x + 1, y + pad), as the other
    // modes' row results do (prefilter_row_results-inl.h), so that half the
    // result needs no fresh memory. The column pass copies a held panel out
    // before it writes the columns that hold it; what it writes for panels q
    // .. q + B - 1 covers R of columns below 8 (q + B), held in those panels
    // or earlier ones.
    int32_t held_panels;
    // The other panels, of panel_rows x kLanes, panels_per_piece to each
    // piece (see prefilter_replicate).
    double* const* pieces;
    int32_t panels_per_piece;
    bool stream;  // the panels go out by streaming stores
    // The coefficients too, where the output's rows are whole cache lines
    // apart: a panel's row is then one line, which a streaming store
    // writes without reading it first.
    bool stream_lines;

    double* panel(int32_t p) const
    {
        const int32_t k = p - held_panels;
        return pieces[k / panels_per_piece]
            + static_cast<size_t>(k % panels_per_piece) * static_cast<size_t>(panel_rows) * kLanes;
    }
};

// The largest piece of the panels: the allocator hands freed blocks of up
// to 32 MiB back without fresh pages (common/scratch_array.h), and the
// panels of a 2048 x 2048 image, 8 bytes a pixel, are more than that in one
// piece; their first-touch faults then took as long as the column pass.
constexpr size_t kPanelPieceBytes = size_t{16} << 20;

// Rows y .. y + count - 1 (count <= kLanes) of the input into a block, sample
// x of row y + l at block[x * kLanes + l]; the lanes past count take zeros.
HWY_INLINE void load_replicate_rows(const_image_view input, int32_t y, int32_t count, double* block)
{
    if (count == kLanes && input.x_step == 1) {
        load_rows(&input.at(0, y), input.y_step, input.width, block);
        return;
    }
    if (count == kLanes && input.y_step == 1) {
        for (int32_t x = 0; x < input.width; ++x) widen_lanes(&input.at(x, y), block + static_cast<size_t>(x) * kLanes);
        return;
    }
    for (int32_t x = 0; x < input.width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            block[static_cast<size_t>(x) * kLanes + l] = l < count ? static_cast<double>(input.at(x, y + l)) : 0.0;
        }
    }
}

// B groups of rows from row y: read into their blocks, filtered, their tails
// written over the pads on both sides, and their tiles turned into the
// panels.
template <size_t B>
HWY_INLINE void replicate_row_groups(const_image_view input, const replicate_pass& p, double* block, int32_t y,
    image_view output)
{
    const D d;
    const size_t block_size = static_cast<size_t>(p.block_columns) * kLanes;
    double* padded[B];
    double* samples[B];
    for (size_t b = 0; b < B; ++b) {
        padded[b] = block + b * block_size;
        samples[b] = padded[b] + static_cast<size_t>(p.pad) * kLanes;
        const int32_t y0 = y + static_cast<int32_t>(b) * kLanes;
        load_replicate_rows(input, y0, input.height - y0 < kLanes ? input.height - y0 : kLanes, samples[b]);
    }
    const lane_blocks<B> lanes{samples};
    block_tails<B> tails;
    // The rows of the next groups are fetched while these are filtered.
    const int32_t next = y + static_cast<int32_t>(B) * kLanes;
    const int32_t next_groups = input.x_step == 1 ? (input.height - next) / kLanes : 0;
    if (next_groups > 0) {
        filter_lanes_replicate(lanes, p.width, p.poles, p.pole_count, tails,
            next_rows_ahead(&input.at(0, next), input.y_step,
                next_groups < static_cast<int32_t>(B) ? next_groups : static_cast<int32_t>(B)));
    } else {
        filter_lanes_replicate(lanes, p.width, p.poles, p.pole_count, tails, kNothingAhead);
    }
    const size_t row = static_cast<size_t>(p.pad) + 1;
    for (int32_t step = 1; step <= p.pad; ++step) {
        for (size_t j = 0; j < lane_blocks<B>::kVectors; ++j) {
            hn::Store(lanes_tail_value(tails.left, j, p.powers, row, p.pole_count, step), d, lanes.at(-step, j));
            hn::Store(lanes_tail_value(tails.right, j, p.powers, row, p.pole_count, step), d,
                lanes.at(p.width - 1 + step, j));
        }
    }
    for (size_t b = 0; b < B; ++b) {
        const int32_t y0 = y + static_cast<int32_t>(b) * kLanes;
        const int32_t rows = input.height - y0 < kLanes ? input.height - y0 : kLanes;
        int32_t x0 = 0;
        // Held tiles: the rows past the image's go to a line of their own.
        HWY_ALIGN float past[2 * kLanes];
        for (; x0 < p.held_panels * kLanes; x0 += kLanes) {
            const auto row_at = [&output, &past, x0, y0, rows, &p](int32_t l) {
                return l < rows ? &output.at(2 * x0, y0 + l + p.pad) : past;
            };
            store_tile_rows(padded[b], x0, row_at, false);
        }
        for (; x0 < p.block_columns; x0 += kLanes) {
            double* const panel = p.panel(x0 / kLanes);
            const auto row_at = [panel, y0](int32_t l) {
                return reinterpret_cast<float*>(panel + static_cast<size_t>(y0 + l) * kLanes);
            };
            store_tile_rows(padded[b], x0, row_at, p.stream);
        }
    }
}

// Panels q .. q + B - 1 filtered where they lie, and their columns rounded
// into the output, rows -pad .. height + pad - 1 from the column tails and
// the filtered samples.
template <size_t B>
HWY_INLINE void replicate_panels(const replicate_pass& p, int32_t q, image_view output, double* held_block)
{
    const D d;
    const hn::Rebind<float, D> df;
    constexpr size_t N = hn::MaxLanes(D());
    double* samples[B];
    for (size_t b = 0; b < B; ++b) {
        const int32_t panel = q + static_cast<int32_t>(b);
        if (panel >= p.held_panels) {
            samples[b] = p.panel(panel);
            continue;
        }
        samples[b] = held_block + b * static_cast<size_t>(p.panel_rows) * kLanes;
        // The runs lie a row apart, where no hardware prefetcher follows
        // (see copy_held_row).
        for (int32_t y = 0; y < p.height; ++y) {
            if (p.height - y > kRowsAhead) {
                const float* ahead = &output.at(2 * panel * kLanes, y + kRowsAhead + p.pad);
                hwy::Prefetch(ahead);
                hwy::Prefetch(ahead + 2 * kLanes - 1);
            }
            std::memcpy(samples[b] + static_cast<size_t>(y) * kLanes, &output.at(2 * panel * kLanes, y + p.pad),
                kLanes * sizeof(double));
        }
    }
    const lane_blocks<B> lanes{samples};
    block_tails<B> tails;
    filter_lanes_replicate(lanes, p.height, p.poles, p.pole_count, tails, kNothingAhead);
    const size_t row = static_cast<size_t>(p.pad) + 1;
    constexpr size_t G = lane_blocks<B>::kPerBlock;
    static_assert(G % 2 == 0, "the lanes fill whole vectors of floats");
    const hn::Twice<decltype(df)> df2;
    HWY_ALIGN float rounded[kLanes];
    for (int32_t y = -p.pad; y < p.height + p.pad; ++y) {
        for (size_t b = 0; b < B; ++b) {
            const int32_t x0 = (q + static_cast<int32_t>(b)) * kLanes;
            const int32_t columns = p.padded_width - x0 < kLanes ? p.padded_width - x0 : kLanes;
            float* to = &output.at(x0, y + p.pad);
            hn::Vec<decltype(df)> v[G];
            for (size_t g = 0; g < G; ++g) {
                const size_t j = b * G + g;
                hn::Vec<D> c;
                if (y < 0) {
                    c = lanes_tail_value(tails.left, j, p.powers, row, p.pole_count, -y);
                } else if (y >= p.height) {
                    c = lanes_tail_value(tails.right, j, p.powers, row, p.pole_count, y - p.height + 1);
                } else {
                    c = hn::Load(d, lanes.at(y, j));
                }
                v[g] = round_to_floats(d, c);
            }
            if (columns == kLanes && p.stream_lines) {
                for (size_t g = 0; g < G; g += 2) hn::Stream(hn::Combine(df2, v[g + 1], v[g]), df2, to + g * N);
            } else if (columns == kLanes && output.x_step == 1) {
                for (size_t g = 0; g < G; ++g) hn::StoreU(v[g], df, to + g * N);
            } else {
                for (size_t g = 0; g < G; ++g) hn::Store(v[g], df, rounded + g * N);
                for (int32_t l = 0; l < columns; ++l) output.at(x0 + l, y + p.pad) = rounded[l];
            }
        }
    }
}

// replicate's coefficients of an image of at least 2 x 2 into the padded
// output ((width + 2 pad) x (height + 2 pad)): rows two groups at a time
// (kRowGroupsAtOnce), then panels four at a time.
HWY_INLINE void prefilter_replicate(const_image_view input, image_view output, const double* poles,
    int32_t pole_count, int32_t pad)
{
    const std::vector<double> powers = replicate_tail_powers(poles, pole_count, pad);
    replicate_pass p{};
    p.poles = poles;
    p.pole_count = pole_count;
    p.pad = pad;
    p.width = input.width;
    p.height = input.height;
    p.padded_width = input.width + 2 * pad;
    p.block_columns = (p.padded_width + kLanes - 1) / kLanes * kLanes;
    p.panel_rows = (input.height + kLanes - 1) / kLanes * kLanes;
    p.powers = powers.data();
    const size_t panel_doubles = static_cast<size_t>(p.block_columns) * static_cast<size_t>(p.panel_rows);
    p.stream = panel_doubles * sizeof(double) > kStreamBytes;
    p.stream_lines = p.stream && output.x_step == 1 && output.y_step % kCacheLineFloats == 0
        && reinterpret_cast<std::uintptr_t>(output.data) % (kCacheLineFloats * sizeof(float)) == 0;
    const int32_t panel_count = p.block_columns / kLanes;
    p.held_panels = output.x_step == 1 ? p.padded_width / 2 / kLanes : 0;
    const size_t one_panel = static_cast<size_t>(p.panel_rows) * kLanes;
    const size_t fitting = kPanelPieceBytes / sizeof(double) / one_panel;
    p.panels_per_piece = fitting < 1 ? 1 : (fitting > static_cast<size_t>(panel_count) ? panel_count : static_cast<int32_t>(fitting));
    std::vector<scratch_array<double>> pieces;
    std::vector<double*> piece_starts;
    for (int32_t q = p.held_panels; q < panel_count; q += p.panels_per_piece) {
        const int32_t count = panel_count - q < p.panels_per_piece ? panel_count - q : p.panels_per_piece;
        pieces.push_back(make_scratch_array<double>(static_cast<size_t>(count) * one_panel));
        piece_starts.push_back(pieces.back().get());
    }
    p.pieces = piece_starts.data();
    // The columns past the padded row are filtered with the others but never
    // read out: zeros, written once, keep them finite.
    const size_t block_size = static_cast<size_t>(p.block_columns) * kLanes;
    const scratch_array<double> block = make_scratch_array<double>(kRowGroupsAtOnce * block_size);
    std::memset(block.get(), 0, kRowGroupsAtOnce * block_size * sizeof(double));
    int32_t y = 0;
    for (; p.height - y > kLanes; y += kRowGroupsAtOnce * kLanes) {
        replicate_row_groups<kRowGroupsAtOnce>(input, p, block.get(), y, output);
    }
    for (; y < p.height; y += kLanes) replicate_row_groups<1>(input, p, block.get(), y, output);
    // The streamed panels are complete before the column pass reads them.
    hwy::FlushStream();
    constexpr int32_t kPanelsAtOnce = 4;
    const scratch_array<double> held_block = make_scratch_array<double>(
        p.held_panels > 0 ? kPanelsAtOnce * static_cast<size_t>(p.panel_rows) * kLanes : 1);
    int32_t q = 0;
    for (; panel_count - q >= kPanelsAtOnce; q += kPanelsAtOnce) {
        replicate_panels<kPanelsAtOnce>(p, q, output, held_block.get());
    }
    for (; q < panel_count; ++q) replicate_panels<1>(p, q, output, held_block.get());
    // And the streamed coefficients before anyone reads them.
    hwy::FlushStream();
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace warp_prefilter
HWY_AFTER_NAMESPACE();

#endif  // WARP_PREFILTER_REPLICATE_INL_H_ toggle
