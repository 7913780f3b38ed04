#pragma once

#include <cmath>

// Centred B-spline of degree n at x, from its truncated-power expansion in
// long double: the reference the single-precision weights and the prefilter
// are held against.
inline long double exact_bspline(int n, long double x)
{
    long double factorial = 1;
    for (int i = 2; i <= n; ++i) factorial *= i;
    long double sum = 0;
    long double binom = 1;
    for (int k = 0; k <= n + 1; ++k) {
        const long double a = x + (n + 1) / 2.0L - k;
        if (a > 0) sum += ((k & 1) ? -binom : binom) * powl(a, n);
        binom = binom * (n + 1 - k) / (k + 1);
    }
    return sum / factorial;
}
