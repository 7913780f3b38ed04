#include "common/exact_arithmetic.h"
#include "projective/spline_weights.h"

// Every rounding point below is deliberate: results are defined to the bit,
// so single and double steps are spelled out with explicit casts.

// Keys' cubic convolution kernel: R. G. Keys, "Cubic convolution
// interpolation for digital image processing", IEEE Transactions on
// Acoustics, Speech, and Signal Processing 29(6), 1153-1160, 1981. The four
// weights are the kernel's two pieces at distances t + 1, t, 1 - t, 2 - t,
// with parameter a (a = -0.5 is Keys' choice, exact for quadratics).
void keys_weights(float* w, float t, float a)
{
    const float ta = t * a;
    const float t2 = t * t;
    const float t2a = t2 * a;

    const double dt = static_cast<double>(t);
    const double da = static_cast<double>(a);
    const double dta = static_cast<double>(ta);
    const double dt2 = static_cast<double>(t2);
    const double dt2a = static_cast<double>(t2a);

    w[0] = static_cast<float>(dt2a * (1.0 - dt));
    w[1] = static_cast<float>(((2.0 * da + 3.0) - (da + 2.0) * dt) * dt2 - dta);
    w[2] = static_cast<float>((((da + 2.0) * dt - da) - 3.0) * dt2 + 1.0);
    w[3] = static_cast<float>(((dt - 2.0) * da) * dt2 + dta);
}

// The centred B-splines and their interpolation from prefiltered
// coefficients: M. Unser, "Splines: a perfect fit for signal and image
// processing", IEEE Signal Processing Magazine 16(6), 22-38, 1999.

// The cubic B-spline at distances t + 1, t, 1 - t, 2 - t, in closed form.
void cubic_spline_weights(float* w, float t)
{
    // Ten-decimal constants, not 1/6 and 2/3: the weights are defined with them.
    const double sixth = 0.1666666666;
    const double two_thirds = 0.6666666666;

    const double dt = static_cast<double>(t);
    const float u = static_cast<float>(1.0 - dt);
    const double du = static_cast<double>(u);

    w[0] = static_cast<float>(((dt * sixth) * dt) * dt);
    w[1] = static_cast<float>(two_thirds - ((du * 0.5) * du) * (dt + 1.0));
    w[2] = static_cast<float>(two_thirds - ((dt * 0.5) * dt) * (2.0 - dt));
    w[3] = static_cast<float>(((du * sixth) * du) * du);
}

// The truncated-power sum adds terms of alternating sign that reach about
// 2e5 at order 11 while the weights stay below 1: in single precision the
// cancellation leaves errors up to 0.15. Double precision keeps the sum within
// about 1e-10, so each weight comes out within single rounding of the exact
// B-spline value once it is rounded to single, once, at the end.

// The B-spline of order n as a sum of truncated powers (Unser 1999, above):
// beta_n(x) = sum_k (-1)^k binom(n + 1, k) (x + (n + 1) / 2 - k)_+^n / n!.
void spline_weight_table(double* table, int32_t n)
{
    // c_0 = 1/n!, one rounded quotient at a time.
    double c = 1.0;
    for (int32_t d = 2; d <= n; ++d) {
        c = c / static_cast<double>(d);
    }
    table[0] = c;
    // c_k = (-1)^k binom(n + 1, k) / n!, built from c_{k-1}.
    for (int32_t k = 1; k <= n; ++k) {
        const double product = static_cast<double>(n + 2 - k) * table[k - 1];
        table[k] = -(product / static_cast<double>(k));
    }
}

void spline_weights(float* w, float t, const double* table, int32_t n)
{
    // At most 12 weights: the orders the resampler uses stop at 11.
    double sum[12];
    for (int32_t j = 0; j <= n; ++j) {
        sum[j] = 0.0;
    }
    for (int32_t i = 0; i <= n; ++i) {
        // (i + t)^n by repeated squaring, lowest bit of n first.
        double x = static_cast<double>(i) + static_cast<double>(t);
        double r = 1.0;
        for (uint32_t bits = static_cast<uint32_t>(n); bits != 0; bits >>= 1) {
            if (bits & 1u) {
                r = r * x;
            }
            x = x * x;
        }
        const double p = r;
        // Truncated powers: sample i only reaches weights j >= i.
        for (int32_t j = i; j <= n; ++j) {
            const double term = p * table[j - i];
            sum[j] = term + sum[j];
        }
    }
    for (int32_t j = 0; j <= n; ++j) {
        w[j] = static_cast<float>(sum[j]);
    }
}
