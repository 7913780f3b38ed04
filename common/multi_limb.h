#pragma once
// Unsigned fixed-point numbers of 352 bits (32 integer bits, 320 fraction
// bits) in 32-bit limbs, and the one exact rounding of such a number to a
// double. They carry the correctly rounded functions through the cases a
// double-double cannot decide: every operation is on integers, so its
// result and its error bound are the same on every compiler and CPU.

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace multi_limb {

constexpr int kFractionLimbs = 10;
constexpr int kLimbs = kFractionLimbs + 1;
constexpr int kFractionBits = 32 * kFractionLimbs;

// Little-endian limbs: the value is the sum of limb[i] * 2^(32 (i - 10)), so
// limb[kFractionLimbs] is the integer part and one unit of limb[0] is 2^-320.
using fixed_point = std::array<uint32_t, kLimbs>;

// A finite double's magnitude as mantissa * 2^exponent: the mantissa with
// its leading bit (none for a subnormal), the exponent that of its lowest
// bit.
struct double_parts {
    uint64_t mantissa;
    int exponent;
};

inline double_parts parts_of(double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    double_parts parts{bits & ((uint64_t{1} << 52) - 1), -1074};
    if (biased != 0) {
        parts.mantissa |= uint64_t{1} << 52;
        parts.exponent = biased - 1075;
    }
    return parts;
}

// The whole product of the integers in a (a_count limbs) and b (b_count
// limbs), into product (a_count + b_count limbs).
inline void multiply_limbs(const uint32_t* a, int a_count, const uint32_t* b, int b_count,
    uint32_t* product)
{
    for (int k = 0; k < a_count + b_count; ++k) {
        product[k] = 0;
    }
    for (int i = 0; i < a_count; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < b_count; ++j) {
            const uint64_t t = static_cast<uint64_t>(a[i]) * b[j] + product[i + j] + carry;
            product[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        product[i + b_count] = static_cast<uint32_t>(carry);
    }
}

inline fixed_point fixed_from_whole(uint32_t whole)
{
    fixed_point a{};
    a[kFractionLimbs] = whole;
    return a;
}

// 2^-320 * units (units below 2^64).
inline fixed_point fixed_from_units(uint64_t units)
{
    fixed_point a{};
    a[0] = static_cast<uint32_t>(units);
    a[1] = static_cast<uint32_t>(units >> 32);
    return a;
}

// A double in [0, 2^32) whose lowest set bit is at or above 2^-320 is held
// exactly.
inline fixed_point fixed_from_double(double x)
{
    const double_parts parts = parts_of(x);
    fixed_point a{};
    for (int bit = 0; bit < 53; ++bit) {
        if ((parts.mantissa >> bit) & 1) {
            const int position = parts.exponent + bit + kFractionBits;  // bit index in the limbs
            if (position >= 0 && position < 32 * kLimbs) {
                a[position / 32] |= uint32_t{1} << (position % 32);
            }
        }
    }
    return a;
}

inline fixed_point add(const fixed_point& a, const fixed_point& b)
{
    fixed_point sum{};
    uint64_t carry = 0;
    for (int i = 0; i < kLimbs; ++i) {
        const uint64_t t = static_cast<uint64_t>(a[i]) + b[i] + carry;
        sum[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    return sum;
}

// a - b for a >= b.
inline fixed_point subtract(const fixed_point& a, const fixed_point& b)
{
    fixed_point difference{};
    uint64_t borrow = 0;
    for (int i = 0; i < kLimbs; ++i) {
        const uint64_t t = static_cast<uint64_t>(a[i]) - b[i] - borrow;
        difference[i] = static_cast<uint32_t>(t);
        borrow = (t >> 32) & 1;
    }
    return difference;
}

inline bool less(const fixed_point& a, const fixed_point& b)
{
    for (int i = kLimbs - 1; i >= 0; --i) {
        if (a[i] != b[i]) {
            return a[i] < b[i];
        }
    }
    return false;
}

// a * b cut to 320 fraction bits: below the exact product by less than
// 2^-320. The product must be below 2^32.
inline fixed_point multiply(const fixed_point& a, const fixed_point& b)
{
    uint32_t wide[2 * kLimbs];
    multiply_limbs(a.data(), kLimbs, b.data(), kLimbs, wide);
    fixed_point product{};
    for (int i = 0; i < kLimbs; ++i) {
        product[i] = wide[i + kFractionLimbs];
    }
    return product;
}

// a / divisor cut to 320 fraction bits: below the exact quotient by less
// than 2^-320.
inline fixed_point divide(const fixed_point& a, uint32_t divisor)
{
    fixed_point quotient{};
    uint64_t remainder = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
        const uint64_t t = (remainder << 32) | a[i];
        quotient[i] = static_cast<uint32_t>(t / divisor);
        remainder = t % divisor;
    }
    return quotient;
}

// a / 2, cut.
inline fixed_point halve(const fixed_point& a)
{
    fixed_point half{};
    for (int i = 0; i < kLimbs; ++i) {
        const uint32_t above = i + 1 < kLimbs ? a[i + 1] : 0;
        half[i] = (a[i] >> 1) | (above << 31);
    }
    return half;
}

// Number of significant bits of the limbs read as one integer (0 for zero).
inline int bit_length(const uint32_t* limbs, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (limbs[i] != 0) {
            int bits = 32;
            while (((limbs[i] >> (bits - 1)) & 1) == 0) {
                --bits;
            }
            return 32 * i + bits;
        }
    }
    return 0;
}

inline uint32_t limb_or_zero(const uint32_t* limbs, int count, int i)
{
    return i >= 0 && i < count ? limbs[i] : 0;
}

inline bool bit_at(const uint32_t* limbs, int count, int position)
{
    if (position < 0 || position >= 32 * count) {
        return false;
    }
    return ((limbs[position / 32] >> (position % 32)) & 1) != 0;
}

// Bits position .. position + 63 of the integer (position >= 0), as an
// integer.
inline uint64_t bits_from(const uint32_t* limbs, int count, int position)
{
    const int word = position / 32;
    const int offset = position % 32;
    const uint64_t low = limb_or_zero(limbs, count, word)
        | (static_cast<uint64_t>(limb_or_zero(limbs, count, word + 1)) << 32);
    const uint64_t high = limb_or_zero(limbs, count, word + 2);
    return offset == 0 ? low : (low >> offset) | (high << (64 - offset));
}

inline bool any_bit_below(const uint32_t* limbs, int count, int position)
{
    for (int i = 0; i < count && 32 * i < position; ++i) {
        const int below = position - 32 * i;  // bits of limb i under the position
        const uint32_t mask = below >= 32 ? 0xffffffffu : (uint32_t{1} << below) - 1;
        if ((limbs[i] & mask) != 0) {
            return true;
        }
    }
    return false;
}

// 2^exponent for exponent in -1074 .. 1023, from its bits.
inline double power_of_two(int exponent)
{
    const uint64_t bits = exponent >= -1022
        ? static_cast<uint64_t>(exponent + 1023) << 52
        : uint64_t{1} << (exponent + 1074);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The integer held in the limbs times 2^exponent, rounded to the nearest
// double, ties to even: subnormal results and underflow to zero included,
// and overflow to infinity.
inline double round_to_double(const uint32_t* limbs, int count, int64_t exponent)
{
    const int length = bit_length(limbs, count);
    if (length == 0) {
        return 0.0;
    }
    const int64_t lead = exponent + length - 1;  // exponent of the leading bit
    if (lead > 1100) {
        return std::numeric_limits<double>::infinity();
    }
    if (lead < -1100) {
        return 0.0;
    }
    // The result is a whole number of ulps 2^ulp.
    const int64_t ulp = lead - 52 > -1074 ? lead - 52 : -1074;
    const int64_t shift = ulp - exponent;  // bits below the ulp
    uint64_t whole = 0;
    if (shift <= 0) {
        // length <= 53 here: the value is already a whole number of ulps.
        whole = bits_from(limbs, count, 0) << (-shift);
    } else {
        const int s = static_cast<int>(shift);
        whole = bits_from(limbs, count, s);
        if (bit_at(limbs, count, s - 1) && (any_bit_below(limbs, count, s - 1) || (whole & 1))) {
            ++whole;
        }
    }
    if (whole == 0) {
        return 0.0;
    }
    if (ulp > 971) {
        return std::numeric_limits<double>::infinity();  // whole >= 2^52, so the value is at least 2^1024
    }
    return static_cast<double>(whole) * power_of_two(static_cast<int>(ulp));
}

inline double round_to_double(const fixed_point& a, int64_t exponent)
{
    return round_to_double(a.data(), kLimbs, exponent - kFractionBits);
}

}  // namespace multi_limb
