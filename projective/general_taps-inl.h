// The values of the general scan at a vector of positions: the outside
// test, floors and fractions lane by lane, the nearest pixel (order 0) or
// the Taps x Taps sum over the weights of each axis (every other order).
// Under fill the lanes whose support leaves the input go to the per-pixel
// code; under a boundary mode a vector with any such lane reads every tap
// at its folded index (general_folds-inl.h), and only lanes whose floors lie
// too far off for the folds go to the per-pixel code.
// A part of general_scan.cpp, which includes its parts once per target
// that has double lanes, in the order they build on (see there); a part
// holds no include guard, as foreach_target.h takes it in again for each
// target.

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

#include "common/image_view.h"
#include "projective/general_scan.h"

HWY_BEFORE_NAMESPACE();
namespace warp_general_scan {
namespace HWY_NAMESPACE {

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

// source[index[l]] in lane l, loaded lane by lane (see tap_chunk below).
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

// Lanes whose pixels are not done by the vector: the per-pixel code, from the
// same positions.
HWY_INLINE void finish_lanes(const general_scan_job& job, MF take, VF xpos, VF ypos, float* values,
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

// Lanes whose floors lie too far off for the folds: the per-pixel code,
// which gives NaN positions the background too.
HWY_INLINE VF finish_far_lanes(const general_scan_job& job, MF near, VF value, VF xpos, VF ypos, float* values)
{
    const DF df;
    if (hn::AllTrue(df, near)) {
        return value;
    }
    hn::Store(value, df, values);
    finish_lanes(job, hn::Not(near), xpos, ypos, values, hn::Lanes(df));
    return hn::Load(df, values);
}

// Order 0: the input pixel whose square holds the position.
struct nearest_chunk {
    static constexpr int32_t kReach = 0;  // taps beyond the position's pixel, each way
    const general_scan_job& job;
    folded_axis x_axis{};  // under a mode, the bounds' axes
    folded_axis y_axis{};

    explicit nearest_chunk(const general_scan_job& j)
        : job(j)
    {
        if (job.bounds != nullptr) {
            x_axis = make_folded_axis(job.bounds->ax);
            y_axis = make_folded_axis(job.bounds->ay);
        }
    }

    // Under a mode, a vector with a lane outside: every lane's pixel at its
    // floors folded, as bounded_nearest_at reads it.
    HWY_INLINE VF continued(VF xpos, VF ypos, float* values) const
    {
        const DI di;
        const std::size_t N = hn::Lanes(di);
        const const_image_view s = job.bounds->source;
        VI ix, iy;
        VF tx, ty;
        const MF near = hn::And(folded_floor_lanes(xpos, false, ix, tx), folded_floor_lanes(ypos, false, iy, ty));
        HWY_ALIGN int32_t column[kMaxLanes];
        HWY_ALIGN int32_t row[kMaxLanes];
        folded_tap_offsets<1>(x_axis, ix, static_cast<int32_t>(s.x_step), column, N);
        folded_tap_offsets<1>(y_axis, iy, static_cast<int32_t>(s.y_step), row, N);
        const VF value = gather(s.data, hn::Add(hn::Load(di, column), hn::Load(di, row)));
        return finish_far_lanes(job, near, value, xpos, ypos, values);
    }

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
        if (job.bounds != nullptr && !hn::AllTrue(di, in)) {
            return continued(xpos, ypos, values);
        }
        const VF bg = setf(job.background);
        if (hn::AllFalse(di, in)) {
            return bg;
        }
        const VI offset = hn::IfThenElseZero(in,
            hn::Add(hn::Mul(ix, hn::Set(di, static_cast<int32_t>(s.x_step))),
                hn::Mul(iy, hn::Set(di, static_cast<int32_t>(s.y_step)))));
        return hn::IfThenElse(hn::RebindMask(df, in), gather(s.data, offset), bg);
    }
};

// The taps are read lane by lane, each lane's from its own first tap at the
// same fixed offsets, one tap at a time, rather than by vector
// gathers: on the machines measured (AMD Zen 4) a gather of 8 floats costs
// several times the 8 loads it stands for.

// Every other order: the Taps x Taps sum over the weights of each axis.
template <typename Weights>
struct tap_chunk {
    static constexpr int kTaps = Weights::kTaps;
    static constexpr int32_t kReach = kTaps / 2;
    const general_scan_job& job;
    Weights weights;
    int32_t offsets[kTaps * kTaps];  // of tap (r, k) from the top-left tap
    folded_axis x_axis{};            // under a mode, the bounds' axes
    folded_axis y_axis{};

