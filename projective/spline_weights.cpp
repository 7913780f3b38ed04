#include "projective/spline_weights.h"

// Every rounding point below is deliberate: results are defined to the bit,
// so single and double steps are spelled out with explicit casts.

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

void spline_weight_table(float* table, int32_t n)
{
    // c_0 = 1/n!, one rounded quotient at a time.
    float c = 1.0f;
    for (int32_t d = 2; d <= n; ++d) {
        c = c / static_cast<float>(d);
    }
    table[0] = c;
    // c_k = (-1)^k binom(n + 1, k) / n!, built from c_{k-1}.
    for (int32_t k = 1; k <= n; ++k) {
        const float product = static_cast<float>(n + 2 - k) * table[k - 1];
        table[k] = -(product / static_cast<float>(k));
    }
}

void spline_weights(float* w, float t, const float* table, int32_t n)
{
    for (int32_t j = 0; j <= n; ++j) {
        w[j] = 0.0f;
    }
    for (int32_t i = 0; i <= n; ++i) {
        // (i + t)^n by repeated squaring, lowest bit of n first.
        float x = static_cast<float>(i) + t;
        float r = 1.0f;
        for (uint32_t bits = static_cast<uint32_t>(n); bits != 0; bits >>= 1) {
            if (bits & 1u) {
                r = r * x;
            }
            x = x * x;
        }
        const float p = r;
        // Truncated powers: sample i only reaches weights j >= i.
        for (int32_t j = i; j <= n; ++j) {
            const float term = p * table[j - i];
            w[j] = term + w[j];
        }
    }
}
