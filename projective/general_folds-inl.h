// Where the taps of the general scan land under a boundary mode, lane by
// lane: the floors of a vector of positions, and each tap's index folded by
// the mode into the samples (or coefficients) it reads, as bounded_axis::at
// finds it for one pixel. The sums over the taps are in general_taps-inl.h.
// A part of general_scan.cpp, which includes its parts once per target
// that has double lanes, in the order they build on (see there); a part
// holds no include guard, as foreach_target.h takes it in again for each
// target.

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

#include "projective/boundary_mode.h"
#include "projective/bounded_taps.h"

HWY_BEFORE_NAMESPACE();
namespace warp_general_scan {
namespace HWY_NAMESPACE {

// Floors within this of 0 are folded in the lanes: the first tap, offset and
// period all stay far inside int32_t, and in double the remainder is exact.
// Lanes beyond it (and NaN, and infinities) go to the per-pixel code; no
// frame of an image that fits the memory puts a pixel there but one next to
// a projective frame's horizon.
constexpr float kFoldedFloorLimit = 1073741824.0f;  // 2^30

// One axis of a bounded_source, with what folding its indices takes made
// once per scan. The periodic modes take an index modulo their period, then
// read entry m of a period as m below `size`, else as `reflected - m`
// (circular: every m lies below size); replicate clamps to the entries.
struct folded_axis {
    int32_t size;
    int32_t offset;
    bool clamps;  // replicate
    int32_t period;
    int32_t reflected;
    double inverse_period;
};

inline folded_axis make_folded_axis(const bounded_axis& a)
{
    folded_axis f{a.size, a.offset, a.mode == boundary_mode::kReplicate, 1, 0, 1.0};
    const int32_t n = a.size;
    switch (a.mode) {
    case boundary_mode::kSymmetric:
        f.period = 2 * n;
        f.reflected = 2 * n - 1;
        break;
    case boundary_mode::kMirror:
        // One sample mirrors onto itself: a period of 1.
        f.period = n == 1 ? 1 : 2 * n - 2;
        f.reflected = f.period;
        break;
    case boundary_mode::kCircular:
        f.period = n;
        f.reflected = n;
        break;
    default:
        break;
    }
    f.inverse_period = 1.0 / static_cast<double>(f.period);
    return f;
}

// The floors of the positions `pos` (less 0.5 where `shifted`, as the taps'
// supports start) and their fractions, as bounded_axis_taps makes them:
// true in the lanes whose floor lies within kFoldedFloorLimit (zero floors
// and fractions elsewhere). A float past 2^24 is whole, so the difference
// of the float and its floor is the per-pixel code's fraction, 0 there.
HWY_INLINE MF folded_floor_lanes(VF pos, bool shifted, VI& index, VF& t)
{
    const DI di;
    const VF start = shifted ? hn::Sub(pos, setf(0.5f)) : pos;
    const VF floored = hn::Floor(start);
    const MF near = hn::Lt(hn::Abs(floored), setf(kFoldedFloorLimit));
    index = hn::ConvertTo(di, hn::IfThenElseZero(near, floored));
    t = hn::IfThenElseZero(near, hn::Sub(start, floored));
    return near;
}

// i modulo the period, in [0, period). The product of i and the rounded
// inverse lies within |i / period| 2^-52 of i / period, which for |i| < 2^31
// is closer than the 1 / period by which a quotient that is not whole stands
// off a whole number, so its floor is the quotient's; only a whole quotient
// k may come out just below k (49 times the double nearest 1/49 is below 1),
// and the remainder is then the period, brought back to 0.
HWY_INLINE VI period_remainder(const folded_axis& a, VI i)
{
    const DD dd;
    const DI di;
    const VD wide = hn::PromoteTo(dd, i);
    const VD quotient = hn::Floor(hn::Mul(wide, setd(a.inverse_period)));
    const VI m = hn::DemoteTo(di, hn::Sub(wide, hn::Mul(quotient, setd(static_cast<double>(a.period)))));
    return hn::IfThenZeroElse(hn::Eq(m, hn::Set(di, a.period)), m);
}

// The element offsets (entry times `step`) of the Taps taps from index
// `first` on, one support per lane, tap k's at offsets + k * N: the entry
// each reads under the mode after the axis' offset.
template <int Taps>
HWY_INLINE void folded_tap_offsets(const folded_axis& a, VI first, int32_t step, int32_t* offsets, std::size_t N)
{
    const DI di;
    const VI one = hn::Set(di, 1);
    const VI s = hn::Set(di, step);
    VI i = hn::Add(first, hn::Set(di, a.offset));
    if (a.clamps) {
        const VI last = hn::Set(di, a.size - 1);
        for (int k = 0; k < Taps; ++k) {
            const VI entry = hn::Min(hn::Max(i, hn::Zero(di)), last);
            hn::Store(hn::Mul(entry, s), di, offsets + static_cast<std::size_t>(k) * N);
            i = hn::Add(i, one);
        }
        return;
    }
    // The next tap's remainder is this one's plus 1, back to 0 at the period.
    VI m = period_remainder(a, i);
    const VI size = hn::Set(di, a.size);
    const VI reflected = hn::Set(di, a.reflected);
    const VI period = hn::Set(di, a.period);
    for (int k = 0; k < Taps; ++k) {
        const VI entry = hn::IfThenElse(hn::Lt(m, size), m, hn::Sub(reflected, m));
        hn::Store(hn::Mul(entry, s), di, offsets + static_cast<std::size_t>(k) * N);
        m = hn::Add(m, one);
        m = hn::IfThenZeroElse(hn::Eq(m, period), m);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace warp_general_scan
HWY_AFTER_NAMESPACE();
