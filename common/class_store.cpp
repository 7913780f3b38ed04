#include "common/exact_arithmetic.h"

// The store of a single result in another class (common/class_store.h),
// written once on Highway and built for every instruction set the library
// targets (see projective/vector_targets.h); HWY_DYNAMIC_DISPATCH runs the
// best one the CPU has. Every step is exact or a saturating conversion whose
// result Highway defines on every target: the truncation, the subtraction of
// it, the comparison with a half, the addition of one and the widening to
// double are exact, and the float-to-integer conversions give the nearest
// end of the range for a value beyond it.

#include "common/class_store.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "common/class_store.cpp"
#include "projective/vector_targets.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace warp_class_store {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Full float vectors for the classes of at most 32 bits, and as many floats
// as a vector of doubles holds for the 64-bit ones.
using DF = hn::ScalableTag<float>;
using DD = hn::ScalableTag<double>;
using DFHalf = hn::Rebind<float, DD>;

// The nearest integer, halves away from zero, NaN as 0; infinities stay.
// v - trunc(v) is exact, so the half is decided on the value itself (adding
// 0.5 first would round 0.49999997 up to 1).
template <class D>
HWY_INLINE hn::Vec<D> nearest_or_zero(D d, hn::Vec<D> v)
{
    const hn::Vec<D> whole = hn::Trunc(v);
    const auto half_or_more = hn::Ge(hn::Abs(hn::Sub(v, whole)), hn::Set(d, 0.5f));
    const hn::Vec<D> away = hn::IfThenElseZero(half_or_more, hn::CopySign(hn::Set(d, 1.0f), v));
    return hn::IfThenElseZero(hn::Eq(v, v), hn::Add(whole, away));
}

// Every whole vector of `from` through convert into `to`; the last part
// vector goes through a zero-padded copy, so that no lane reads or writes
// past the arrays.
template <class D, typename T, class Convert>
HWY_INLINE void store_lanes(D d, const float* from, std::size_t count, T* to, const Convert& convert)
{
    const hn::Rebind<T, D> dt;
    const std::size_t N = hn::Lanes(d);
    std::size_t i = 0;
    for (; count - i >= N; i += N) {
        hn::StoreU(convert(hn::LoadU(d, from + i)), dt, to + i);
    }
    if (i == count) {
        return;
    }
    // Unaligned moves: a stack array need not be as aligned as a vector
    // (Win64 aligns the stack to 16 bytes only).
    constexpr std::size_t kMax = hn::MaxLanes(D());
    float rest[kMax] = {};
    T stored[kMax];
    std::memcpy(rest, from + i, (count - i) * sizeof(float));
    hn::StoreU(convert(hn::LoadU(d, rest)), dt, stored);
    std::memcpy(to + i, stored, (count - i) * sizeof(T));
}

// The nearest integer (or infinity) as TI, saturated: values from 2^(bits-1)
// up are set to the top apart, and those below -2^(bits-1) clamped to it, so
// that every conversion the target makes is of a value in range (the emulated
// targets' conversion of 2^(bits-1) itself is not defined). int32 from
// floats, int64 from doubles; the range's ends are exact in either.
template <typename TI, class D>
HWY_INLINE hn::Vec<hn::Rebind<TI, D>> saturated_int(D d, hn::Vec<D> r)
{
    using T = hn::TFromD<D>;
    const hn::Rebind<TI, D> di;
    const T bottom = static_cast<T>(std::numeric_limits<TI>::min());
    const auto high = hn::Ge(r, hn::Set(d, -bottom));
    const hn::Vec<D> in_range = hn::IfThenElseZero(hn::Not(high), hn::Max(r, hn::Set(d, bottom)));
    return hn::IfThenElse(hn::RebindMask(di, high), hn::Set(di, std::numeric_limits<TI>::max()), hn::ConvertTo(di, in_range));
}

// The classes of 8 and 16 bits, and logical (0 to 1): the nearest integer
// clamped to the class's range in float (its ends are exact there), then
// converted and narrowed. The clamp comes first because the narrowing's own
// saturation is not the class's on every target (x86's int32 to uint8 goes
// through unsigned 16 bits, which leaves 32768 to 65535 as 0).
template <typename T>
void store_narrow(const float* from, std::size_t count, T* to, float lowest, float highest)
{
    const DF df;
    const hn::Rebind<int32_t, DF> di;
    const hn::Rebind<T, DF> dt;
    const hn::Vec<DF> low = hn::Set(df, lowest);
    const hn::Vec<DF> high = hn::Set(df, highest);
    store_lanes(df, from, count, to, [&](hn::Vec<DF> v) {
        const hn::Vec<DF> r = hn::Min(hn::Max(nearest_or_zero(df, v), low), high);
        return hn::DemoteTo(dt, hn::ConvertTo(di, r));
    });
}

template <typename T>
void store_narrow(const float* from, std::size_t count, T* to)
{
    store_narrow(from, count, to, static_cast<float>(std::numeric_limits<T>::lowest()),
        static_cast<float>(std::numeric_limits<T>::max()));
}

