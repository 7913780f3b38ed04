#include "projective/antialias_general.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/image_view.h"
#include "projective/antialias_filter.h"
#include "projective/projective_frame.h"
#include "projective/projective_resample.h"
#include "projective/projective_resample_plain.h"

#include "tests/common/float_pixels.h"
#include "tests/common/vector_target_walk.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A sampling frame from its points; four points make it projective.
resample_request frame_request(std::vector<float> points, int32_t order)
{
    resample_request request{};
    for (int c = 0; c < static_cast<int>(points.size() / 2); ++c) {
        request.frame.x[c] = points[2 * static_cast<std::size_t>(c)];
        request.frame.y[c] = points[2 * static_cast<std::size_t>(c) + 1];
    }
    request.frame.has_fourth = points.size() == 8;
    request.order = order;
    request.keys_a = -0.5f;
    request.background = 5.0f;
    request.antialias = true;
    return request;
}

// The sampling frame of an n x n result turned by 30 degrees and shrunk by s
// about (cx, cy) of the input.
std::vector<float> turned_points(double s, int32_t n, double cx, double cy)
{
    const double c = std::cos(kPi / 6.0);
    const double d = std::sin(kPi / 6.0);
    std::vector<float> points;
    for (const double corner : {0.0, 1.0, 2.0}) {
        const double u = (corner == 1.0 ? n : 0) - n / 2.0;
        const double v = (corner == 2.0 ? n : 0) - n / 2.0;
        points.push_back(static_cast<float>(cx + s * (c * u - d * v)));
        points.push_back(static_cast<float>(cy + s * (d * u + c * v)));
    }
    return points;
}

// The response of the taps along both output axes, at g cycles per output
// pixel in the direction theta, for a grid k times finer than the output.
double response_2d(const std::vector<float>& taps, int32_t k, double g, double theta)
{
    const auto along = [&](double f) {
        const int32_t reach = static_cast<int32_t>(taps.size() / 2);
        double sum = 0.0;
        for (int32_t t = -reach; t <= reach; ++t) {
            sum += static_cast<double>(taps[static_cast<std::size_t>(t + reach)]) * std::cos(2.0 * kPi * f * t / k);
        }
        return sum;
    };
    return along(g * std::cos(theta)) * along(g * std::sin(theta));
}

// The footprint's low-pass keeps a grating and stops one in every direction
// alike, as a turned frame needs: a cut at the output's Nyquist frequency
// along each axis would leave a grating at 1.6 times it, turned 30 degrees,
// 0.08 of its amplitude.
TEST(AntialiasGeneral, FootprintTapsKeepAndStopInEveryDirection)
{
    for (const int32_t k : {2, 3, 5, 12}) {
        const std::vector<float> taps = footprint_taps(k);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(6 * k + 1));
        for (double theta = 0.0; theta <= kPi / 4.0 + 1e-9; theta += kPi / 36.0) {
            for (double g = 0.0; g <= 0.2 + 1e-9; g += 0.02) {
                EXPECT_GE(response_2d(taps, k, g, theta), 0.985) << k << " " << theta << " " << g;
            }
            for (double g = 0.8; g <= 0.5 * k; g += 0.01) {
                EXPECT_LE(std::fabs(response_2d(taps, k, g, theta)), 0.005) << k << " " << theta << " " << g;
            }
        }
    }
    EXPECT_THROW(footprint_taps(1), std::invalid_argument);
    EXPECT_THROW(footprint_taps(kFootprintLargestFactor + 1), std::length_error);
}

