#include "common/exact_arithmetic.h"
// Highway compiles this file once per vector target (foreach_target.h
// includes it again for each); the scalar part is compiled once.
#ifndef WARP_GENERAL_SCAN_SCALAR_PART
#define WARP_GENERAL_SCAN_SCALAR_PART

#include "projective/general_scan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "projective/spline_weights.h"
#include "projective/tap_sums.h"

// The vector scan computes, lane by lane, exactly what the per-pixel scan
// computes for one pixel: the same single and double steps in the same order
// (single steps in float lanes, double steps in double lanes made by
// promoting the float lanes and demoted where the per-pixel code rounds to
// single), the same outside test, floors and weights, and the tap sum
// (wy * wx) * c, rows outer, columns inner, added in single. Multiplies and
// adds stay separate operations: a fused multiply-add would round once where
// the defined arithmetic rounds twice. Pixels whose support leaves the input
// go to the per-pixel code, one lane at a time.
//
// One exception keeps the bits: a double step of two floats whose result is
// rounded to single (x + 0.5, s + 1, 1 - t, ...) is taken in float lanes.
// A double carries at least twice the float's 24 bits plus two, so for a
// sum, difference, product or quotient of two floats, rounding first to
// double and then to single ends on the float that rounding once gives
// (S. A. Figueroa, "When is double rounding innocuous?", ACM SIGNUM
// Newsletter 30(3), 1995). That spares two conversions per step.
//
// A vector holds as many pixels as the target has double lanes (4 for AVX2,
// 8 for AVX-512): every pixel needs double steps, and keeping the float lanes
// of a pixel beside its double lanes spares the halving and joining of
// registers.

float general_scan_pixel(const GeneralScanJob& job, float xpos, float ypos)
{
    const const_image_view s = job.source;
    const float bg = job.background;
    switch (job.order) {
    case 0:
        return nearest_at(s, bg, xpos, ypos);
    case 1:
        return interpolate_at<2>(s, bg, xpos, ypos, [](float* w, float t) { linear_weights(w, t); });
    case -3: {
        const float a = job.keys_a;
        return interpolate_at<4>(s, bg, xpos, ypos, [a](float* w, float t) { keys_weights(w, t, a); });
    }
    case 3:
        return interpolate_at<4>(s, bg, xpos, ypos, [](float* w, float t) { cubic_spline_weights(w, t); });
    default:
        break;
    }
    const double* table = job.table;
    const int32_t n = job.order;
    const auto fill = [table, n](float* w, float t) { spline_weights(w, t, table, n); };
    switch (n) {
    case 5: return interpolate_at<6>(s, bg, xpos, ypos, fill);
    case 7: return interpolate_at<8>(s, bg, xpos, ypos, fill);
    case 9: return interpolate_at<10>(s, bg, xpos, ypos, fill);
    default: return interpolate_at<12>(s, bg, xpos, ypos, fill);
    }
}

namespace {

// Pixel by pixel along the output's contiguous axis, as the per-pixel scan.
void scan_pixels(const GeneralScanJob& job, int32_t line, int32_t from)
{
    image_view out = job.output;
    const bool columns_inner = out.y_step == 1 && out.x_step != 1;
    const int32_t length = columns_inner ? out.height : out.width;
    for (int32_t k = from; k < length; ++k) {
        const int32_t i = columns_inner ? line : k;
        const int32_t j = columns_inner ? k : line;
        float xpos, ypos;
        frame_position(*job.frame, job.x_offset + i, job.y_offset + j, xpos, ypos);
        out.at(i, j) = general_scan_pixel(job, xpos, ypos);
    }
}

}  // namespace

#endif  // WARP_GENERAL_SCAN_SCALAR_PART

#include "projective/vector_targets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "projective/general_scan.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include "hwy/highway.h"
#include "hwy/cache_control.h"
#include "projective/lane_helpers-inl.h"

HWY_BEFORE_NAMESPACE();
namespace warp_general_scan {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_HAVE_FLOAT64

using DD = hn::ScalableTag<double>;
using DF = hn::Rebind<float, DD>;
using DI = hn::Rebind<int32_t, DD>;
using VD = hn::Vec<DD>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using MF = hn::Mask<DF>;
using MI = hn::Mask<DI>;

// Upper bound on the lanes of a vector, for the buffers on the stack.
constexpr std::size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);

HWY_INLINE VD promote(VF v) { return hn::PromoteTo(DD(), v); }
HWY_INLINE VF demote(VD v) { return warp_lanes::HWY_NAMESPACE::round_to_floats(DD(), v); }
HWY_INLINE VF setf(float v) { return hn::Set(DF(), v); }
HWY_INLINE VD setd(double v) { return hn::Set(DD(), v); }

// output_frame_position, lane by lane, from the numerators
// nx = dx * vy - dy * vx and ny = dx * uy - dy * ux of output_frame_coordinates.
HWY_INLINE void output_positions(const ProjectiveFrame& f, VF nx, VF ny, VF& xpos, VF& ypos)
{
    const VF det = setf(f.det);
    const VD x0 = promote(hn::Add(hn::Div(nx, det), setf(0.5f)));
    const VD y0 = promote(hn::Sub(setf(0.5f), hn::Div(ny, det)));
    const VD z = promote(demote(hn::Sub(
        hn::Sub(setd(1.0), hn::Div(hn::Mul(setd(f.ga_ratio), x0), setd(f.wd))),
        hn::Div(hn::Mul(setd(f.gb_ratio), y0), setd(f.hd)))));
    xpos = demote(hn::Div(x0, hn::Mul(z, setd(static_cast<double>(f.ga) + 1.0))));
    ypos = demote(hn::Div(y0, hn::Mul(z, setd(static_cast<double>(f.gb) + 1.0))));
}

