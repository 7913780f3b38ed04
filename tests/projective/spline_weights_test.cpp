#include "projective/spline_weights.h"

#include <gtest/gtest.h>

#include "common/pixel_buffer.h"
#include "projective/projective_resample.h"
#include "tests/projective/exact_bspline.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Keys' kernel at distance x with parameter a.
double keys_kernel(double x, double a)
{
    x = std::fabs(x);
    if (x <= 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
    if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
    return 0;
}

// A dense grid of fractions with few bits, k/4096, and as many with a full
// mantissa (the fractional parts of k times the golden ratio), which is where
// a float step in the reference or the weights would show.
std::vector<float> dense_fractions()
{
    std::vector<float> t;
    for (int k = 0; k <= 4096; ++k) t.push_back(k / 4096.0f);
    for (int k = 1; k <= 4096; ++k) {
        const double golden = 0.6180339887498949 * k;
        t.push_back(static_cast<float>(golden - std::floor(golden)));
    }
    return t;
}

// The exact weight of entry j of order n at fraction t; t is widened first so
// that t + j is not rounded to single on the way.
long double exact_weight(int n, float t, int j)
{
    return exact_bspline(n, static_cast<long double>(t) + j - (n + 1) / 2.0L);
}

// Half the spacing of the floats around v: the most that rounding v to
// single can move it.
double half_ulp(long double v)
{
    const float f = std::fabs(static_cast<float>(v));
    return 0.5 * (std::nextafter(f, 2.0f) - f);
}

}  // namespace

TEST(KeysWeights, ValuesAtWholeAndHalfFractions)
{
    for (float a : {-0.5f, -0.75f, -1.0f, 0.3f}) {
        float w[4];
        keys_weights(w, 0.0f, a);
        EXPECT_EQ(w[0], 0.0f);
        EXPECT_EQ(w[1], 0.0f);
        EXPECT_EQ(w[2], 1.0f);
        EXPECT_EQ(w[3], 0.0f);
        keys_weights(w, 1.0f, a);
        EXPECT_EQ(w[0], 0.0f);
        EXPECT_EQ(w[1], 1.0f);
        EXPECT_EQ(w[2], 0.0f);
        EXPECT_EQ(w[3], 0.0f);
    }
    float w[4];
    keys_weights(w, 0.5f, -0.5f);
    EXPECT_EQ(w[0], -1.0f / 16);
    EXPECT_EQ(w[1], 9.0f / 16);
    EXPECT_EQ(w[2], 9.0f / 16);
    EXPECT_EQ(w[3], -1.0f / 16);
}

// Entry j weights the tap at offset 2 - j, so it is K at distance |2 - j - t|.
TEST(KeysWeights, FollowKernelAtEachTapDistance)
{
    for (float a : {-0.5f, -0.75f, -2.0f}) {
        for (int i = 0; i <= 64; ++i) {
            const float t = i / 64.0f;
            float w[4];
            keys_weights(w, t, a);
            for (int j = 0; j < 4; ++j) {
                EXPECT_NEAR(w[j], keys_kernel(2 - j - t, a), 2e-6) << "a=" << a << " t=" << t << " j=" << j;
            }
        }
    }
}

TEST(CubicSplineWeights, ValuesAtWholeAndHalfFractions)
{
    const float sixth = static_cast<float>(0.1666666666);
    const float two_thirds = static_cast<float>(0.6666666666);
    float w[4];
    cubic_spline_weights(w, 0.0f);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], sixth);
    EXPECT_EQ(w[2], two_thirds);
    EXPECT_EQ(w[3], sixth);
    cubic_spline_weights(w, 1.0f);
    EXPECT_EQ(w[0], sixth);
    EXPECT_EQ(w[1], two_thirds);
    EXPECT_EQ(w[2], sixth);
    EXPECT_EQ(w[3], 0.0f);
    cubic_spline_weights(w, 0.5f);
    EXPECT_FLOAT_EQ(w[0], 1.0f / 48);
    EXPECT_FLOAT_EQ(w[1], 23.0f / 48);
    EXPECT_FLOAT_EQ(w[2], 23.0f / 48);
    EXPECT_FLOAT_EQ(w[3], 1.0f / 48);
}

TEST(SplineWeightTable, OrderFiveIsSignedBinomialsOverFactorial)
{
    double table[6];
    spline_weight_table(table, 5);
    const double expected[6] = {1, -6, 15, -20, 15, -6};
    for (int k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(table[k], expected[k] / 120) << "k=" << k;
    }
}

TEST(SplineWeights, OrderZeroIsASingleUnitWeight)
{
    double table[1];
    spline_weight_table(table, 0);
    EXPECT_EQ(table[0], 1.0);
    for (float t : {0.0f, 0.25f, 0.7f, 1.0f}) {
        float w[1];
        spline_weights(w, t, table, 0);
        EXPECT_EQ(w[0], 1.0f) << "t=" << t;
    }
}