// The grid's factors: an axis that keeps or enlarges its scale everywhere
// takes 1; a shrink s takes ceil(1.5 s + 0.8), from its largest step over
// the result, which for a projective frame lies at a corner; a frame whose
// shrink has no bound is refused.
TEST(AntialiasGeneral, GridFactorsFollowTheLargestStep)
{
    const auto factors = [](const resample_request& request, int32_t ow, int32_t oh) {
        const projective_frame f = make_projective_frame(400, 300, ow, oh, request.frame);
        return footprint_factors(f, 400, 300, ow, oh, false);
    };
    footprint_grid g = factors(frame_request(turned_points(3.0, 60, 200, 150), 3), 60, 60);
    EXPECT_EQ(g.kx, 6);
    EXPECT_EQ(g.ky, 6);
    g = factors(frame_request(turned_points(0.5, 60, 200, 150), 3), 60, 60);
    EXPECT_EQ(g.kx, 1);
    EXPECT_EQ(g.ky, 1);
    // Sheared: x kept, each y step 2 rows down and 1 column across.
    g = factors(frame_request({100, 50, 140, 50, 140, 130}, 3), 40, 40);
    EXPECT_EQ(g.kx, 1);
    EXPECT_EQ(g.ky, static_cast<int32_t>(std::ceil(1.5 * std::sqrt(5.0) + 0.8)));
    // A keystone: the bottom row 4 times as wide as the top one.
    g = factors(frame_request({150, 0, 250, 0, 0, 100, 400, 100}, 3), 100, 100);
    EXPECT_EQ(g.kx, 7);
    EXPECT_GE(g.ky, 7);
    const projective_frame huge = make_projective_frame(400, 300, 10, 10,
        frame_request({0, 0, 4.0e4f, 0, 0, 4.0e4f}, 3).frame);
    EXPECT_THROW(footprint_factors(huge, 400, 300, 10, 10, false), std::length_error);
    // An output frame whose horizon crosses the result: under fill only the
    // pixels that read the image count, and their shrink is bounded; under
    // a mode every pixel reads the continued image, those at the horizon
    // without bound.
    resample_request horizon = frame_request({45, 10, 55, 10, 0, 90, 100, 90}, 3);
    horizon.frame.in_output = true;
    const projective_frame bent = make_projective_frame(100, 100, 100, 100, horizon.frame);
    g = footprint_factors(bent, 100, 100, 100, 100, true);
    EXPECT_GT(g.kx, 1);
    EXPECT_LT(g.kx, 100);
    EXPECT_THROW(footprint_factors(bent, 100, 100, 100, 100, false), std::length_error);
}

// Through the engine: every vector build gives the plain scans' bits, at
// every method, under fill and a mode, into either memory order, for a
// turned, a sheared and a projective frame; each differs from no
// antialiasing. A frame that shrinks nowhere keeps the bits of no
// antialiasing.
TEST(AntialiasGeneral, EveryVectorTargetMatchesThePlainScans)
{
    const int32_t width = 61;
    const int32_t height = 47;
    const std::vector<float> pixels = noise(static_cast<std::size_t>(width) * height, 9u);
    const const_image_view input = natural_view(pixels.data(), width, height);
    const auto run = [&](resample_request request, bool plain, bool column_major, int32_t ow, int32_t oh) {
        std::vector<float> out(static_cast<std::size_t>(ow) * oh, -7.0f);
        const image_view view = column_major ? image_view{out.data(), ow, oh, oh, 1} : natural_view(out.data(), ow, oh);
        if (plain) {
            projective_resample_plain_view(input, view, request);
        } else {
            projective_resample_view(input, view, request);
        }
        std::vector<float> natural(out.size());
        for (int32_t y = 0; y < oh; ++y) {
            for (int32_t x = 0; x < ow; ++x) natural[static_cast<std::size_t>(y) * ow + x] = view.at(x, y);
        }
        return natural;
    };
    const std::vector<std::vector<float>> shrinks = {turned_points(2.2, 17, 30, 23),
        {5, 3, 50, 10, 12, 40}, {20, 2, 40, 2, 0, 45, 61, 45}};
    for (const int32_t order : {0, 1, -3, 3, 7}) {
        for (const boundary_mode mode : {boundary_mode::kFill, boundary_mode::kSymmetric}) {
            for (const std::vector<float>& points : shrinks) {
                resample_request request = frame_request(points, order);
                request.boundary = mode;
                const std::vector<float> expected = run(request, true, false, 17, 13);
                resample_request off = request;
                off.antialias = false;
                EXPECT_FALSE(same_bits(expected, run(off, true, false, 17, 13))) << order;
                for_each_vector_target([&](int64_t, const char* name) {
                    for (const bool column_major : {false, true}) {
                        EXPECT_TRUE(same_bits(run(request, false, column_major, 17, 13), expected))
                            << name << " order " << order << " mode " << static_cast<int>(mode) << " points "
                            << points.size() << (column_major ? " column-major" : "");
                    }
                });
            }
            // Turned and enlarged, and a keystone that never shrinks.
            for (const std::vector<float>& points :
                {turned_points(0.7, 30, 30, 23), std::vector<float>{20, 5, 30, 5, 15, 15, 35, 15}}) {
                resample_request request = frame_request(points, order);
                request.boundary = mode;
                resample_request off = request;
                off.antialias = false;
                EXPECT_TRUE(same_bits(run(request, false, true, 30, 30), run(off, false, true, 30, 30))) << order << " points " << points.size();
            }
        }
    }
}

