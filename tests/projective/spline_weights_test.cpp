#include "projective/spline_weights.h"

#include <gtest/gtest.h>

#include "tests/projective/exact_bspline.h"

#include <cmath>

namespace {

// Keys' kernel at distance x with parameter a.
double keys_kernel(double x, double a)
{
    x = std::fabs(x);
    if (x <= 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
    if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
    return 0;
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
    float table[6];
    spline_weight_table(table, 5);
    const float expected[6] = {1, -6, 15, -20, 15, -6};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(table[k], expected[k] / 120) << "k=" << k;
    }
}

TEST(SplineWeights, OrderZeroIsASingleUnitWeight)
{
    float table[1];
    spline_weight_table(table, 0);
    EXPECT_EQ(table[0], 1.0f);
    for (float t : {0.0f, 0.25f, 0.7f, 1.0f}) {
        float w[1];
        spline_weights(w, t, table, 0);
        EXPECT_EQ(w[0], 1.0f) << "t=" << t;
    }
}

// Sampled at t = k/100, like the departures below; between those points the
// two forms drift apart by up to about 4e-6.
TEST(SplineWeights, OrderThreeMatchesClosedForm)
{
    float table[4];
    spline_weight_table(table, 3);
    for (int i = 0; i <= 100; ++i) {
        const float t = i / 100.0f;
        float general[4];
        float closed[4];
        spline_weights(general, t, table, 3);
        cubic_spline_weights(closed, t);
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(general[j], closed[j], 3e-6) << "t=" << t << " j=" << j;
        }
    }
}

// The single-precision truncated-power sums lose accuracy fast with the order.
// The bounds are the known departures over t = k/100, given to one
// significant digit, so each bound is that digit plus half a unit.
TEST(SplineWeights, HighOrdersStayWithinKnownDepartureFromExactSpline)
{
    struct Case { int n; double weight_bound; double sum_bound; };
    const Case cases[] = {
        {5, 4.5e-5, 3.5e-5},
        {7, 3.5e-4, 3.5e-4},
        {9, 7.5e-3, 6.5e-3},
        {11, 0.15, 0.085},
    };
    for (const Case& c : cases) {
        float table[12];
        spline_weight_table(table, c.n);
        double worst_weight = 0;
        double worst_sum = 0;
        for (int i = 0; i <= 100; ++i) {
            const float t = i / 100.0f;
            float w[12];
            spline_weights(w, t, table, c.n);
            long double sum = 0;
            for (int j = 0; j <= c.n; ++j) {
                const long double exact = exact_bspline(c.n, t + j - (c.n + 1) / 2.0L);
                worst_weight = std::fmax(worst_weight, static_cast<double>(fabsl(w[j] - exact)));
                sum += w[j];
            }
            worst_sum = std::fmax(worst_sum, static_cast<double>(fabsl(sum - 1)));
        }
        EXPECT_LT(worst_weight, c.weight_bound) << "order " << c.n;
        EXPECT_LT(worst_sum, c.sum_bound) << "order " << c.n;
    }
}

// Low orders are accurate, which pins down the pairing of entry j with the
// spline at t + j - (n + 1)/2 for even orders too.
TEST(SplineWeights, LowOrdersMatchExactSpline)
{
    for (int n = 1; n <= 4; ++n) {
        float table[5];
        spline_weight_table(table, n);
        for (int i = 0; i <= 100; ++i) {
            const float t = i / 100.0f;
            float w[5];
            spline_weights(w, t, table, n);
            for (int j = 0; j <= n; ++j) {
                EXPECT_NEAR(w[j], static_cast<double>(exact_bspline(n, t + j - (n + 1) / 2.0L)), 1e-5)
                    << "n=" << n << " t=" << t << " j=" << j;
            }
        }
    }
}