// Affine frames (ga = gb = 0, signed zeros included) skip the projective
// division, which is then exact. Sampling-frame mode: x * ga / wo and
// y * gb / ho are zeros (x and y are finite, wo and ho at least 1), so z is 1,
// and xp = x * (ga + 1) / z = x, yp = y exactly. Output-frame mode, input of
// at least one pixel each way: with x0 and y0 finite the ratios' terms are
// zeros, z = 1 and the quotients give x0 and y0 back; with either one not
// finite z is NaN and so are both positions, which the outside test turns
// into the background whatever NaN they hold.
HWY_INLINE bool frame_is_affine(const ProjectiveFrame& f)
{
    return f.ga == 0.0f && f.gb == 0.0f && (!f.in_output || (f.wd >= 1.0 && f.hd >= 1.0));
}

HWY_INLINE void affine_output_positions(const ProjectiveFrame& f, VF nx, VF ny, VF& xpos, VF& ypos)
{
    const DF df;
    const VF det = setf(f.det);
    const VF x0 = hn::Add(hn::Div(nx, det), setf(0.5f));
    const VF y0 = hn::Sub(setf(0.5f), hn::Div(ny, det));
    // v - v is 0 exactly when v is finite.
    const VF zero = hn::Zero(df);
    const MF finite = hn::And(hn::Eq(hn::Sub(x0, x0), zero), hn::Eq(hn::Sub(y0, y0), zero));
    const VF nan = setf(std::numeric_limits<float>::quiet_NaN());
    xpos = hn::IfThenElse(finite, x0, nan);
    ypos = hn::IfThenElse(finite, y0, nan);
}

// Output-frame mode: the terms of the numerators nx = dx * vy - dy * vx and
// ny = dx * uy - dy * ux that belong to one axis, for column (along_y false,
// dx * vy and dx * uy) or row indices (dy * vx and dy * ux).
HWY_INLINE void output_terms(const ProjectiveFrame& f, bool along_y, VI index, VF& a, VF& b)
{
    const DF df;
    const VF d = hn::Sub(hn::ConvertTo(df, index), setf(along_y ? f.p1y : f.p1x));
    a = hn::Mul(d, setf(along_y ? f.vx : f.vy));
    b = hn::Mul(d, setf(along_y ? f.ux : f.uy));
}

HWY_INLINE void output_frame_positions(const ProjectiveFrame& f, bool affine, VF nx, VF ny,
    VF& xpos, VF& ypos)
{
    if (affine) {
        affine_output_positions(f, nx, ny, xpos, ypos);
    } else {
        output_positions(f, nx, ny, xpos, ypos);
    }
}

// axis_taps, lane by lane: the lanes that pass the outside test and can be
// floored, their floors and fractions (zero floors elsewhere).
HWY_INLINE MF axis_lanes(VF pos, int32_t extent, VI& index, VF& t)
{
    const DF df;
    const DI di;
    MF inside = hn::And(hn::Ge(pos, hn::Zero(df)), hn::Le(pos, setf(static_cast<float>(extent))));
    const VF shifted = hn::Sub(pos, setf(0.5f));
    // The floor of a float is a float; in double it is the same number, and
    // it fits int32_t exactly when it lies below 2^31.
    const VF floored = hn::Floor(shifted);
    inside = hn::And(inside, hn::Lt(floored, setf(2147483648.0f)));
    index = hn::ConvertTo(di, hn::IfThenElseZero(inside, floored));
    t = hn::Sub(shifted, hn::ConvertTo(df, index));
    return inside;
}

// source[index[l]] in lane l, loaded lane by lane (see TapChunk below).
HWY_INLINE VF gather(const float* source, VI index)
{
    const DF df;
    const DI di;
    HWY_ALIGN int32_t at[kMaxLanes];
    HWY_ALIGN float got[kMaxLanes];
    hn::Store(index, di, at);
    for (std::size_t l = 0; l < hn::Lanes(df); ++l) {
        got[l] = source[at[l]];
    }
    return hn::Load(df, got);
}

// The weight functions of spline_weights.cpp, lane by lane: weight k of
// fraction t goes to w[k * N .. k * N + N).
struct LinearLanes {
    static constexpr int kTaps = 2;
    HWY_INLINE void operator()(VF t, float* w, std::size_t N) const
    {
        const DF df;
        hn::Store(t, df, w);
        hn::Store(hn::Sub(setf(1.0f), t), df, w + N);
    }
};

