// The recursion core of the lane pass: prefilter_line's recursions on kLanes
// interleaved lines at once, and the vector types every part of the pass
// uses. A part of prefilter_lanes.cpp, built once per target with it:
// include it after <hwy/highway.h> (the guard below lets foreach_target.h
// take it in again for each target).
//
// The recursions are those of prefilter_line (M. Unser, A. Aldroubi, M. Eden,
// "B-spline signal processing: Part II - Efficient design and applications",
// IEEE Trans. Signal Processing 41(2), 1993): every vector lane sees the
// operations of one line in the same order, add, multiply and divide only
// (never a fused multiply-add), so each line's bits are those of
// prefilter_line on every target.

#if defined(WARP_PREFILTER_RECURSION_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef WARP_PREFILTER_RECURSION_INL_H_
#undef WARP_PREFILTER_RECURSION_INL_H_
#else
#define WARP_PREFILTER_RECURSION_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

#include <hwy/highway.h>

#include "common/correctly_rounded_power.h"
#include "projective/boundary_mode.h"
#include "projective/boundary_prefilter.h"
#include "projective/finvspline.h"
#include "projective/lane_helpers-inl.h"
#include "projective/prefilter_lanes.h"
#include "projective/spline_poles.h"

HWY_BEFORE_NAMESPACE();
namespace warp_prefilter {
namespace HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR

namespace hn = hwy::HWY_NAMESPACE;

// The widest vector of doubles the target has, at most kLanes of them: one
// sample of kLanes lines is held in kLanes / N of them.
using D = hn::CappedTag<double, kLanes>;
// Two doubles, two and four floats: the steps of the transposes between rows
// and interleaved lines, the same on every target.
using D2 = hn::FixedTag<double, 2>;
using F2 = hn::FixedTag<float, 2>;
using F4 = hn::FixedTag<float, 4>;

using warp_lanes::HWY_NAMESPACE::round_to_floats;
using warp_lanes::HWY_NAMESPACE::stream_copy;
using warp_lanes::HWY_NAMESPACE::transpose_square;

// B blocks of kLanes interleaved lines, sample i of lane l at
// blocks[b][i * kLanes + l], as the recursions walk them: kVectors vectors
// per sample, vector j holding lanes (j % kPerBlock) * N on of block
// j / kPerBlock. The block pointers carry no restrict qualifier: sources
// and sinks write into the blocks through pointers of their own.
template <size_t B>
struct lane_blocks {
    static constexpr size_t kWidth = hn::MaxLanes(D());
    static constexpr size_t kPerBlock = kLanes / kWidth;
    static constexpr size_t kVectors = B * kPerBlock;
    double* const (&blocks)[B];

    HWY_INLINE double* at(int32_t i, size_t j) const
    {
        return blocks[j / kPerBlock] + static_cast<std::ptrdiff_t>(i) * kLanes + (j % kPerBlock) * kWidth;
    }
};

// The filter of the lines of one pass, all n samples long: its poles, their
// gain (line_gain) and the mode, and the power of each pole its start values take, z^(n - 1)
// under fill and mirror (start_sum) and z^n under symmetric and circular,
// the same for every line of the pass and so formed once for the pass
// rather than for each group of lines.
struct line_filter {
    const double* poles;
    int32_t pole_count;
    double gain;
    boundary_mode mode;
    int32_t n;
    double powers[kMaxPoles];