// A page made in many bands (each with its own factors, its own margin and
// its own part of the input for the prefilter): every vector build gives
// the plain reference's bits, and the bands join up, the result within a
// small fraction of the range of the page made in one band, seams and all.
TEST(AntialiasGeneral, BandsJoinUpAndMatchThePlainReference)
{
    const int32_t width = 300;
    const int32_t height = 260;
    std::vector<float> pixels(static_cast<std::size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<float>(100.0 + 60.0 * std::cos(0.05 * x + 0.002 * x * y / 10.0) + 30.0 * std::sin(0.07 * y));
        }
    }
    const const_image_view input = natural_view(pixels.data(), width, height);
    const int32_t ow = 40;
    const int32_t oh = 70;
    // A keystone: its top row reads 40 columns, its bottom one 280.
    const resample_request request = frame_request({130, 10, 170, 10, 10, 250, 290, 250}, 5);
    const projective_frame f = make_projective_frame(width, height, ow, oh, request.frame);
    const footprint_grid grid = footprint_factors(f, width, height, ow, oh, true);
    const auto page = [&](bool fast, int64_t band_samples) {
        std::vector<float> out(static_cast<std::size_t>(ow) * oh, -1.0f);
        antialias_general_page(fast, input, natural_view(out.data(), ow, oh), nullptr, request, f, grid, band_samples);
        return out;
    };
    const std::vector<float> whole = page(true, int64_t{1} << 40);
    const int64_t small = static_cast<int64_t>(grid.kx) * grid.ky * ow * 4;  // bands of kFewestBandRows
    const std::vector<float> expected = page(false, small);
    float worst = 0.0f;
    for (std::size_t n = 0; n < whole.size(); ++n) worst = std::max(worst, std::fabs(expected[n] - whole[n]));
    EXPECT_LT(worst, 0.5f);
    EXPECT_FALSE(same_bits(expected, whole));
    for_each_vector_target([&](int64_t, const char* name) { EXPECT_TRUE(same_bits(page(true, small), expected)) << name; });
}

// Through a sink, band by band, the bits of the result made in place.
TEST(AntialiasGeneral, BandsThroughASinkKeepTheBits)
{
    const int32_t width = 80;
    const int32_t height = 70;
    const std::vector<float> pixels = noise(static_cast<std::size_t>(width) * height, 3u);
    const const_image_view input = natural_view(pixels.data(), width, height);
    const resample_request request = frame_request(turned_points(2.5, 21, 40, 35), 3);
    const int32_t ow = 21;
    const int32_t oh = 19;
    std::vector<float> expected(static_cast<std::size_t>(ow) * oh);
    projective_resample_view(input, image_view{expected.data(), ow, oh, oh, 1}, request);
    std::vector<float> got(expected.size(), -1.0f);
    std::vector<float> buffer(static_cast<std::size_t>(4) * oh);
    struct context_type {
        std::vector<float>* got;
        int32_t rows;
    } context{&got, oh};
    const column_band_sink sink{buffer.data(), oh, 4, &context,
        [](void* c, int32_t first, int32_t columns, const float* band, std::ptrdiff_t step) {
            auto* into = static_cast<context_type*>(c);
            for (int32_t i = 0; i < columns; ++i) {
                for (int32_t j = 0; j < into->rows; ++j) {
                    (*into->got)[static_cast<std::size_t>(first + i) * into->rows + j] = band[i * step + j];
                }
            }
        }};
    projective_resample_bands(input, ow, oh, request, sink);
    EXPECT_TRUE(same_bits(got, expected));
}

}  // namespace
