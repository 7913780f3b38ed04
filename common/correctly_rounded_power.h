#pragma once
// z^k for a double z and a whole k >= 0, correctly rounded (to nearest,
// ties to even), subnormal results and underflow to a signed zero
// included, so that no result bit depends on the C library a build links.
// Three steps:
//   - z = m 2^t with m odd: where m^k < 2^54 the power is computed exactly
//     and rounded once (every power that is a double or lies half-way
//     between two is such a one);
//   - binary powering in double-double with a separate exponent; each
//     product errs by less than 2^-104 and squaring doubles the error
//     before it, so the result is within (2k + 31) 2^-104; the bound taken
//     is (k + 64) 2^-100, and where the result plus or minus that rounds to
//     one double (a normal one), that double is it;
//   - else the same powering in 320-bit fixed point, within (8k + 248)
//     2^-320 of its mantissa, whose two bounds are rounded exactly and
//     compared the same way.

#include "common/double_double.h"
#include "common/multi_limb.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace correctly_rounded_detail {

// z as m 2^t with m odd, for z != 0 finite (sign ignored).
inline void odd_part(double z, uint64_t* m, int* t)
{
    const multi_limb::double_parts parts = multi_limb::parts_of(z);
    uint64_t mantissa = parts.mantissa;
    int exponent = parts.exponent;
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        ++exponent;
    }
    *m = mantissa;
    *t = exponent;
}

inline int bit_count(uint64_t m)
{
    int bits = 0;
    while (m != 0) {
        m >>= 1;
        ++bits;
    }
    return bits;
}

// Exact m^k 2^(t k) rounded, where m^k < 2^54; false where it is larger.
inline bool exact_power(uint64_t m, int t, int32_t k, double* result)
{
    const uint64_t limit = (uint64_t{1} << 54) - 1;
    uint64_t p = 1;
    if (m != 1) {
        for (int32_t i = 0; i < k; ++i) {
            if (p > limit / m) {
                return false;
            }
            p *= m;
        }
    }
    const uint32_t limbs[2] = {static_cast<uint32_t>(p), static_cast<uint32_t>(p >> 32)};
    *result = multi_limb::round_to_double(limbs, 2, static_cast<int64_t>(t) * k);
    return true;
}

// Scales v.high into [1, 2), adding its exponent to *exponent.
inline void normalize(dd::double_double* v, int64_t* exponent)
{
    const int e = static_cast<int>((dd::bits_of(v->high) >> 52) & 0x7ff) - 1023;
    const double scale = multi_limb::power_of_two(-e);
    v->high = v->high * scale;
    v->low = v->low * scale;
    *exponent += e;
}

// The double-double step: true and the result where it decides it.
inline bool double_double_power(uint64_t m, int t, int32_t k, double* result)
{
    const int m_bits = bit_count(m);
    dd::double_double base{static_cast<double>(m) * multi_limb::power_of_two(1 - m_bits), 0.0};
    int64_t base_exponent = static_cast<int64_t>(t) + m_bits - 1;
    dd::double_double power{1.0, 0.0};
    int64_t exponent = 0;
    const bool shrinking = base_exponent < 0;  // |z| < 1: every factor is below 1
    for (int32_t rest = k;;) {
        if ((rest & 1) != 0) {
            power = dd::multiply(power, base);
            exponent += base_exponent;
            normalize(&power, &exponent);
        }
        rest >>= 1;
        if (shrinking && exponent < -1080) {
            *result = 0.0;  // below 2^-1079 and falling: rounds to 0
            return true;
        }
        if (rest == 0) {
            break;
        }
        base = dd::multiply(base, base);
        base_exponent *= 2;
        normalize(&base, &base_exponent);
    }
    if (exponent > 1023) {
        *result = std::numeric_limits<double>::infinity();
        return true;
    }
    if (exponent < -1021) {
        return false;  // subnormal or near it: the fixed-point step rounds it
    }
    const double error = power.high * ((static_cast<double>(k) + 64.0) * 0x1p-100);
    if (!dd::rounds_to_high(power, error)) {
        return false;
    }
    *result = power.high * multi_limb::power_of_two(static_cast<int>(exponent));
    return true;
}

// Scales a into [1, 2) where it lies in [2, 4), adding to *exponent.
inline void normalize(multi_limb::fixed_point* a, int64_t* exponent)
{
    if ((*a)[multi_limb::kFractionLimbs] >= 2) {
        *a = multi_limb::halve(*a);
        *exponent += 1;
    }
}

inline double fixed_point_power(uint64_t m, int t, int32_t k)
{
    const int m_bits = bit_count(m);
    multi_limb::fixed_point base = multi_limb::fixed_from_double(
        static_cast<double>(m) * multi_limb::power_of_two(1 - m_bits));
    int64_t base_exponent = static_cast<int64_t>(t) + m_bits - 1;
    multi_limb::fixed_point power = multi_limb::fixed_from_whole(1);
    int64_t exponent = 0;
    for (int32_t rest = k;;) {
        if ((rest & 1) != 0) {
            power = multi_limb::multiply(power, base);
            exponent += base_exponent;
            normalize(&power, &exponent);
        }
        rest >>= 1;
        if (rest == 0) {
            break;
        }
        base = multi_limb::multiply(base, base);
        base_exponent *= 2;
        normalize(&base, &base_exponent);
    }
    const uint64_t error_units = 16 * (static_cast<uint64_t>(k) + 64);
    const multi_limb::fixed_point error = multi_limb::fixed_from_units(error_units);
    const double below = multi_limb::round_to_double(multi_limb::subtract(power, error), exponent);
    const double above = multi_limb::round_to_double(multi_limb::add(power, error), exponent);
    // Unequal bounds would need z^k within 2^-286 of a rounding boundary
    // without being on it (those are the exact cases); the fixed-point
    // value's nearest double is then the answer to within that.
    return below == above ? below : multi_limb::round_to_double(power, exponent);
}

// z^k; use_fixed_point skips the double-double step.
inline double power(double z, int32_t k, bool use_fixed_point)
{
    if (k < 0 || z != z) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (k == 0) {
        return 1.0;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &z, sizeof bits);
    const bool negative = (bits >> 63) != 0 && (k & 1) != 0;
    const uint64_t magnitude_bits = bits & ~(uint64_t{1} << 63);
    double result = 0.0;
    if (magnitude_bits == 0) {
        result = 0.0;
    } else if (magnitude_bits == uint64_t{0x7ff} << 52) {
        result = std::numeric_limits<double>::infinity();
    } else {
        uint64_t m = 0;
        int t = 0;
        odd_part(z, &m, &t);
        if (!exact_power(m, t, k, &result)
            && (use_fixed_point || !double_double_power(m, t, k, &result))) {
            result = fixed_point_power(m, t, k);
        }
    }
    return negative ? -result : result;
}

}  // namespace correctly_rounded_detail

// z^k for a whole k >= 0 (NaN for k < 0).
inline double correctly_rounded_power(double z, int32_t k)
{
    return correctly_rounded_detail::power(z, k, false);
}
