#pragma once
// Double-double arithmetic: a value is the unevaluated sum high + low of two
// doubles, |low| at most an ulp of high, which carries about 106 bits. Every
// step is a plain IEEE operation whose rounding the error-free
// transformations undo, so it needs no fused multiply-add and gives the same
// bits wherever contraction is off (common/exact_arithmetic.h).

#include <cstdint>
#include <cstring>

namespace dd {

struct double_double {
    double high;
    double low;
};

// a + b exactly, for |a| >= |b| or a == 0.
inline double_double quick_two_sum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly.
inline double_double two_sum(double a, double b)
{
    const double s = a + b;
    const double b_part = s - a;
    return {s, (a - (s - b_part)) + (b - b_part)};
}

// Dekker's split of a (|a| below 2^995) into two halves of 26 bits each.
inline double_double split(double a)
{
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double high = c - (c - a);
    return {high, a - high};
}

// a * b exactly (no overflow or underflow in the parts).
inline double_double two_product(double a, double b)
{
    const double p = a * b;
    const double_double x = split(a);
    const double_double y = split(b);
    const double error = ((x.high * y.high - p) + x.high * y.low + x.low * y.high) + x.low * y.low;
    return {p, error};
}

inline double_double add(double_double a, double_double b)
{
    const double_double s = two_sum(a.high, b.high);
    const double_double t = two_sum(a.low, b.low);
    double_double u = quick_two_sum(s.high, s.low + t.high);
    return quick_two_sum(u.high, u.low + t.low);
}

inline double_double multiply(double_double a, double_double b)
{
    const double_double p = two_product(a.high, b.high);
    return quick_two_sum(p.high, p.low + (a.high * b.low + a.low * b.high));
}

// a / d for a whole number d below 2^26.
inline double_double divide(double_double a, double d)
{
    const double q = a.high / d;
    const double_double back = two_product(q, d);
    const double remainder = ((a.high - back.high) - back.low) + a.low;
    return quick_two_sum(q, remainder / d);
}

inline double_double negate(double_double a)
{
    return {-a.high, -a.low};
}

inline uint64_t bits_of(double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double from_bits(uint64_t bits)
{
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Whether every real within error of a.high + a.low rounds to a.high (to
// nearest): a.high must be finite and non-zero, |a.low| at most half its
// ulp, and error small against that ulp. The half gaps to the neighbours are
// exact; the margin covers the rounding of low +- error.
inline bool rounds_to_high(double_double a, double error)
{
    const uint64_t bits = bits_of(a.high);
    const double away = from_bits(bits + 1);    // next double further from 0
    const double toward = from_bits(bits - 1);  // next double nearer to 0
    const double half_away = 0.5 * (away - a.high);
    const double half_toward = 0.5 * (toward - a.high);
    const double margin = 1.0 - 1.0 / 1073741824.0;  // 1 - 2^-30
    const double up = a.low + error;
    const double down = a.low - error;
    if (a.high > 0.0) {
        return up < half_away * margin && down > half_toward * margin;
    }
    return down > half_away * margin && up < half_toward * margin;
}

}  // namespace dd
