#include "projective/separable_scan.h"

#include <gtest/gtest.h>

#include "projective/cpu_features.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/image_view.h"
#include "projective/projective_frame.h"
#include "projective/tap_sums.h"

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

// The whole separable scan, both builds, against the per-pixel path on the
// same views: coefficients natural or transposed, outputs natural,
// transposed or padded either way, sizes that leave partial strips and
// tiles, frames on and off the input.
template <int Taps>
void expect_separable_scan_matches_per_pixel_scan()
{
    const int32_t w = 37, h = 26;
    std::mt19937 rng(Taps + 100);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::vector<float> pixels(static_cast<size_t>(w) * h);
    for (float& p : pixels) p = value(rng);
    const const_image_view coefficient_views[] = {
        {pixels.data(), w, h, 1, w}, {pixels.data(), w, h, h, 1}};
    const auto fill = [](float* wt, float t) {
        for (int k = 0; k < Taps; ++k) wt[k] = t * static_cast<float>(k + 1) - 0.25f * static_cast<float>(k);
    };
    struct Frame { bool in_output; int32_t ow, oh; float p1x, p1y, p2x, p3y; };
    const Frame frames[] = {
        {true, 37, 13, 0, 0, 37, 13},
        {true, 141, 131, -2.5f, 1.25f, 136.0f, 120.0f},
        {false, 67, 81, -1.0f, -2.0f, 40.0f, 29.0f},
        {false, 9, 70, 30.0f, 20.0f, 3.0f, 1.0f},
    };
    const int marker = 1;
    for (const Frame& fr : frames) {
        const ProjectiveFrame f = make_projective_frame(w, h, fr.ow, fr.oh,
            fr.in_output ? &marker : nullptr, fr.p1x, fr.p1y, fr.p2x, fr.p1y, fr.p1x, fr.p3y,
            nullptr, nullptr);
        ASSERT_TRUE(frame_is_separable(f, w, h));
        for (const const_image_view& c : coefficient_views) {
            std::vector<float> expected(static_cast<size_t>(fr.ow) * fr.oh);
            for (int32_t j = 0; j < fr.oh; ++j) {
                for (int32_t i = 0; i < fr.ow; ++i) {
                    float x, y;
                    frame_position(f, i, j, x, y);
                    expected[i + static_cast<size_t>(fr.ow) * j] = interpolate_at<Taps>(c, 1.5f, x, y, fill);
                }
            }
            // Natural, transposed, and padded by two along the slow axis.
            const std::ptrdiff_t steps[][2] = {
                {1, fr.ow}, {fr.oh, 1}, {1, fr.ow + 2}, {fr.oh + 2, 1}};
            for (const auto& step : steps) {
                for (bool avx2 : {false, true}) {
                    if (avx2 && !cpu_has_avx2()) continue;
                    std::vector<float> memory(static_cast<size_t>(fr.ow + 2) * (fr.oh + 2), 9.0f);
                    const image_view out{memory.data(), fr.ow, fr.oh, step[0], step[1]};
                    separable_scan<Taps>(f, c, out, 1.5f, fill, avx2);
                    for (int32_t j = 0; j < fr.oh; ++j) {
                        for (int32_t i = 0; i < fr.ow; ++i) {
                            const float want = expected[i + static_cast<size_t>(fr.ow) * j];
                            ASSERT_EQ(0, std::memcmp(&out.at(i, j), &want, sizeof want))
                                << Taps << " taps, " << (avx2 ? "avx2" : "baseline")
                                << ", coefficient x step " << c.x_step << ", output steps "
                                << step[0] << "," << step[1] << ", pixel " << i << "," << j;
                            out.at(i, j) = 9.0f;
                        }
                    }
                    for (float v : memory) ASSERT_EQ(v, 9.0f) << "written outside the output view";
                }
            }
        }
    }
}

TEST(SeparableScan, MatchesThePerPixelScanOverEveryLayoutInBothBuilds)
{
    expect_separable_scan_matches_per_pixel_scan<2>();
    expect_separable_scan_matches_per_pixel_scan<4>();
    expect_separable_scan_matches_per_pixel_scan<12>();
}

}  // namespace