struct KeysLanes {
    static constexpr int kTaps = 4;
    float a;
    HWY_INLINE void operator()(VF t, float* w, std::size_t N) const
    {
        const DF df;
        const VF ta = hn::Mul(t, setf(a));
        const VF t2 = hn::Mul(t, t);
        const VF t2a = hn::Mul(t2, setf(a));
        const VD dt = promote(t);
        const double da = static_cast<double>(a);
        const VD dta = promote(ta);
        const VD dt2 = promote(t2);
        const VD dt2a = promote(t2a);
        const VD vda = setd(da);
        hn::Store(demote(hn::Mul(dt2a, hn::Sub(setd(1.0), dt))), df, w);
        hn::Store(demote(hn::Sub(hn::Mul(hn::Sub(setd(2.0 * da + 3.0), hn::Mul(setd(da + 2.0), dt)), dt2),
            dta)), df, w + N);
        hn::Store(demote(hn::Add(hn::Mul(hn::Sub(hn::Sub(hn::Mul(setd(da + 2.0), dt), vda), setd(3.0)),
            dt2), setd(1.0))), df, w + 2 * N);
        hn::Store(demote(hn::Add(hn::Mul(hn::Mul(hn::Sub(dt, setd(2.0)), vda), dt2), dta)), df, w + 3 * N);
    }
};

struct CubicSplineLanes {
    static constexpr int kTaps = 4;
    HWY_INLINE void operator()(VF t, float* w, std::size_t N) const
    {
        const DF df;
        const VD sixth = setd(0.1666666666);
        const VD two_thirds = setd(0.6666666666);
        const VD half = setd(0.5);
        const VD dt = promote(t);
        const VD du = promote(hn::Sub(setf(1.0f), t));
        hn::Store(demote(hn::Mul(hn::Mul(hn::Mul(dt, sixth), dt), dt)), df, w);
        hn::Store(demote(hn::Sub(two_thirds, hn::Mul(hn::Mul(hn::Mul(du, half), du), hn::Add(dt, setd(1.0))))),
            df, w + N);
        hn::Store(demote(hn::Sub(two_thirds, hn::Mul(hn::Mul(hn::Mul(dt, half), dt), hn::Sub(setd(2.0), dt)))),
            df, w + 2 * N);
        hn::Store(demote(hn::Mul(hn::Mul(hn::Mul(du, sixth), du), du)), df, w + 3 * N);
    }
};

// spline_weights of odd order Taps - 1: the truncated-power sums in double.
template <int Taps>
struct SplineLanes {
    static constexpr int kTaps = Taps;
    const double* table;
    HWY_INLINE void operator()(VF t, float* w, std::size_t N) const
    {
        const DD dd;
        const DF df;
        constexpr int32_t n = Taps - 1;
        HWY_ALIGN double sum[Taps * kMaxLanes];
        for (int32_t j = 0; j <= n; ++j) {
            hn::Store(hn::Zero(dd), dd, sum + j * N);
        }
        const VD dt = promote(t);
        for (int32_t i = 0; i <= n; ++i) {
            VD x = hn::Add(setd(static_cast<double>(i)), dt);
            VD r = setd(1.0);
            for (uint32_t bits = static_cast<uint32_t>(n); bits != 0; bits >>= 1) {
                if (bits & 1u) {
                    r = hn::Mul(r, x);
                }
                x = hn::Mul(x, x);
            }
            for (int32_t j = i; j <= n; ++j) {
                const VD term = hn::Mul(r, setd(table[j - i]));
                hn::Store(hn::Add(term, hn::Load(dd, sum + j * N)), dd, sum + j * N);
            }
        }
        for (int32_t j = 0; j <= n; ++j) {
            hn::Store(demote(hn::Load(dd, sum + j * N)), df, w + j * N);
        }
    }
};

// One line of the output: pixel k of the line is (line, k) when the columns
// are the contiguous axis, else (k, line).
struct Line {
    float* first;
    std::ptrdiff_t step;
    int32_t line;
    int32_t length;
    bool columns_inner;
};

// Lanes whose pixels are not done by the vector: the per-pixel code, from the
// same positions.
HWY_INLINE void finish_lanes(const GeneralScanJob& job, MF take, VF xpos, VF ypos, float* values,
    std::size_t N)
{
    const DF df;
    HWY_ALIGN float xs[kMaxLanes];
    HWY_ALIGN float ys[kMaxLanes];
    HWY_ALIGN float flags[kMaxLanes];
    hn::Store(xpos, df, xs);
    hn::Store(ypos, df, ys);
    hn::Store(hn::IfThenElseZero(take, hn::Set(df, 1.0f)), df, flags);
    for (std::size_t l = 0; l < N; ++l) {
        if (flags[l] != 0.0f) {
            values[l] = general_scan_pixel(job, xs[l], ys[l]);
        }
    }
}

HWY_INLINE void store_values(const Line& line, int32_t k, VF value, float* values)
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

// Projective sampling frames: s = x * ga / wo + y * gb / ho adds a term of
// the column to a term of the row, and the quotients' numerators
// x * (ga + 1) and y * (gb + 1) belong to one of them each, so the terms of
// the axis along the lines are made once per call, those across once per line
// (in vector form, the same operations as for a pixel), and a pixel pays
// only its own sum and the two divisions by z.
struct SamplingTerms {
    std::vector<float> sum_term;      // x * ga / wo or y * gb / ho
    std::vector<double> numerator;    // x * (ga + 1) or y * (gb + 1) in double
};

HWY_INLINE void sampling_terms(const ProjectiveFrame& f, bool along_y, VI index, VF& term, VD& numerator)
{
    const DF df;
    const VF c = demote(hn::Add(promote(hn::ConvertTo(df, index)), setd(0.5)));
    const float g = along_y ? f.gb : f.ga;
    term = hn::Div(hn::Mul(c, setf(g)), setf(along_y ? f.ho : f.wo));
    numerator = hn::Mul(promote(c), setd(static_cast<double>(g) + 1.0));
}