    int32_t exponent() const
    {
        return mode == boundary_mode::kSymmetric || mode == boundary_mode::kCircular ? n : n - 1;
    }
    double power(int32_t k) const { return k < kMaxPoles ? powers[k] : correctly_rounded_power(poles[k], exponent()); }
};

inline line_filter filter_of_lines(const double* poles, int32_t pole_count, boundary_mode mode, int32_t n)
{
    line_filter filter{poles, pole_count, line_gain(poles, pole_count), mode, n, {}};
    for (int32_t k = 0; k < pole_count && k < kMaxPoles; ++k) {
        filter.powers[k] = correctly_rounded_power(poles[k], filter.exponent());
    }
    return filter;
}

// One pole's walks, three of them, as the recursions need: forward for the
// start sum (which needs the whole line), forward for the causal recursion,
// backward for the anti-causal one. On the first pole the samples arrive
// during the start sum and take the gain; the last pole hands its results
// to the sink rather than store them.
struct pole_walk {
    double z;
    bool first;
    bool last;
    double power;  // z^(n - 1), the start sum's (line_filter::power)
};

// The start value of the causal recursion (causal_init) of every lane into
// s; returns the denominator 1 - z^(2n - 2) it is divided by, its power
// formed by the same products as the sum's weights. The sum needs sample
// n - 1 first, so on the first pole the gain reaches the two ends before
// the inner samples.
template <size_t B, class Source>
HWY_INLINE double start_sum(const lane_blocks<B>& lanes, int32_t n, const pole_walk& pole,
    hn::Vec<D> gain, const Source& source, hn::Vec<D> (&s)[lane_blocks<B>::kVectors])
{
    const D d;
    using V = hn::Vec<D>;
    constexpr size_t kVectors = lane_blocks<B>::kVectors;
    const double z = pole.z;
    const double p = pole.power;
    const double r = 1.0 / z;
    double u = p * p * r;
    double v = z;
    if (pole.first) {
        for (int32_t i : {n - 1, 0}) {
            source(i);
            for (size_t j = 0; j < kVectors; ++j) {
                hn::Store(hn::Mul(hn::Load(d, lanes.at(i, j)), gain), d, lanes.at(i, j));
            }
        }
    }
    const V p_v = hn::Set(d, p);
    for (size_t j = 0; j < kVectors; ++j) {
        s[j] = hn::Add(hn::Mul(p_v, hn::Load(d, lanes.at(n - 1, j))), hn::Load(d, lanes.at(0, j)));
    }
    for (int32_t i = 1; i <= n - 2; ++i) {
        const V weight = hn::Set(d, u + v);
        if (pole.first) {
            source(i);
            for (size_t j = 0; j < kVectors; ++j) {
                const V scaled = hn::Mul(hn::Load(d, lanes.at(i, j)), gain);
                hn::Store(scaled, d, lanes.at(i, j));
                s[j] = hn::Add(s[j], hn::Mul(weight, scaled));
            }
        } else {
            for (size_t j = 0; j < kVectors; ++j) {
                s[j] = hn::Add(s[j], hn::Mul(weight, hn::Load(d, lanes.at(i, j))));
            }
        }
        u = u * r;
        v = v * z;
    }
    return 1.0 - v * v;
}

// The causal recursion from the start sums in c, each sample stored over its
// input; c ends holding sample n - 1. ahead(i) is called at each step of the
// first pole's walk, whose chains leave the memory system idle: the caller
// may fetch what it reads next there.
template <size_t B, class Ahead>
HWY_INLINE void causal_walk(const lane_blocks<B>& lanes, int32_t n, const pole_walk& pole,
    double denominator, const Ahead& ahead, hn::Vec<D> (&c)[lane_blocks<B>::kVectors])
{
    const D d;
    constexpr size_t kVectors = lane_blocks<B>::kVectors;
    const hn::Vec<D> z_v = hn::Set(d, pole.z);
    const hn::Vec<D> denominator_v = hn::Set(d, denominator);
    for (size_t j = 0; j < kVectors; ++j) {
        c[j] = hn::Div(c[j], denominator_v);
        hn::Store(c[j], d, lanes.at(0, j));
    }
    for (int32_t i = 1; i < n; ++i) {
        if (pole.first) ahead(i);
        for (size_t j = 0; j < kVectors; ++j) {
            c[j] = hn::Add(hn::Mul(c[j], z_v), hn::Load(d, lanes.at(i, j)));
            hn::Store(c[j], d, lanes.at(i, j));
        }
    }
}

// The anti-causal recursion from its end value in c (sample n - 1) back to
// sample 0: each result stored over the causal one, or on the last pole
// handed to sink(i, c).
template <size_t B, class Sink>
HWY_INLINE void anticausal_recursion(const lane_blocks<B>& lanes, int32_t n, hn::Vec<D> z_v, bool last,
    const Sink& sink, hn::Vec<D> (&c)[lane_blocks<B>::kVectors])
{
    const D d;
    constexpr size_t kVectors = lane_blocks<B>::kVectors;
    for (int32_t i = n - 1;; --i) {
        if (last) {
            sink(i, c);
        } else {
            for (size_t j = 0; j < kVectors; ++j) hn::Store(c[j], d, lanes.at(i, j));
        }
        if (i == 0) {
            break;
        }
        for (size_t j = 0; j < kVectors; ++j) c[j] = hn::Mul(hn::Sub(c[j], hn::Load(d, lanes.at(i - 1, j))), z_v);
    }
}

// The anti-causal start from the causal result's last sample in c, then
// anticausal_recursion.
template <size_t B, class Sink>
HWY_INLINE void anticausal_walk(const lane_blocks<B>& lanes, int32_t n, const pole_walk& pole,
    const Sink& sink, hn::Vec<D> (&c)[lane_blocks<B>::kVectors])
{
    const D d;
    constexpr size_t kVectors = lane_blocks<B>::kVectors;
    const double z = pole.z;
    const hn::Vec<D> z_v = hn::Set(d, z);
    const hn::Vec<D> end_factor = hn::Set(d, z / (z * z - 1.0));
    for (size_t j = 0; j < kVectors; ++j) {
        c[j] = hn::Mul(end_factor, hn::Add(hn::Mul(z_v, hn::Load(d, lanes.at(n - 2, j))), c[j]));
    }
    anticausal_recursion(lanes, n, z_v, pole.last, sink, c);
}

// prefilter_line on kLanes interleaved lines of n >= 2 samples in each of B
// blocks (see lane_blocks). source(i) writes the unscaled sample i of every
// lane into the blocks when the samples are fetched as the first pole's
// start sum reaches them; kSamplesInBlock says they are there already.
// sink(i, c) receives the final sample i as vectors c[0 .. B * G - 1],
// block by block (G = kLanes / N vectors to a block). ahead: see
// causal_walk.
//
// The recursions carry their value in registers, B * G independent chains
// side by side: each step of a chain waits for the one before (a multiply
// and an add), so two blocks walked together take little more time than
// one.
// The recursions under symmetric and circular, whose starting values are
// closed forms over the whole line (projective/boundary_prefilter.h): every
// sample arrives and takes the gain first, then each pole forms its sums,
// the causal start and the anti-causal end, with prefilter_line_bounded's
// operations in its order, lane by lane.
template <size_t B, class Source, class Sink, class Ahead>
HWY_INLINE void filter_lanes_periodic(const lane_blocks<B>& lanes, int32_t n, const line_filter& filter,
    const Source& source, const Sink& sink, const Ahead& ahead)
{
    const D d;
    using V = hn::Vec<D>;
    constexpr size_t kVectors = lane_blocks<B>::kVectors;
    const V gain = hn::Set(d, filter.gain);
    for (int32_t i = 0; i < n; ++i) {
        source(i);
        ahead(i);
        for (size_t j = 0; j < kVectors; ++j) {
            hn::Store(hn::Mul(hn::Load(d, lanes.at(i, j)), gain), d, lanes.at(i, j));
        }
    }
    for (int32_t k = 0; k < filter.pole_count; ++k) {
        const double z = filter.poles[k];
        const double zn = filter.power(k);
        const V z_v = hn::Set(d, z);
        V c[kVectors];
        // The wrapped tail the periodic end adds to the last causal values;
        // zero and unused under symmetric, which ends without it.
        V right[kVectors];
        for (size_t j = 0; j < kVectors; ++j) right[j] = hn::Zero(d);
        if (filter.mode == boundary_mode::kSymmetric) {
            V g[kVectors];
            V h[kVectors];
            for (size_t j = 0; j < kVectors; ++j) {
                g[j] = hn::Zero(d);
                h[j] = hn::Zero(d);
            }
            double power = 1.0;
            for (int32_t m = 0; m < n && power != 0.0; ++m) {
                const V power_v = hn::Set(d, power);
                for (size_t j = 0; j < kVectors; ++j) g[j] = hn::Add(g[j], hn::Mul(power_v, hn::Load(d, lanes.at(m, j))));
                power = power * z;
            }
            if (zn != 0.0) {
                for (int32_t m = 0; m < n; ++m) {
                    for (size_t j = 0; j < kVectors; ++j) h[j] = hn::Add(hn::Mul(h[j], z_v), hn::Load(d, lanes.at(m, j)));
                }
            }
            const V zn_v = hn::Set(d, zn);
            const V denominator = hn::Set(d, 1.0 - zn * zn);
            for (size_t j = 0; j < kVectors; ++j) {
                c[j] = hn::Add(hn::Load(d, lanes.at(0, j)),
                    hn::Mul(z_v, hn::Div(hn::Add(g[j], hn::Mul(zn_v, h[j])), denominator)));
            }
        } else {
            V g[kVectors];
            V h1[kVectors];
            for (size_t j = 0; j < kVectors; ++j) {
                g[j] = hn::Load(d, lanes.at(0, j));
                h1[j] = hn::Zero(d);
            }
            double power = z;
            int32_t reach = 1;
            for (; reach < n && power != 0.0; ++reach) {
                const V power_v = hn::Set(d, power);
                for (size_t j = 0; j < kVectors; ++j) g[j] = hn::Add(g[j], hn::Mul(power_v, hn::Load(d, lanes.at(reach, j))));
                power = power * z;
            }
            for (int32_t m = reach < n ? n - reach : 1; m < n; ++m) {
                for (size_t j = 0; j < kVectors; ++j) h1[j] = hn::Add(hn::Mul(h1[j], z_v), hn::Load(d, lanes.at(m, j)));
            }
            const V period_sum = hn::Set(d, 1.0 - zn);
            for (size_t j = 0; j < kVectors; ++j) {
                right[j] = hn::Div(hn::Mul(z_v, g[j]), period_sum);
                c[j] = hn::Div(hn::Add(hn::Load(d, lanes.at(0, j)), hn::Mul(z_v, h1[j])), period_sum);
            }
        }
        for (size_t j = 0; j < kVectors; ++j) hn::Store(c[j], d, lanes.at(0, j));
        for (int32_t i = 1; i < n; ++i) {
            for (size_t j = 0; j < kVectors; ++j) {
                c[j] = hn::Add(hn::Mul(c[j], z_v), hn::Load(d, lanes.at(i, j)));
                hn::Store(c[j], d, lanes.at(i, j));
            }
        }
        if (filter.mode == boundary_mode::kSymmetric) {
            const V end_factor = hn::Set(d, -z / (1.0 - z));
            for (size_t j = 0; j < kVectors; ++j) c[j] = hn::Mul(end_factor, c[j]);
        } else {
            const V end_factor = hn::Set(d, -z / (1.0 - z * z));
            for (size_t j = 0; j < kVectors; ++j) c[j] = hn::Mul(end_factor, hn::Add(c[j], right[j]));
        }
        anticausal_recursion(lanes, n, z_v, k == filter.pole_count - 1, sink, c);
    }
}

template <size_t B, class Source, class Sink, class Ahead>
HWY_INLINE void filter_lanes(double* const (&blocks)[B], int32_t n, const line_filter& filter, const Source& source, const Sink& sink, const Ahead& ahead)
{
    const lane_blocks<B> lanes{blocks};
    if (filter.mode == boundary_mode::kSymmetric || filter.mode == boundary_mode::kCircular) {
        filter_lanes_periodic(lanes, n, filter, source, sink, ahead);
        return;
    }
    const hn::Vec<D> gain_v = hn::Set(D(), filter.gain);
    for (int32_t k = 0; k < filter.pole_count; ++k) {
        const pole_walk pole{filter.poles[k], k == 0, k == filter.pole_count - 1, filter.power(k)};
        hn::Vec<D> c[lane_blocks<B>::kVectors];
        const double denominator = start_sum(lanes, n, pole, gain_v, source, c);
        causal_walk(lanes, n, pole, denominator, ahead, c);
        anticausal_walk(lanes, n, pole, sink, c);
    }
}

// The source of filter_lanes when the samples are in the block already, and
// its ahead when nothing is fetched.
constexpr auto kSamplesInBlock = [](int32_t) {};
constexpr auto kNothingAhead = [](int32_t) {};

// filter_lanes on one block.
template <class Source, class Sink, class Ahead>
HWY_INLINE void filter_lanes(double* block, int32_t n, const line_filter& filter, const Source& source, const Sink& sink, const Ahead& ahead)
{
    double* const blocks[1] = {block};
    filter_lanes(blocks, n, filter, source, sink, ahead);
}

template <class Source, class Sink>
HWY_INLINE void filter_lanes(double* block, int32_t n, const line_filter& filter, const Source& source, const Sink& sink)
{
    filter_lanes(block, n, filter, source, sink, kNothingAhead);
}

// Sink of the recursions: the final samples back into the blocks they came
// from (sample i of block b at blocks[b][i * kLanes]).
template <size_t B>
HWY_INLINE auto sink_into(double* const (&blocks)[B])
{
    return [blocks](int32_t x, const hn::Vec<D>* c) {
        const D d;
        constexpr size_t N = hn::MaxLanes(D());
        constexpr size_t G = kLanes / N;
        for (size_t b = 0; b < B; ++b) {
            double* to = blocks[b] + static_cast<size_t>(x) * kLanes;
            for (size_t g = 0; g < G; ++g) hn::Store(c[b * G + g], d, to + g * N);
        }
    };
}

// prefilter_line on Count lines of n samples at once, in lockstep:
// lines.get(l, i) and lines.set(l, i, v) read and write sample i of line l.
// Each line sees prefilter_line's operations in its order, so its bits;
// the lines' chains overlap, each held in a register (Count is a constant
// for that), and each step visits every line's sample i together, which for
// lines that lie side by side is one place in memory rather than Count.
// Built with the target's code, so that the accessors inline.
template <int32_t Count, class Lines>
HWY_INLINE void prefilter_lines_at(const Lines& lines, int32_t n, const double* poles, int32_t pole_count)
{
    if (n < 2) {
        return;
    }
    const double gain = line_gain(poles, pole_count);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t l = 0; l < Count; ++l) lines.set(l, i, lines.get(l, i) * gain);
    }
    double c[Count];
    for (int32_t k = 0; k < pole_count; ++k) {
        const double z = poles[k];
        // causal_init, line by line.
        const double p = correctly_rounded_power(z, n - 1);
        const double r = 1.0 / z;
        double u = p * p * r;
        double v = z;
        for (int32_t l = 0; l < Count; ++l) c[l] = p * lines.get(l, n - 1) + lines.get(l, 0);
        for (int32_t i = 1; i <= n - 2; ++i) {
            const double weight = u + v;
            for (int32_t l = 0; l < Count; ++l) c[l] = c[l] + weight * lines.get(l, i);
            u = u * r;
            v = v * z;
        }
        const double denominator = 1.0 - v * v;
        for (int32_t l = 0; l < Count; ++l) {
            c[l] = c[l] / denominator;
            lines.set(l, 0, c[l]);
        }
        for (int32_t i = 1; i < n; ++i) {
            for (int32_t l = 0; l < Count; ++l) {
                c[l] = c[l] * z + lines.get(l, i);
                lines.set(l, i, c[l]);
            }
        }
        const double end_factor = z / (z * z - 1.0);
        for (int32_t l = 0; l < Count; ++l) {
            c[l] = end_factor * (z * lines.get(l, n - 2) + lines.get(l, n - 1));
            lines.set(l, n - 1, c[l]);
        }
        for (int32_t i = n - 2; i >= 0; --i) {
            for (int32_t l = 0; l < Count; ++l) {
                c[l] = (c[l] - lines.get(l, i)) * z;
                lines.set(l, i, c[l]);
            }
        }
    }
}

