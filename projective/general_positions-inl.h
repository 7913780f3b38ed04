// The input positions of the general scan's pixels, lane by lane, with the
// same steps as frame_position: the formulas of each frame mode, and the
// terms of one axis made once for many pixels.
// A part of general_scan.cpp, which includes its parts once per target
// that has double lanes, in the order they build on (see there); a part
// holds no include guard, as foreach_target.h takes it in again for each
// target.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <hwy/highway.h>

#include "projective/projective_frame.h"

HWY_BEFORE_NAMESPACE();
namespace warp_general_scan {
namespace HWY_NAMESPACE {

// output_frame_position, lane by lane, from the numerators
// nx = dx * vy - dy * vx and ny = dx * uy - dy * ux of output_frame_coordinates.
HWY_INLINE void output_positions(const projective_frame& f, VF nx, VF ny, VF& xpos, VF& ypos)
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
HWY_INLINE bool frame_is_affine(const projective_frame& f)
{
    return f.ga == 0.0f && f.gb == 0.0f && (!f.in_output || (f.wd >= 1.0 && f.hd >= 1.0));
}

HWY_INLINE void affine_output_positions(const projective_frame& f, VF nx, VF ny, VF& xpos, VF& ypos)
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
HWY_INLINE void output_terms(const projective_frame& f, bool along_y, VI index, VF& a, VF& b)
{
    const DF df;
    const VF d = hn::Sub(hn::ConvertTo(df, index), setf(along_y ? f.p1y : f.p1x));
    a = hn::Mul(d, setf(along_y ? f.vx : f.vy));
    b = hn::Mul(d, setf(along_y ? f.ux : f.uy));
}

HWY_INLINE void output_frame_positions(const projective_frame& f, bool affine, VF nx, VF ny,
    VF& xpos, VF& ypos)
{
    if (affine) {
        affine_output_positions(f, nx, ny, xpos, ypos);
    } else {
        output_positions(f, nx, ny, xpos, ypos);
    }
}

// The terms of one axis for the pixels of a span of the lines, two a
// pixel, made once and loaded a vector at a time.
template <typename First, typename Second>
struct term_tables {
    std::vector<First> first;
    std::vector<Second> second;
};

// The tables of indices begin .. end - 1 along the lines (end - begin a
// multiple of the lanes), index k at k - begin, made by terms(f, along_y,
// index, first, second) a vector of indices at a time: sampling_terms for
// projective sampling frames, affine_terms for affine ones, output_terms for
// output frames.
template <typename First, typename Second, typename MakeTerms>
term_tables<First, Second> along_line_terms(const projective_frame& f, bool along_y, int32_t begin, int32_t end,
    MakeTerms terms)
{
    const hn::Rebind<First, DD> d_first;
    const hn::Rebind<Second, DD> d_second;
    const DI di;
    const std::size_t N = hn::Lanes(di);
    term_tables<First, Second> t;
    const std::size_t count = static_cast<std::size_t>(end - begin);
    t.first.resize(count + N);
    t.second.resize(count + N);
    for (std::size_t k = 0; k < count; k += N) {
        hn::Vec<decltype(d_first)> first;
        hn::Vec<decltype(d_second)> second;
        terms(f, along_y, hn::Iota(di, begin + static_cast<int32_t>(k)), first, second);
        hn::StoreU(first, d_first, t.first.data() + k);
        hn::StoreU(second, d_second, t.second.data() + k);
    }
    return t;
}

// Projective sampling frames: s = x * ga / wo + y * gb / ho adds a term of
// the column to a term of the row, and the quotients' numerators
// x * (ga + 1) and y * (gb + 1) belong to one of them each, so the terms of
// the axis along the lines are made once per call, those across once per line
// (in vector form, the same operations as for a pixel), and a pixel pays
// only its own sum and the two divisions by z.
// Their tables: first x * ga / wo or y * gb / ho, second x * (ga + 1) or
// y * (gb + 1) in double.
using sampling_tables = term_tables<float, double>;

HWY_INLINE void sampling_terms(const projective_frame& f, bool along_y, VI index, VF& term, VD& numerator)
{
    const DF df;
    const VF c = demote(hn::Add(promote(hn::ConvertTo(df, index)), setd(0.5)));
    const float g = along_y ? f.gb : f.ga;
    term = hn::Div(hn::Mul(c, setf(g)), setf(along_y ? f.ho : f.wo));
    numerator = hn::Mul(promote(c), setd(static_cast<double>(g) + 1.0));
}

// sampling_frame_position, lane by lane, from the terms: those along the
// lines at table index k, those across them of the line.
HWY_INLINE void tabled_sampling_positions(const projective_frame& f, bool columns_inner,
    const sampling_tables& along, int32_t k, VF across_term, VD across_numerator, VF& xpos, VF& ypos)
{
    const DF df;
    const DD dd;
    const VF along_term = hn::LoadU(df, along.first.data() + k);
    const VD along_numerator = hn::LoadU(dd, along.second.data() + k);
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
// Their tables, and those of output frames: first the terms of x, second
// those of y.
using affine_tables = term_tables<float, float>;

HWY_INLINE void affine_terms(const projective_frame& f, bool along_y, VI index, VF& x_term, VF& y_term)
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

// How the positions of a scan are made: by lines along the output's
// contiguous axis (columns_inner: down the columns), from tables of the terms
// along the lines and the terms of each line across them, in one of three
// forms: affine sampling frames, projective sampling frames (tabled), and
// output frames (affine or not).
struct position_plan {
    bool columns_inner;
    bool affine;
    bool tabled;         // projective sampling frame
    bool affine_tabled;  // affine sampling frame
    bool in_output;
};

HWY_INLINE position_plan plan_positions(const projective_frame& f, bool columns_inner)
{
    position_plan p;
    p.columns_inner = columns_inner;
    p.affine = frame_is_affine(f);
    p.tabled = !p.affine && !f.in_output;
    p.affine_tabled = p.affine && !f.in_output;
    p.in_output = f.in_output;
    return p;
}

// The tables of the terms of line pixels begin .. whole_end - 1 of the
// view, the span's pixels that whole vectors make (pixel k at k - begin),
// which are pixels offset + begin .. of the frame's lines.
struct span_terms {
    int32_t begin;
    int32_t whole_end;
    sampling_tables along;
    affine_tables along_affine;
    affine_tables along_output;
};

inline span_terms make_span_terms(const projective_frame& f, const position_plan& p, int32_t begin, int32_t whole_end,
    int32_t offset)
{
    span_terms t;
    t.begin = begin;
    t.whole_end = whole_end;
    const int32_t first = offset + begin;
    const int32_t end = offset + whole_end;
    if (p.tabled) t.along = along_line_terms<float, double>(f, p.columns_inner, first, end, sampling_terms);
    if (p.affine_tabled) t.along_affine = along_line_terms<float, float>(f, p.columns_inner, first, end, affine_terms);
    if (p.in_output) t.along_output = along_line_terms<float, float>(f, p.columns_inner, first, end, output_terms);
    return t;
}

// The terms of one line across the lines, the same in every lane.
struct across_terms {
    VF term;  // projective sampling frames
    VD numerator;
    VF x;  // affine sampling frames and output frames
    VF y;
};

// line is the frame's index of the line.
HWY_INLINE across_terms make_across_terms(const projective_frame& f, const position_plan& p, int32_t line)
{
    const DF df;
    const DI di;
    const VI across = hn::Set(di, line);
    across_terms a{hn::Zero(df), hn::Zero(DD()), hn::Zero(df), hn::Zero(df)};
    if (p.tabled) {
        sampling_terms(f, !p.columns_inner, across, a.term, a.numerator);
    }
    if (p.affine_tabled) {
        affine_terms(f, !p.columns_inner, across, a.x, a.y);
    }
    if (p.in_output) {
        output_terms(f, !p.columns_inner, across, a.x, a.y);
    }
    return a;
}

// The positions of line pixels k0 .. k_end - 1 (whole vectors, within the
// span's tables) into xs and ys from index 0.
HWY_INLINE void stretch_positions(const projective_frame& f, const position_plan& p, const span_terms& span,
    const across_terms& across, int32_t k0, int32_t k_end, float* xs, float* ys)
{
    const DF df;
    const std::size_t N = hn::Lanes(df);
    const bool columns_inner = p.columns_inner;
    for (int32_t k = k0; k < k_end; k += static_cast<int32_t>(N)) {
        const int32_t t = k - span.begin;  // the tables' index of k
        VF xpos, ypos;
        if (p.affine_tabled) {
            // The column's term comes first, as in (x * ux + p1x) + y * vx.
            const VF along_x = hn::LoadU(df, span.along_affine.first.data() + t);
            const VF along_y = hn::LoadU(df, span.along_affine.second.data() + t);
            xpos = columns_inner ? hn::Add(across.x, along_x) : hn::Add(along_x, across.x);
            ypos = columns_inner ? hn::Add(across.y, along_y) : hn::Add(along_y, across.y);
        } else if (p.in_output) {
            // The column's term comes first, as in dx * vy - dy * vx.
            const VF along_a = hn::LoadU(df, span.along_output.first.data() + t);
            const VF along_b = hn::LoadU(df, span.along_output.second.data() + t);
            const VF nx = columns_inner ? hn::Sub(across.x, along_a) : hn::Sub(along_a, across.x);
            const VF ny = columns_inner ? hn::Sub(across.y, along_b) : hn::Sub(along_b, across.y);
            output_frame_positions(f, p.affine, nx, ny, xpos, ypos);
        } else {
            tabled_sampling_positions(f, columns_inner, span.along, t, across.term, across.numerator, xpos, ypos);
        }
        hn::Store(xpos, df, xs + (k - k0));
        hn::Store(ypos, df, ys + (k - k0));
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace warp_general_scan
HWY_AFTER_NAMESPACE();