// The terms of indices begin .. end - 1 along the lines (end - begin a
// multiple of the lanes), index k at k - begin.
SamplingTerms along_terms(const ProjectiveFrame& f, bool along_y, int32_t begin, int32_t end)
{
    const DF df;
    const DD dd;
    const DI di;
    const std::size_t N = hn::Lanes(df);
    SamplingTerms t;
    const std::size_t count = static_cast<std::size_t>(end - begin);
    t.sum_term.resize(count + N);
    t.numerator.resize(count + N);
    for (std::size_t k = 0; k < count; k += N) {
        VF term;
        VD numerator;
        sampling_terms(f, along_y, hn::Iota(di, begin + static_cast<int32_t>(k)), term, numerator);
        hn::StoreU(term, df, t.sum_term.data() + k);
        hn::StoreU(numerator, dd, t.numerator.data() + k);
    }
    return t;
}

// sampling_frame_position, lane by lane, from the terms: those along the
// lines at table index k, those across them of the line.
HWY_INLINE void tabled_sampling_positions(const ProjectiveFrame& f, bool columns_inner,
    const SamplingTerms& along, int32_t k, VF across_term, VD across_numerator, VF& xpos, VF& ypos)
{
    const DF df;
    const DD dd;
    const VF along_term = hn::LoadU(df, along.sum_term.data() + k);
    const VD along_numerator = hn::LoadU(dd, along.numerator.data() + k);
    const VF s = columns_inner ? hn::Add(across_term, along_term) : hn::Add(along_term, across_term);
    const VD z = promote(hn::Add(s, setf(1.0f)));
    const VF xp = demote(hn::Div(columns_inner ? across_numerator : along_numerator, z));
    const VF yp = demote(hn::Div(columns_inner ? along_numerator : across_numerator, z));
    xpos = hn::Add(hn::Add(hn::Mul(xp, setf(f.ux)), setf(f.p1x)), hn::Mul(yp, setf(f.vx)));
    ypos = hn::Add(hn::Add(hn::Mul(xp, setf(f.uy)), setf(f.p1y)), hn::Mul(yp, setf(f.vy)));
}

// Affine sampling frames: xpos = (x * ux + p1x) + y * vx, and likewise ypos,
// add a term of the column to a term of the row, so each axis' terms are made
// once (along the lines per call, across them per line) in vector form, the
// same operations as for a pixel, and a pixel pays its two additions.
struct AffineTerms {
    std::vector<float> x_term, y_term;
};

HWY_INLINE void affine_terms(const ProjectiveFrame& f, bool along_y, VI index, VF& x_term, VF& y_term)
{
    const DF df;
    const VF c = demote(hn::Add(promote(hn::ConvertTo(df, index)), setd(0.5)));
    if (along_y) {
        x_term = hn::Mul(c, setf(f.vx));
        y_term = hn::Mul(c, setf(f.vy));
    } else {
        x_term = hn::Add(hn::Mul(c, setf(f.ux)), setf(f.p1x));
        y_term = hn::Add(hn::Mul(c, setf(f.uy)), setf(f.p1y));
    }
}

// The terms of indices begin .. end - 1 along the lines (end - begin a
// multiple of the lanes), index k at k - begin, made by terms(f, along_y,
// index, x_term, y_term) a vector of indices at a time: affine_terms for
// affine sampling frames, output_terms for output frames.
template <typename MakeTerms>
AffineTerms along_line_terms(const ProjectiveFrame& f, bool along_y, int32_t begin, int32_t end,
    MakeTerms terms)
{
    const DF df;
    const DI di;
    const std::size_t N = hn::Lanes(df);
    AffineTerms t;
    const std::size_t count = static_cast<std::size_t>(end - begin);
    t.x_term.resize(count + N);
    t.y_term.resize(count + N);
    for (std::size_t k = 0; k < count; k += N) {
        VF x_term, y_term;
        terms(f, along_y, hn::Iota(di, begin + static_cast<int32_t>(k)), x_term, y_term);
        hn::StoreU(x_term, df, t.x_term.data() + k);
        hn::StoreU(y_term, df, t.y_term.data() + k);
    }
    return t;
}

// Tiles of the output walked one after the other. A line of a turned frame
// runs diagonally through the input, one input row every pixel or two, so a
// whole line would touch a cache line and a page per input row, and the next
// line would find them evicted; a tile of kTileLines short lines of
// kTileLength pixels reads a small patch of the input many times over while
// it is in the caches. Within a tile the lines still run along the output's
// contiguous axis, so the stores go through memory in order.
constexpr int32_t kTileLines = 32;
constexpr int32_t kTileLength = 64;   // a multiple of every target's lane count

// The input rectangle that holds the taps of a tile, one axis of it along
// the source's contiguous axis ("fast"), and its cache lines asked for ahead
// of time a share at a time. Along a line of a turned or projective frame
// the taps' addresses step by many rows at a stride that drifts from pixel to
// pixel, which the hardware's prefetchers do not follow; the loads of the
// tile that comes next then find its input in the caches. A hint only: a
// rectangle that misses taps costs time, never bits.
struct TileInput {
    const float* first = nullptr;   // the rectangle's first element; null: nothing to ask for
    std::ptrdiff_t slow_step = 0;
    int32_t slow_count = 0;
    int32_t fast_count = 0;
};