// Both forms are within single rounding of the exact spline (the closed
// form's ten-decimal constants and rounded 1 - t add about 1e-10), so they
// differ by at most one unit in the last place of the largest weights, 2^-24.
TEST(SplineWeights, OrderThreeMatchesClosedForm)
{
    double table[4];
    spline_weight_table(table, 3);
    for (float t : dense_fractions()) {
        float general[4];
        float closed[4];
        spline_weights(general, t, table, 3);
        cubic_spline_weights(closed, t);
        for (int j = 0; j < 4; ++j) {
            EXPECT_LE(std::fabs(general[j] - closed[j]), 0x1p-24) << "t=" << t << " j=" << j;
        }
    }
}

// The sum runs in double, whose error stays below 1e-9 at every order up to
// 11 (about 1e-10 measured at order 11), so each weight must be the exact
// value rounded to single: within half a unit in its last place plus that
// 1e-9. In absolute terms that is 1.5e-8 for weights below 0.5 (every weight
// from order 7 up) and 3e-8 for the centre weights of orders 5 and 6, which
// pass 0.5. The weights' rounding errors add to at most 2^-24 in all (half a
// unit is at most 2^-24 of each weight), so their sum is within one unit of
// 1 above, 2^-23. Even orders pin down the pairing of entry j with the spline
// at t + j - (n + 1)/2 where the taps are not symmetric about the floor.
TEST(SplineWeights, EveryOrderIsWithinSingleRoundingOfExactSpline)
{
    const std::vector<float> fractions = dense_fractions();
    for (int n = 1; n <= 11; ++n) {
        double table[12];
        spline_weight_table(table, n);
        double worst_excess = 0;
        double worst_sum = 0;
        for (float t : fractions) {
            float w[12];
            spline_weights(w, t, table, n);
            long double sum = 0;
            for (int j = 0; j <= n; ++j) {
                const long double exact = exact_weight(n, t, j);
                const double departure = static_cast<double>(fabsl(w[j] - exact));
                worst_excess = std::fmax(worst_excess, departure - half_ulp(exact));
                sum += w[j];
            }
            worst_sum = std::fmax(worst_sum, static_cast<double>(fabsl(sum - 1)));
        }
        EXPECT_LE(worst_excess, 1e-9) << "order " << n;
        EXPECT_LE(worst_sum, 0x1p-23) << "order " << n;
    }
}

namespace {

// Largest departure from v, in units of v's last place, over the output
// pixels whose sampled position lies at least `margin` pixels inside the
// input. Sampling frame: output pixel centre (x + 0.5, y + 0.5) is sampled at
// p1 + (p2 - p1) (x + 0.5) / size + (p3 - p1) (y + 0.5) / size.
double worst_ulps_inside(const PixelBuffer& out, int32_t size, float v, const float p[6], float margin)
{
    const double ulp = std::nextafter(v, 2 * v) - v;
    double worst = 0;
    int inside = 0;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const double fx = (x + 0.5) / size, fy = (y + 0.5) / size;
            const double sx = p[0] + (p[2] - p[0]) * fx + (p[4] - p[0]) * fy;
            const double sy = p[1] + (p[3] - p[1]) * fx + (p[5] - p[1]) * fy;
            if (sx < margin || sy < margin || sx > size - margin || sy > size - margin) continue;
            ++inside;
            worst = std::fmax(worst, std::fabs(out[x + size * y] - v) / ulp);
        }
    }
    EXPECT_GT(inside, size * size / 8);
    return worst;
}

}  // namespace

// A constant image has constant spline coefficients, so away from the border
// every output pixel is the constant times the sum of the weights, give or
// take the rounding of the single-precision tap sum (up to 144 terms; 5 units
// in the last place seen at orders 9 and 11). 8 units is far inside what
// weights summing to 1 + 5e-5 (the single-precision sum at order 5) would leave, about 500 units. The turned frame
// sends the pixels to many fractions in both axes.
TEST(SplineWeights, ConstantImageStaysConstantInsideAtEveryOrder)
{
    const int32_t size = 40;
    const float v = 37.25f;
    const PixelBuffer image(static_cast<std::size_t>(size) * size, v);
    const float s = static_cast<float>(size);
    // Turned by 30 degrees about the centre: p = c + R (corner - c).
    const float c = 0.5f * s, cs = 0.8660254f, sn = 0.5f;
    const auto turned = [&](float x, float y, float* p) {
        p[0] = c + cs * (x - c) - sn * (y - c);
        p[1] = c + sn * (x - c) + cs * (y - c);
    };
    float turn[6];
    turned(0, 0, turn);
    turned(s, 0, turn + 2);
    turned(0, s, turn + 4);
    const float identity[6] = {0, 0, s, 0, 0, s};
    const float background = -1000.0f;
    for (const float* frame : {identity, static_cast<const float*>(turn)}) {
        for (int32_t order : {3, 5, 7, 9, 11}) {
            PixelBuffer out(image.size(), 0.0f);
            projective_resample(image, out, size, size, &size, &size, &background, &order, nullptr,
                nullptr, frame[0], frame[1], frame[2], frame[3], frame[4], frame[5], nullptr, nullptr);
            // Order 11 reaches 6 taps out; 8 pixels keeps every tap inside.
            EXPECT_LE(worst_ulps_inside(out, size, v, frame, 8.0f), 8.0)
                << "order " << order << (frame == identity ? " identity" : " turned");
        }
    }
}