// prefilter_lines_at on `count` lines, 1 to kLanes - 1: one build for each.
template <class Lines, int32_t Count = kLanes - 1>
HWY_INLINE void prefilter_few_lines_at(const Lines& lines, int32_t count, int32_t n, const double* poles,
    int32_t pole_count)
{
    if constexpr (Count > 1) {
        if (count < Count) {
            prefilter_few_lines_at<Lines, Count - 1>(lines, count, n, poles, pole_count);
            return;
        }
    }
    prefilter_lines_at<Count>(lines, n, poles, pole_count);
}

// One line held anywhere as the lines of prefilter_lines_at<1>:
// line.get(i) and line.set(i, v) read and write its sample i.
template <class Line>
struct one_line {
    const Line& line;
    HWY_INLINE double get(int32_t, int32_t i) const { return line.get(i); }
    HWY_INLINE void set(int32_t, int32_t i, double value) const { line.set(i, value); }
};

// A line of the lane pass filtered alone where it waits, under a mode: fill
// and mirror are prefilter_line's, symmetric and circular
// prefilter_line_bounded's, whose start sums read the line in both
// directions; for them the line is copied out (one line of doubles).
template <class Line>
HWY_INLINE void prefilter_line_moded_at(const Line& line, int32_t n, const double* poles, int32_t pole_count,
    boundary_mode mode)
{
    if (mode == boundary_mode::kFill || mode == boundary_mode::kMirror) {
        prefilter_lines_at<1>(one_line<Line>{line}, n, poles, pole_count);
        return;
    }
    std::vector<double> samples(static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; ++i) samples[i] = line.get(i);
    prefilter_line_bounded(samples.data(), n, poles, pole_count, mode, nullptr);
    for (int32_t i = 0; i < n; ++i) line.set(i, samples[i]);
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace warp_prefilter
HWY_AFTER_NAMESPACE();

#endif  // WARP_PREFILTER_RECURSION_INL_H_ toggle