TileInput tile_input(const GeneralScanJob& job, bool columns_inner, int32_t line_begin, int32_t line_end,
    int32_t k_begin, int32_t k_end, int32_t reach)
{
    TileInput t;
    const const_image_view s = job.source;
    if (line_begin >= line_end || k_begin >= k_end || (s.x_step != 1 && s.y_step != 1)) {
        return t;
    }
    const int32_t lines[2] = {line_begin, line_end - 1};
    const int32_t ks[2] = {k_begin, k_end - 1};
    float x_min = 0.0f, x_max = 0.0f, y_min = 0.0f, y_max = 0.0f;
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            float x, y;
            frame_position(*job.frame, job.x_offset + (columns_inner ? lines[a] : ks[b]),
                job.y_offset + (columns_inner ? ks[b] : lines[a]), x, y);
            // Corners beyond the input's reach (or not numbers) leave the tile
            // to the hardware.
            if (!(x > -1.0e6f && x < 1.0e6f && y > -1.0e6f && y < 1.0e6f)) {
                return t;
            }
            x_min = (a | b) ? std::min(x_min, x) : x;
            x_max = (a | b) ? std::max(x_max, x) : x;
            y_min = (a | b) ? std::min(y_min, y) : y;
            y_max = (a | b) ? std::max(y_max, y) : y;
        }
    }
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(x_min)) - reach);
    const int32_t x1 = std::min(s.width - 1, static_cast<int32_t>(std::floor(x_max)) + reach);
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(y_min)) - reach);
    const int32_t y1 = std::min(s.height - 1, static_cast<int32_t>(std::floor(y_max)) + reach);
    // An empty rectangle, or one far larger than the tile (a projective
    // frame whose horizon crosses it), is not asked for.
    const int64_t area = static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
    if (x1 < x0 || y1 < y0 || area > 8 * static_cast<int64_t>(line_end - line_begin) * (k_end - k_begin)) {
        return t;
    }
    const bool x_fast = s.x_step == 1;
    t.first = s.data + x0 * s.x_step + y0 * s.y_step;
    t.slow_step = x_fast ? s.y_step : s.x_step;
    t.slow_count = x_fast ? y1 - y0 + 1 : x1 - x0 + 1;
    t.fast_count = x_fast ? x1 - x0 + 1 : y1 - y0 + 1;
    return t;
}

// Share `part` of `parts` of the rectangle's lines.
void prefetch_tile_input(const TileInput& t, int32_t part, int32_t parts)
{
    const int32_t from = static_cast<int32_t>(static_cast<int64_t>(t.slow_count) * part / parts);
    const int32_t to = static_cast<int32_t>(static_cast<int64_t>(t.slow_count) * (part + 1) / parts);
    constexpr int32_t kLine = 16;   // floats per 64-byte cache line
    for (int32_t r = from; r < to; ++r) {
        const float* row = t.first + r * t.slow_step;
        for (int32_t c = 0; c < t.fast_count; c += kLine) {
            hwy::Prefetch(row + c);
        }
        hwy::Prefetch(row + t.fast_count - 1);
    }
}

// The tables of the terms along the lines cover kAlongSpan pixels of every
// line at a time (12 B a pixel for projective sampling frames, 8 for the
// others: at most 768 KB), the whole scan going span by span, so that a
// long line costs no table of its length.
constexpr int32_t kAlongSpan = 1 << 16;   // a multiple of kTileLength
static_assert(kAlongSpan % kTileLength == 0, "spans of whole tiles");