    tap_chunk(const general_scan_job& j, Weights w)
        : job(j)
        , weights(w)
    {
        for (int r = 0; r < kTaps; ++r) {
            for (int k = 0; k < kTaps; ++k) {
                offsets[r * kTaps + k] = static_cast<int32_t>(r * job.source.y_step + k * job.source.x_step);
            }
        }
        if (job.bounds != nullptr) {
            x_axis = make_folded_axis(job.bounds->ax);
            y_axis = make_folded_axis(job.bounds->ay);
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
        if constexpr (kTaps == 8 && hn::MaxLanes(DF()) == 8) {
            const DF df;
            constexpr std::size_t N = 8;
            const const_image_view s = job.source;
            if (s.x_step == 1) {
                for (int r = 0; r < kTaps; ++r) {
                    const int32_t row = offsets[r * kTaps];
                    VF taps[8];
                    for (std::size_t l = 0; l < N; ++l) {
                        taps[l] = hn::LoadU(df, lane_first[l] + row);
                    }
                    warp_lanes::HWY_NAMESPACE::transpose_square(df, taps);
                    const VF wyr = hn::Load(df, wy + (kTaps - 1 - r) * N);
                    for (int k = 0; k < kTaps; ++k) {
                        value = hn::Add(value, hn::Mul(hn::Mul(wyr, hn::Load(df, wx + (kTaps - 1 - k) * N)), taps[k]));
                    }
                }
                return true;
            }
            if (s.y_step == 1) {
                // Columns load whole; tap (r, k) waits in column_taps until
                // the rows-outer sum reaches it.
                HWY_ALIGN float column_taps[kTaps * kTaps * N];
                for (int k = 0; k < kTaps; ++k) {
                    const int32_t column = offsets[k];
                    VF taps[8];
                    for (std::size_t l = 0; l < N; ++l) {
                        taps[l] = hn::LoadU(df, lane_first[l] + column);
                    }
                    warp_lanes::HWY_NAMESPACE::transpose_square(df, taps);
                    for (int r = 0; r < kTaps; ++r) {
                        hn::Store(taps[r], df, column_taps + (r * kTaps + k) * N);
                    }
                }
                for (int r = 0; r < kTaps; ++r) {
                    const VF wyr = hn::Load(df, wy + (kTaps - 1 - r) * N);
                    for (int k = 0; k < kTaps; ++k) {
                        const VF c = hn::Load(df, column_taps + (r * kTaps + k) * N);
                        value = hn::Add(value, hn::Mul(hn::Mul(wyr, hn::Load(df, wx + (kTaps - 1 - k) * N)), c));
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

    // Under a mode, a vector with a lane whose support is not inside: every
    // lane's taps at their folded indices, summed in bounded_tap_sum's order.
    // Each lane's taps of a row start from the row's entry, each column's
    // offset then added: the folds break the fixed offsets of the taps.
    HWY_INLINE VF continued_sum(VF xpos, VF ypos, float* values) const
    {
        const DF df;
        const DI di;
        const std::size_t N = hn::Lanes(df);
        constexpr int32_t n = kTaps / 2;
        const const_image_view s = job.bounds->source;
        VI ix, iy;
        VF tx, ty;
        const MF near = hn::And(folded_floor_lanes(xpos, true, ix, tx), folded_floor_lanes(ypos, true, iy, ty));
        HWY_ALIGN float wx[kTaps * kMaxLanes];
        HWY_ALIGN float wy[kTaps * kMaxLanes];
        weights(tx, wx, N);
        weights(ty, wy, N);
        HWY_ALIGN int32_t columns[kTaps * kMaxLanes];
        HWY_ALIGN int32_t rows[kTaps * kMaxLanes];
        const VI back = hn::Set(di, n - 1);
        folded_tap_offsets<kTaps>(x_axis, hn::Sub(ix, back), static_cast<int32_t>(s.x_step), columns, N);
        folded_tap_offsets<kTaps>(y_axis, hn::Sub(iy, back), static_cast<int32_t>(s.y_step), rows, N);
        VF value = hn::Zero(df);
        for (int r = 0; r < kTaps; ++r) {
            const float* row_first[kMaxLanes];
            for (std::size_t l = 0; l < N; ++l) {
                row_first[l] = s.data + rows[static_cast<std::size_t>(r) * N + l];
            }
            const VF wyr = hn::Load(df, wy + (kTaps - 1 - r) * N);
            for (int k = 0; k < kTaps; ++k) {
                const int32_t* column = columns + static_cast<std::size_t>(k) * N;
                HWY_ALIGN float got[kMaxLanes];
                for (std::size_t l = 0; l < N; ++l) {
                    got[l] = row_first[l][column[l]];
                }
                const VF c = hn::Load(df, got);
                value = hn::Add(value, hn::Mul(hn::Mul(wyr, hn::Load(df, wx + (kTaps - 1 - k) * N)), c));
            }
        }
        return finish_far_lanes(job, near, value, xpos, ypos, values);
    }

    HWY_INLINE VF operator()(VF xpos, VF ypos, float* values) const
    {
        const DF df;
        const DI di;
        const std::size_t N = hn::Lanes(df);
        constexpr int32_t n = kTaps / 2;
        const const_image_view s = job.source;
        VI ix, iy;
        VF tx, ty;
        const MF inside = hn::And(axis_lanes(xpos, s.width, ix, tx), axis_lanes(ypos, s.height, iy, ty));
        const MI interior = hn::And(hn::RebindMask(di, inside),
            hn::And(hn::And(hn::Gt(ix, hn::Set(di, n - 2)), hn::Lt(ix, hn::Set(di, s.width - n))),
                hn::And(hn::Gt(iy, hn::Set(di, n - 2)), hn::Lt(iy, hn::Set(di, s.height - n)))));
        if (job.bounds != nullptr && !hn::AllTrue(di, interior)) {
            return continued_sum(xpos, ypos, values);
        }
        const VF bg = setf(job.background);
        if (hn::AllFalse(df, inside)) {
            return bg;
        }
        VF value = hn::Zero(df);
        if (!hn::AllFalse(di, interior)) {
            HWY_ALIGN float wx[kTaps * kMaxLanes];
            HWY_ALIGN float wy[kTaps * kMaxLanes];
            weights(tx, wx, N);
            weights(ty, wy, N);
            const VI first = hn::IfThenElseZero(interior,
                hn::Add(hn::Mul(hn::Sub(ix, hn::Set(di, n - 1)), hn::Set(di, static_cast<int32_t>(s.x_step))),
                    hn::Mul(hn::Sub(iy, hn::Set(di, n - 1)), hn::Set(di, static_cast<int32_t>(s.y_step)))));
            HWY_ALIGN int32_t at[kMaxLanes];
            hn::Store(first, di, at);
            const float* lane_first[kMaxLanes];
            for (std::size_t l = 0; l < N; ++l) {
                lane_first[l] = s.data + at[l];
            }
            if (!sum_by_transposing(lane_first, wx, wy, value)) {
                for (int r = 0; r < kTaps; ++r) {
                    const VF wyr = hn::Load(df, wy + (kTaps - 1 - r) * N);
                    for (int k = 0; k < kTaps; ++k) {
                        const VF c = gather_tap(lane_first, offsets[r * kTaps + k], N);
                        value = hn::Add(value, hn::Mul(hn::Mul(wyr, hn::Load(df, wx + (kTaps - 1 - k) * N)), c));
                    }
                }
            }
        }
        value = hn::IfThenElse(inside, value, bg);
        // Under fill (under a mode every lane is interior here).
        const MF boundary = hn::AndNot(hn::RebindMask(df, interior), inside);
        if (!hn::AllFalse(df, boundary)) {
            hn::Store(value, df, values);
            finish_lanes(job, boundary, xpos, ypos, values, N);
            value = hn::Load(df, values);
        }
        return value;
    }
};

}  // namespace HWY_NAMESPACE
}  // namespace warp_general_scan
HWY_AFTER_NAMESPACE();