void store_int32(const float* from, std::size_t count, int32_t* to)
{
    const DF df;
    store_lanes(df, from, count, to, [&](hn::Vec<DF> v) { return saturated_int<int32_t>(df, nearest_or_zero(df, v)); });
}

// From 2^31 up the value less 2^31 (exact) is converted and the top bit
// set, so 2^32 and beyond saturate to 0x7fffffff | 0x80000000.
void store_uint32(const float* from, std::size_t count, uint32_t* to)
{
    const DF df;
    const hn::Rebind<uint32_t, DF> du;
    const hn::Vec<DF> top = hn::Set(df, 2147483648.0f);
    store_lanes(df, from, count, to, [&](hn::Vec<DF> v) {
        const hn::Vec<DF> r = hn::Max(nearest_or_zero(df, v), hn::Zero(df));
        const auto high = hn::Ge(r, top);
        const hn::Vec<DF> low = hn::IfThenElse(high, hn::Sub(r, top), r);
        const hn::Vec<decltype(du)> bits = hn::BitCast(du, saturated_int<int32_t>(df, low));
        return hn::Or(bits, hn::IfThenElseZero(hn::RebindMask(du, high), hn::Set(du, 0x80000000u)));
    });
}

void store_double(const float* from, std::size_t count, double* to)
{
    const DFHalf df;
    const DD dd;
    store_lanes(df, from, count, to, [&](hn::Vec<DFHalf> v) { return hn::PromoteTo(dd, v); });
}

void store_int64(const float* from, std::size_t count, int64_t* to)
{
    const DFHalf df;
    const DD dd;
    store_lanes(df, from, count, to, [&](hn::Vec<DFHalf> v) {
        return saturated_int<int64_t>(dd, hn::PromoteTo(dd, nearest_or_zero(df, v)));
    });
}

// As store_uint32, at 2^63.
void store_uint64(const float* from, std::size_t count, uint64_t* to)
{
    const DFHalf df;
    const DD dd;
    const hn::Rebind<uint64_t, DD> du;
    const hn::Vec<DD> top = hn::Set(dd, 9223372036854775808.0);
    store_lanes(df, from, count, to, [&](hn::Vec<DFHalf> v) {
        const hn::Vec<DD> r = hn::PromoteTo(dd, hn::Max(nearest_or_zero(df, v), hn::Zero(df)));
        const auto high = hn::Ge(r, top);
        const hn::Vec<DD> low = hn::IfThenElse(high, hn::Sub(r, top), r);
        const hn::Vec<decltype(du)> bits = hn::BitCast(du, saturated_int<int64_t>(dd, low));
        return hn::Or(bits, hn::IfThenElseZero(hn::RebindMask(du, high), hn::Set(du, uint64_t{1} << 63)));
    });
}

void store_as(stored_class type, const float* from, std::size_t count, void* to)
{
    switch (type) {
    case stored_class::kSingle: std::memcpy(to, from, count * sizeof(float)); return;
    case stored_class::kDouble: store_double(from, count, static_cast<double*>(to)); return;
    case stored_class::kInt8: store_narrow(from, count, static_cast<int8_t*>(to)); return;
    case stored_class::kUint8: store_narrow(from, count, static_cast<uint8_t*>(to)); return;
    case stored_class::kInt16: store_narrow(from, count, static_cast<int16_t*>(to)); return;
    case stored_class::kUint16: store_narrow(from, count, static_cast<uint16_t*>(to)); return;
    case stored_class::kInt32: store_int32(from, count, static_cast<int32_t*>(to)); return;
    case stored_class::kUint32: store_uint32(from, count, static_cast<uint32_t*>(to)); return;
    case stored_class::kInt64: store_int64(from, count, static_cast<int64_t*>(to)); return;
    case stored_class::kUint64: store_uint64(from, count, static_cast<uint64_t*>(to)); return;
    case stored_class::kLogical: store_narrow(from, count, static_cast<uint8_t*>(to), 0.0f, 1.0f); return;
    }
}

int64_t dispatched_target() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace warp_class_store
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace warp_class_store {
HWY_EXPORT(store_as);
HWY_EXPORT(dispatched_target);
}  // namespace warp_class_store

using namespace warp_class_store;

std::size_t stored_class_bytes(stored_class type)
{
    switch (type) {
    case stored_class::kDouble:
    case stored_class::kInt64:
    case stored_class::kUint64: return 8;
    case stored_class::kSingle:
    case stored_class::kInt32:
    case stored_class::kUint32: return 4;
    case stored_class::kInt16:
    case stored_class::kUint16: return 2;
    default: return 1;
    }
}

void store_single_as(stored_class type, const float* from, std::size_t count, void* to)
{
    if (count == 0) {
        return;
    }
    HWY_DYNAMIC_DISPATCH(store_as)(type, from, count, to);
}

int64_t class_store_dispatched_target()
{
    return HWY_DYNAMIC_DISPATCH(dispatched_target)();
}

#endif  // HWY_ONCE
