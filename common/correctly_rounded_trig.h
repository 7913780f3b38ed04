#pragma once
// Cosine and sine of a double, correctly rounded (to nearest, ties to even)
// for every finite double, so that no result bit depends on the C library a
// build links. Three steps:
//   - the argument is reduced to x = (q + f) * pi/2, |f| <= 1/2, exactly in
//     integers from 1312 bits of 2/pi (Payne and Hanek's method), which
//     leaves f below its exact value by less than 2^-267;
//   - cos or sin of r = f * pi/2 by Taylor series in double-double, good to
//     2^-98 of the result; the bound taken is 2^-90, and where the result
//     plus or minus that bound rounds to one double, that double is it;
//   - else the same series in 320-bit fixed point, good to 2^-264, whose two
//     bounds are rounded exactly and compared the same way.
// Near a multiple of pi/2 the result is about f, and both bounds are
// relative to it as long as f keeps its bits: the double-double step is
// taken only for |f| >= 2^-161. The double nearest such a multiple,
// 6381956970095103 * 2^797, is 2^-61.5 of pi/2 away from it.

#include "common/double_double.h"
#include "common/multi_limb.h"
#include "common/quarter_pi_constants.h"

#include <cstdint>

namespace correctly_rounded_detail {

// x = (quadrant + f) * pi/2 for a finite x > 0, as quadrant mod 4, the sign
// of f and |f| <= 1/2 in fixed point.
struct quarter_turns {
    int quadrant;
    bool negative;
    multi_limb::fixed_point magnitude;
};

// Fraction bits position .. position + 31 of 2/pi, most significant first;
// bits before the point (position < 1) are 0.
inline uint32_t two_over_pi_chunk(int position)
{
    using quarter_pi_constants::kTwoOverPi;
    using quarter_pi_constants::kTwoOverPiWords;
    const int first = position - 1;  // index of the first bit from the point on
    const int word = first >= 0 ? first / 32 : -((31 - first) / 32);
    const int offset = first - 32 * word;
    auto word_at = [](int i) -> uint32_t { return i >= 0 && i < kTwoOverPiWords ? kTwoOverPi[i] : 0; };
    const uint32_t high = word_at(word);
    return offset == 0 ? high : (high << offset) | (word_at(word + 1) >> (32 - offset));
}

inline quarter_turns reduce_to_quarter_turns(double x)
{
    using multi_limb::kFractionBits;
    using multi_limb::kLimbs;
    const multi_limb::double_parts parts = multi_limb::parts_of(x);
    const uint64_t m = parts.mantissa;
    const int e = parts.exponent;
    // x * 2/pi = m * 2^e * sum of b_i 2^-i. A bit b_i with i <= e - 2 adds a
    // multiple of 4 and drops out; the bits after i = e + 320 add less than
    // m * 2^-320 < 2^-267. So x * 2/pi mod 4 is m * W * 2^-320 mod 4, with W
    // the integer of bits e - 1 .. e + 320, cut to its low 352 bits (higher
    // bits only add multiples of 4).
    const int last = e + kFractionBits;
    uint32_t w[kLimbs];
    for (int k = 0; k < kLimbs; ++k) {
        w[k] = two_over_pi_chunk(last - 32 * k - 31);
    }
    const uint32_t m_limbs[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    uint32_t product[kLimbs + 2];
    multi_limb::multiply_limbs(m_limbs, 2, w, kLimbs, product);
    multi_limb::fixed_point fraction{};
    for (int k = 0; k < multi_limb::kFractionLimbs; ++k) {
        fraction[k] = product[k];
    }
    quarter_turns turns{static_cast<int>(product[multi_limb::kFractionLimbs] & 3), false, fraction};
    if ((fraction[multi_limb::kFractionLimbs - 1] >> 31) != 0) {
        // Fraction >= 1/2: one more quarter turn and f = fraction - 1.
        turns.quadrant = (turns.quadrant + 1) & 3;
        turns.negative = true;
        turns.magnitude = multi_limb::subtract(multi_limb::fixed_from_whole(1), fraction);
    }
    return turns;
}

// sin r (sine true) or cos r for |r| <= 0.786 by Horner's rule on the
// Taylor series, T = 1 - t T / ((2j)(2j + 1)) with t = r^2 (cosine:
// (2j - 1)(2j)). The terms after j = 14 are below 2^-111 of the result.
inline dd::double_double double_double_series(dd::double_double r, bool sine)
{
    const dd::double_double t = dd::multiply(r, r);
    dd::double_double sum{1.0, 0.0};
    for (int j = 14; j >= 1; --j) {
        const double divisor = sine ? static_cast<double>((2 * j) * (2 * j + 1))
                                    : static_cast<double>((2 * j - 1) * (2 * j));
        sum = dd::add({1.0, 0.0}, dd::negate(dd::divide(dd::multiply(t, sum), divisor)));
    }
    return sine ? dd::multiply(r, sum) : sum;
}

// The same series in fixed point for 0 <= r <= 0.786; terms after j = 34
// are below 2^-360. Each step cuts by less than 2 units of 2^-320 and shrinks
// the error before it, so the sums are within 2^-312.
inline multi_limb::fixed_point fixed_series(const multi_limb::fixed_point& r, bool sine)
{
    const multi_limb::fixed_point one = multi_limb::fixed_from_whole(1);
    const multi_limb::fixed_point t = multi_limb::multiply(r, r);
    multi_limb::fixed_point sum = one;
    for (int j = 34; j >= 1; --j) {
        const uint32_t divisor = sine ? static_cast<uint32_t>((2 * j) * (2 * j + 1))
                                      : static_cast<uint32_t>((2 * j - 1) * (2 * j));
        sum = multi_limb::subtract(one, multi_limb::divide(multi_limb::multiply(t, sum), divisor));
    }
    return sine ? multi_limb::multiply(r, sum) : sum;
}

// |f| as a double-double cut to 106 bits (below it by less than 2^-105 of
// it), for |f| >= 2^-161.
inline dd::double_double fraction_to_double_double(const multi_limb::fixed_point& f)
{
    const int length = multi_limb::bit_length(f.data(), multi_limb::kLimbs);
    const int shift = length - 53;
    const uint64_t mask = (uint64_t{1} << 53) - 1;
    const uint64_t top = multi_limb::bits_from(f.data(), multi_limb::kLimbs, shift) & mask;
    const uint64_t next = multi_limb::bits_from(f.data(), multi_limb::kLimbs, shift - 53) & mask;
    const double high = static_cast<double>(top) * multi_limb::power_of_two(shift - multi_limb::kFractionBits);
    const double low = static_cast<double>(next) * multi_limb::power_of_two(shift - 53 - multi_limb::kFractionBits);
    return dd::quick_two_sum(high, low);
}

// The fixed-point step alone: correctly rounded sin r or cos r for
// 0 <= r <= 0.786 given within 2^-266 (r itself; absent when r is exact).
inline double fixed_point_series_rounded(const multi_limb::fixed_point& r, bool sine)
{
    const multi_limb::fixed_point value = fixed_series(r, sine);
    const multi_limb::fixed_point error = multi_limb::fixed_from_units(uint64_t{1} << 56);  // 2^-264
    const double nearest = multi_limb::round_to_double(value, 0);
    if (multi_limb::less(value, error)) {
        return nearest;
    }
    const double below = multi_limb::round_to_double(multi_limb::subtract(value, error), 0);
    const double above = multi_limb::round_to_double(multi_limb::add(value, error), 0);
    // Unequal bounds would need a result within 2^-264 of a rounding
    // boundary; the nearest double to the fixed-point sum is then the answer
    // to within that.
    return below == above ? below : nearest;
}

// cos x (sine false) or sin x; use_fixed_point skips the double-double step.
inline double cos_or_sin(double x, bool sine, bool use_fixed_point)
{
    if (!(x - x == 0.0)) {
        return x - x;  // NaN for an infinity or a NaN
    }
    const double ax = x < 0.0 ? -x : x;
    if (ax < 0x1p-27) {
        // sin x = x - x^3/6 + ... lies within 2^-54.5 x of x and cos x within
        // 2^-55 of 1: both round there, and sin(-0) is -0.
        return sine ? x : 1.0;
    }
    const bool reduced = ax > 0.78;
    quarter_turns turns{0, false, {}};
    if (reduced) {
        turns = reduce_to_quarter_turns(ax);
    }
    // sin(q pi/2 + r) is sin r, cos r, -sin r, -cos r for q = 0, 1, 2, 3;
    // cos(q pi/2 + r) is cos r, -sin r, -cos r, sin r.
    const int q = turns.quadrant;
    const bool series_is_sine = sine ? (q % 2 == 0) : (q % 2 == 1);
    bool negative = sine ? q >= 2 : (q == 1 || q == 2);
    if (series_is_sine && turns.negative) {
        negative = !negative;  // sin(-r) = -sin r
    }
    if (sine && x < 0.0) {
        negative = !negative;
    }

    const int length = multi_limb::bit_length(turns.magnitude.data(), multi_limb::kLimbs);
    if (!use_fixed_point && (!reduced || length >= 160)) {
        dd::double_double r{ax, 0.0};
        if (reduced) {
            r = dd::multiply(fraction_to_double_double(turns.magnitude),
                {quarter_pi_constants::kHalfPiHigh, quarter_pi_constants::kHalfPiLow});
        }
        const dd::double_double value = double_double_series(r, series_is_sine);
        const double magnitude = value.high < 0.0 ? -value.high : value.high;
        if (dd::rounds_to_high(value, magnitude * 0x1p-90)) {
            return negative ? -value.high : value.high;
        }
    }

    multi_limb::fixed_point r{};
    if (reduced) {
        multi_limb::fixed_point half_pi{};
        for (int k = 0; k < multi_limb::kLimbs; ++k) {
            half_pi[k] = quarter_pi_constants::kHalfPiLimbs[k];
        }
        r = multi_limb::multiply(turns.magnitude, half_pi);
    } else {
        r = multi_limb::fixed_from_double(ax);  // exact: ax >= 2^-27
    }
    const double result = fixed_point_series_rounded(r, series_is_sine);
    return negative ? -result : result;
}

}  // namespace correctly_rounded_detail

inline double correctly_rounded_cos(double x)
{
    return correctly_rounded_detail::cos_or_sin(x, false, false);
}

inline double correctly_rounded_sin(double x)
{
    return correctly_rounded_detail::cos_or_sin(x, true, false);
}
