#include "projective/separable_scan.h"

#include <gtest/gtest.h>

#include "projective/cpu_features.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Both builds of the run sum, called directly, against the per-pixel interior
// sum: runs shorter than, equal to and longer than a block, for every tap
// count, with a negative zero and a subnormal among the coefficients.
template <int Taps>
void expect_run_sums_match_per_pixel_sums()
{
    std::mt19937 rng(Taps);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int32_t count : {0, 1, 31, 32, 33, 70, 97}) {
        const std::ptrdiff_t width = count + Taps + 3;
        std::vector<float> coefficients(static_cast<size_t>(width) * (Taps + 1));
        for (float& c : coefficients) c = value(rng);
        coefficients[2] = -0.0f;
        coefficients[5] = std::numeric_limits<float>::denorm_min();
        const std::ptrdiff_t stride = count + 5;
        std::vector<float> wx_by_tap(static_cast<size_t>(stride) * Taps);
        for (float& w : wx_by_tap) w = value(rng);
        float wy[Taps];
        for (float& w : wy) w = value(rng);
        const float* top_left = coefficients.data() + width + 1;

        std::vector<float> expected(count + 1, 9.0f);
        for (int32_t q = 0; q < count; ++q) {
            float wx[Taps];
            for (int k = 0; k < Taps; ++k) wx[k] = wx_by_tap[k * stride + q];
            expected[q] = interior_tap_sum<Taps>(top_left + q, width, wx, wy);
        }
        std::vector<float> baseline(count + 1, 9.0f);
        interior_run_sum<Taps>(baseline.data(), count, top_left, width, wx_by_tap.data(), stride, wy);
        EXPECT_EQ(0, std::memcmp(baseline.data(), expected.data(), expected.size() * sizeof(float)))
            << "baseline, taps " << Taps << ", count " << count;
        if (cpu_has_avx2()) {
            std::vector<float> avx2(count + 1, 9.0f);
            interior_run_sum_avx2<Taps>(avx2.data(), count, top_left, width, wx_by_tap.data(),
                stride, wy);
            EXPECT_EQ(0, std::memcmp(avx2.data(), expected.data(), expected.size() * sizeof(float)))
                << "avx2, taps " << Taps << ", count " << count;
        }
    }
}

TEST(SeparableScan, RunSumsMatchPerPixelSumsBitForBitInBothBuilds)
{
    expect_run_sums_match_per_pixel_sums<2>();
    expect_run_sums_match_per_pixel_sums<4>();
    expect_run_sums_match_per_pixel_sums<6>();
    expect_run_sums_match_per_pixel_sums<8>();
    expect_run_sums_match_per_pixel_sums<10>();
    expect_run_sums_match_per_pixel_sums<12>();
}

}  // namespace
