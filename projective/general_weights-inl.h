// The interpolation weights of the general scan, lane by lane: the
// functions of spline_weights.cpp with the same steps in the same order.
// A part of general_scan.cpp, which includes its parts once per target
// that has double lanes, in the order they build on (see there); a part
// holds no include guard, as foreach_target.h takes it in again for each
// target.

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace warp_general_scan {
namespace HWY_NAMESPACE {

// The weight functions of spline_weights.cpp, lane by lane: weight k of
// fraction t goes to w[k * N .. k * N + N).
struct linear_lanes {
    static constexpr int kTaps = 2;
    HWY_INLINE void operator()(VF t, float* w, std::size_t N) const
    {
        const DF df;
        hn::Store(t, df, w);
        hn::Store(hn::Sub(setf(1.0f), t), df, w + N);
    }
};

struct keys_lanes {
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
                      dta)),
            df, w + N);
        hn::Store(demote(hn::Add(hn::Mul(hn::Sub(hn::Sub(hn::Mul(setd(da + 2.0), dt), vda), setd(3.0)),
                                     dt2),
                      setd(1.0))),
            df, w + 2 * N);
        hn::Store(demote(hn::Add(hn::Mul(hn::Mul(hn::Sub(dt, setd(2.0)), vda), dt2), dta)), df, w + 3 * N);
    }
};

struct cubic_spline_lanes {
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
struct spline_lanes {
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

}  // namespace HWY_NAMESPACE
}  // namespace warp_general_scan
HWY_AFTER_NAMESPACE();
