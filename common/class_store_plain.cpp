#include "common/exact_arithmetic.h"
#include "common/class_store_plain.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The nearest integer, halves away from zero, formed from the truncation
// by the cast rather than by the C library's round, which is not exact
// everywhere (MinGW-w64's rounds 0.49999997 up to 1). Every float is exact
// in double, and from 2^52 up every double is an integer already.
double nearest_integer(double value)
{
    if (std::fabs(value) >= 4503599627370496.0) {
        return value;
    }
    const double whole = static_cast<double>(static_cast<int64_t>(value));
    return std::fabs(value - whole) >= 0.5 ? whole + std::copysign(1.0, value) : whole;
}

template <typename T>
T nearest_saturated(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    const double r = nearest_integer(static_cast<double>(value));
    const double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
    const double highest = static_cast<double>(std::numeric_limits<T>::max());
    if (r <= lowest) {
        return std::numeric_limits<T>::lowest();
    }
    // The largest 64-bit integers round up to a power of two in double, so
    // the test is "at or above".
    if (r >= highest) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(r);
}

template <typename T, typename Convert>
void each(const float* from, std::size_t count, void* to, Convert convert)
{
    T* out = static_cast<T*>(to);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = convert(from[i]);
    }
}

}  // namespace

void store_single_as_plain(stored_class type, const float* from, std::size_t count, void* to)
{
    switch (type) {
    case stored_class::kSingle: each<float>(from, count, to, [](float v) { return v; }); return;
    case stored_class::kDouble:
        each<double>(from, count, to, [](float v) { return static_cast<double>(v); });
        return;
    case stored_class::kInt8: each<int8_t>(from, count, to, nearest_saturated<int8_t>); return;
    case stored_class::kUint8: each<uint8_t>(from, count, to, nearest_saturated<uint8_t>); return;
    case stored_class::kInt16: each<int16_t>(from, count, to, nearest_saturated<int16_t>); return;
    case stored_class::kUint16: each<uint16_t>(from, count, to, nearest_saturated<uint16_t>); return;
    case stored_class::kInt32: each<int32_t>(from, count, to, nearest_saturated<int32_t>); return;
    case stored_class::kUint32: each<uint32_t>(from, count, to, nearest_saturated<uint32_t>); return;
    case stored_class::kInt64: each<int64_t>(from, count, to, nearest_saturated<int64_t>); return;
    case stored_class::kUint64: each<uint64_t>(from, count, to, nearest_saturated<uint64_t>); return;
    case stored_class::kLogical:
        each<uint8_t>(from, count, to, [](float v) {
            return static_cast<uint8_t>(!std::isnan(v) && nearest_integer(static_cast<double>(v)) >= 1.0);
        });
        return;
    }
}