template <typename Chunk>
void walk_lines(const GeneralScanJob& job, const Chunk& chunk)
{
    const DF df;
    const DI di;
    const std::size_t N = hn::Lanes(df);
    image_view out = job.output;
    const bool columns_inner = out.y_step == 1 && out.x_step != 1;
    const int32_t lines = columns_inner ? out.width : out.height;
    const int32_t length = columns_inner ? out.height : out.width;
    const int32_t whole = length - static_cast<int32_t>(length % static_cast<int32_t>(N));
    HWY_ALIGN float values[kMaxLanes];
    const ProjectiveFrame& f = *job.frame;
    const bool affine = frame_is_affine(f);
    const bool tabled = !affine && !f.in_output;
    const bool affine_tabled = affine && !f.in_output;
    // The frame's indices of the view's lines and of the pixels along them.
    const int32_t line_offset = columns_inner ? job.x_offset : job.y_offset;
    const int32_t along_offset = columns_inner ? job.y_offset : job.x_offset;
    // Sums and ends are formed from what is left, never past the sides, so
    // they stay within int32_t for lines and sides up to its largest value.
    const auto step_end = [](int32_t from, int32_t step, int32_t limit) {
        return limit - from > step ? from + step : limit;
    };
    // Every span starts at a multiple of the lanes, so at or before whole;
    // the last one holds the tail of fewer than N pixels that each line
    // ends with, if any.
    for (int32_t span0 = 0; span0 < length;) {
        const int32_t span_end = step_end(span0, kAlongSpan, length);
        const int32_t span_whole = span_end < whole ? span_end : whole;
        const int32_t first = along_offset + span0;
        const int32_t end = along_offset + span_whole;
        const SamplingTerms along = tabled ? along_terms(f, columns_inner, first, end) : SamplingTerms{};
        const AffineTerms along_affine = affine_tabled
            ? along_line_terms(f, columns_inner, first, end, affine_terms) : AffineTerms{};
        const AffineTerms along_output = f.in_output
            ? along_line_terms(f, columns_inner, first, end, output_terms) : AffineTerms{};
        for (int32_t line0 = 0; line0 < lines;) {
            const int32_t line_end = step_end(line0, kTileLines, lines);
            for (int32_t k0 = span0;;) {
                const int32_t k_end = step_end(k0, kTileLength, span_whole);
                const bool last = length - k0 <= kTileLength;
                const bool band_ends = span_whole - k0 <= kTileLength;
                const int32_t next_line0 = band_ends ? line_end : line0;
                const int32_t next_k0 = band_ends ? span0 : k0 + kTileLength;
                const TileInput next = next_line0 < lines
                    ? tile_input(job, columns_inner, next_line0, step_end(next_line0, kTileLines, lines),
                          next_k0, step_end(next_k0, kTileLength, span_whole), Chunk::kReach)
                    : TileInput{};
                for (int32_t line_index = line0; line_index < line_end; ++line_index) {
                    if (next.first != nullptr) {
                        prefetch_tile_input(next, line_index - line0, line_end - line0);
                    }
                    Line line;
                    line.first = columns_inner ? &out.at(line_index, 0) : &out.at(0, line_index);
                    line.step = columns_inner ? out.y_step : out.x_step;
                    line.line = line_index;
                    line.length = length;
                    line.columns_inner = columns_inner;
                    const VI across = hn::Set(di, line_offset + line_index);
                    VF across_term = hn::Zero(df);
                    VD across_numerator = hn::Zero(DD());
                    if (tabled) {
                        sampling_terms(f, !columns_inner, across, across_term, across_numerator);
                    }
                    VF across_x = hn::Zero(df);
                    VF across_y = hn::Zero(df);
                    if (affine_tabled) {
                        affine_terms(f, !columns_inner, across, across_x, across_y);
                    }
                    if (f.in_output) {
                        output_terms(f, !columns_inner, across, across_x, across_y);
                    }
                    // The positions of the line's stretch first, then its values:
                    // the position steps (divisions in double for projective
                    // frames) run back to back without waiting on the taps'
                    // loads, and the sampling loop, holding only loads and sums,
                    // keeps more of those loads in flight.
                    HWY_ALIGN float xs[kTileLength];
                    HWY_ALIGN float ys[kTileLength];
                    for (int32_t k = k0; k < k_end; k += static_cast<int32_t>(N)) {
                        const int32_t t = k - span0;   // the tables' index of k
                        VF xpos, ypos;
                        if (affine_tabled) {
                            // The column's term comes first, as in (x * ux + p1x) + y * vx.
                            const VF along_x = hn::LoadU(df, along_affine.x_term.data() + t);
                            const VF along_y = hn::LoadU(df, along_affine.y_term.data() + t);
                            xpos = columns_inner ? hn::Add(across_x, along_x) : hn::Add(along_x, across_x);
                            ypos = columns_inner ? hn::Add(across_y, along_y) : hn::Add(along_y, across_y);
                        } else if (f.in_output) {
                            // The column's term comes first, as in dx * vy - dy * vx.
                            const VF along_a = hn::LoadU(df, along_output.x_term.data() + t);
                            const VF along_b = hn::LoadU(df, along_output.y_term.data() + t);
                            const VF nx = columns_inner ? hn::Sub(across_x, along_a) : hn::Sub(along_a, across_x);
                            const VF ny = columns_inner ? hn::Sub(across_y, along_b) : hn::Sub(along_b, across_y);
                            output_frame_positions(f, affine, nx, ny, xpos, ypos);
                        } else {
                            tabled_sampling_positions(f, columns_inner, along, t, across_term,
                                across_numerator, xpos, ypos);
                        }
                        hn::Store(xpos, df, xs + (k - k0));
                        hn::Store(ypos, df, ys + (k - k0));
                    }
                    for (int32_t k = k0; k < k_end; k += static_cast<int32_t>(N)) {
                        const VF xpos = hn::Load(df, xs + (k - k0));
                        const VF ypos = hn::Load(df, ys + (k - k0));
                        store_values(line, k, chunk(xpos, ypos, values), values);
                    }
                    if (last) {
                        scan_pixels(job, line_index, whole);
                    }
                }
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

// Order 0: the input pixel whose square holds the position.
struct NearestChunk {
    static constexpr int32_t kReach = 0;   // taps beyond the position's pixel, each way
    const GeneralScanJob& job;
    HWY_INLINE VF operator()(VF xpos, VF ypos, float* values) const
    {
        const DF df;
        const DI di;
        const const_image_view s = job.source;
        // floor >= 0 and floor < extent in double, as nearest_at tests: a
        // float floor below 2^31 converts exactly, and then the integer test
        // decides.
        const VF fx = hn::Floor(xpos);
        const VF fy = hn::Floor(ypos);
        const VF zero = hn::Zero(df);
        const VF limit = setf(2147483648.0f);
        const MF fits = hn::And(hn::And(hn::Ge(fx, zero), hn::Lt(fx, limit)),
            hn::And(hn::Ge(fy, zero), hn::Lt(fy, limit)));
        const VI ix = hn::ConvertTo(di, hn::IfThenElseZero(fits, fx));
        const VI iy = hn::ConvertTo(di, hn::IfThenElseZero(fits, fy));
        const MI in = hn::And(hn::RebindMask(di, fits),
            hn::And(hn::Lt(ix, hn::Set(di, s.width)), hn::Lt(iy, hn::Set(di, s.height))));
        const VF bg = setf(job.background);
        if (hn::AllFalse(di, in)) {
            return bg;
        }
        const VI offset = hn::IfThenElseZero(in, hn::Add(
            hn::Mul(ix, hn::Set(di, static_cast<int32_t>(s.x_step))),
            hn::Mul(iy, hn::Set(di, static_cast<int32_t>(s.y_step)))));
        (void)values;
        return hn::IfThenElse(hn::RebindMask(df, in), gather(s.data, offset), bg);
    }
};

// The taps are read lane by lane, each lane's from its own first tap at the
// same fixed offsets, one tap at a time, rather than by vector
// gathers: on the machines measured (AMD Zen 4) a gather of 8 floats costs
// several times the 8 loads it stands for.

// Every other order: the Taps x Taps sum over the weights of each axis.
template <typename Weights>
struct TapChunk {
    static constexpr int Taps = Weights::kTaps;
    static constexpr int32_t kReach = Taps / 2;
    const GeneralScanJob& job;
    Weights weights;
    int32_t offsets[Taps * Taps];   // of tap (r, k) from the top-left tap

    TapChunk(const GeneralScanJob& j, Weights w) : job(j), weights(w)
    {
        for (int r = 0; r < Taps; ++r) {
            for (int k = 0; k < Taps; ++k) {
                offsets[r * Taps + k] = static_cast<int32_t>(r * job.source.y_step + k * job.source.x_step);
            }
        }
    }

    // Tap `offset` of every lane's support, one lane at a time. A small
    // array filled and loaded as one vector, which the compilers turn into
    // loads inserted straight into a register; a row of taps of every lane
    // stored first and loaded tap by tap costs a store per tap more.
    static HWY_INLINE VF gather_tap(const float* const* lane_first, int32_t offset, std::size_t N)
    {
        HWY_ALIGN float got[kMaxLanes];
        for (std::size_t l = 0; l < N; ++l) {
            got[l] = lane_first[l][offset];
        }
        return hn::Load(DF(), got);
    }

    // As many taps per row as lanes (order 7 on 8 float lanes) and a source
    // whose rows or columns are contiguous: each lane's row (or column) of
    // taps is one vector load, and an 8 x 8 transpose turns the eight loads
    // into the eight vectors of one tap across the lanes: 8 loads and 24
    // shuffles where the lane-by-lane gather takes 64 loads and 56 inserts.
    // The terms are then summed in the same order as by the gather. Returns
    // false, summing nothing, where it does not apply.
    HWY_INLINE bool sum_by_transposing(const float* const* lane_first, const float* wx, const float* wy,
        VF& value) const
    {
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
        if constexpr (Taps == 8 && hn::MaxLanes(DF()) == 8) {
            const DF df;
            constexpr std::size_t N = 8;
            const const_image_view s = job.source;
            if (s.x_step == 1) {
                for (int r = 0; r < Taps; ++r) {
                    const int32_t row = offsets[r * Taps];
                    VF taps[8];
                    for (std::size_t l = 0; l < N; ++l) {
                        taps[l] = hn::LoadU(df, lane_first[l] + row);
                    }
                    warp_lanes::HWY_NAMESPACE::transpose_square(df, taps);
                    const VF wyr = hn::Load(df, wy + (Taps - 1 - r) * N);
                    for (int k = 0; k < Taps; ++k) {
                        value = hn::Add(value, hn::Mul(hn::Mul(wyr, hn::Load(df, wx + (Taps - 1 - k) * N)), taps[k]));
                    }
                }
                return true;
            }
            if (s.y_step == 1) {
                // Columns load whole; tap (r, k) waits in column_taps until
                // the rows-outer sum reaches it.
                HWY_ALIGN float column_taps[Taps * Taps * N];
                for (int k = 0; k < Taps; ++k) {
                    const int32_t column = offsets[k];
                    VF taps[8];
                    for (std::size_t l = 0; l < N; ++l) {
                        taps[l] = hn::LoadU(df, lane_first[l] + column);
                    }
                    warp_lanes::HWY_NAMESPACE::transpose_square(df, taps);
                    for (int r = 0; r < Taps; ++r) {
                        hn::Store(taps[r], df, column_taps + (r * Taps + k) * N);
                    }
                }
                for (int r = 0; r < Taps; ++r) {
                    const VF wyr = hn::Load(df, wy + (Taps - 1 - r) * N);
                    for (int k = 0; k < Taps; ++k) {
                        const VF c = hn::Load(df, column_taps + (r * Taps + k) * N);
                        value = hn::Add(value, hn::Mul(hn::Mul(wyr, hn::Load(df, wx + (Taps - 1 - k) * N)), c));
                    }
                }
                return true;
            }
        }
#endif
        (void)lane_first;
        (void)wx;
        (void)wy;
        (void)value;
        return false;
    }

    HWY_INLINE VF operator()(VF xpos, VF ypos, float* values) const
    {
        const DF df;
        const DI di;
        const std::size_t N = hn::Lanes(df);
        constexpr int32_t n = Taps / 2;
        const const_image_view s = job.source;
        VI ix, iy;
        VF tx, ty;
        const MF inside = hn::And(axis_lanes(xpos, s.width, ix, tx), axis_lanes(ypos, s.height, iy, ty));
        const MI interior = hn::And(hn::RebindMask(di, inside), hn::And(
            hn::And(hn::Gt(ix, hn::Set(di, n - 2)), hn::Lt(ix, hn::Set(di, s.width - n))),
            hn::And(hn::Gt(iy, hn::Set(di, n - 2)), hn::Lt(iy, hn::Set(di, s.height - n)))));
        const VF bg = setf(job.background);
        if (hn::AllFalse(df, inside)) {
            return bg;
        }
        VF value = hn::Zero(df);
        if (!hn::AllFalse(di, interior)) {
            HWY_ALIGN float wx[Taps * kMaxLanes];
            HWY_ALIGN float wy[Taps * kMaxLanes];
            weights(tx, wx, N);
            weights(ty, wy, N);
            const VI first = hn::IfThenElseZero(interior, hn::Add(
                hn::Mul(hn::Sub(ix, hn::Set(di, n - 1)), hn::Set(di, static_cast<int32_t>(s.x_step))),
                hn::Mul(hn::Sub(iy, hn::Set(di, n - 1)), hn::Set(di, static_cast<int32_t>(s.y_step)))));
            HWY_ALIGN int32_t at[kMaxLanes];
            hn::Store(first, di, at);
            const float* lane_first[kMaxLanes];
            for (std::size_t l = 0; l < N; ++l) {
                lane_first[l] = s.data + at[l];
            }
            if (!sum_by_transposing(lane_first, wx, wy, value)) {
                for (int r = 0; r < Taps; ++r) {
                    const VF wyr = hn::Load(df, wy + (Taps - 1 - r) * N);
                    for (int k = 0; k < Taps; ++k) {
                        const VF c = gather_tap(lane_first, offsets[r * Taps + k], N);
                        value = hn::Add(value, hn::Mul(hn::Mul(wyr, hn::Load(df, wx + (Taps - 1 - k) * N)), c));
                    }
                }
            }
        }
        value = hn::IfThenElse(inside, value, bg);
        const MF boundary = hn::AndNot(hn::RebindMask(df, interior), inside);
        if (!hn::AllFalse(df, boundary)) {
            hn::Store(value, df, values);
            finish_lanes(job, boundary, xpos, ypos, values, N);
            value = hn::Load(df, values);
        }
        return value;
    }
};

void scan_target(const GeneralScanJob* job_pointer)
{
    const GeneralScanJob& job = *job_pointer;
    switch (job.order) {
    case 0: walk_lines(job, NearestChunk{job}); return;
    case 1: walk_lines(job, TapChunk<LinearLanes>(job, LinearLanes{})); return;
    case -3: walk_lines(job, TapChunk<KeysLanes>(job, KeysLanes{job.keys_a})); return;
    case 3: walk_lines(job, TapChunk<CubicSplineLanes>(job, CubicSplineLanes{})); return;
    case 5: walk_lines(job, TapChunk<SplineLanes<6>>(job, SplineLanes<6>{job.table})); return;
    case 7: walk_lines(job, TapChunk<SplineLanes<8>>(job, SplineLanes<8>{job.table})); return;
    case 9: walk_lines(job, TapChunk<SplineLanes<10>>(job, SplineLanes<10>{job.table})); return;
    default: walk_lines(job, TapChunk<SplineLanes<12>>(job, SplineLanes<12>{job.table})); return;
    }
}

#else  // no double lanes on this target: the per-pixel scan

void scan_target(const GeneralScanJob* job_pointer)
{
    const GeneralScanJob& job = *job_pointer;
    const image_view out = job.output;
    const bool columns_inner = out.y_step == 1 && out.x_step != 1;
    const int32_t lines = columns_inner ? out.width : out.height;
    for (int32_t line = 0; line < lines; ++line) {
        scan_pixels(job, line, 0);
    }
}

#endif  // HWY_HAVE_FLOAT64

}  // namespace HWY_NAMESPACE
}  // namespace warp_general_scan
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace warp_general_scan {
HWY_EXPORT(scan_target);
}  // namespace warp_general_scan

// The dispatch names the kernel unqualified, as from inside its namespace:
// where only one target is built (a -march build whose baseline is the best
// target) it names the target's namespace in place, which a qualified name
// would break.
using namespace warp_general_scan;

namespace {

// Whether every element of the view lies within int32_t of its first, the
// reach of the tap offsets.
bool offsets_fit_int32(const_image_view v)
{
    if (v.width <= 0 || v.height <= 0) {
        return true;
    }
    const int64_t reach = static_cast<int64_t>(v.width - 1) * std::llabs(static_cast<long long>(v.x_step))
        + static_cast<int64_t>(v.height - 1) * std::llabs(static_cast<long long>(v.y_step));
    return reach <= INT32_MAX;
}

}  // namespace

bool general_scan(const GeneralScanJob& job)
{
    if (!offsets_fit_int32(job.source)) {
        return false;
    }
    HWY_DYNAMIC_DISPATCH(scan_target)(&job);
    return true;
}

#endif  // HWY_ONCE
