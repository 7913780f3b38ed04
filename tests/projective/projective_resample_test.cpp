#include "projective/projective_resample.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "projective/projective_frame.h"
#include "projective/projective_resample_plain.h"
#include "projective/tap_sums.h"
#include "tests/common/ramp_image.h"
#include "tests/common/vector_target_walk.h"
#include "tests/projective/exit_status.h"

namespace {

constexpr int32_t kAllOrders[] = {0, 1, -3, 3, 5, 7, 9, 11};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Call {
    int32_t order = 1;
    float background = 0.0f;
    bool in_output = false;
    float p1x = 0, p1y = 0, p2x = 0, p2y = 0, p3x = 0, p3y = 0;
    bool has_p4 = false;
    float p4x = 0, p4y = 0;
    float keys_a = -0.5f;
};

// Runs the resampler into a fresh output; keys_a is only passed where read.
PixelBuffer run(const PixelBuffer& input, int32_t width, int32_t height,
    int32_t out_width, int32_t out_height, const Call& c)
{
    PixelBuffer output(static_cast<size_t>(out_width) * out_height, -12345.0f);
    const int marker = 1;
    projective_resample(input, output, width, height, &out_width, &out_height,
        &c.background, &c.order, c.order == -3 ? &c.keys_a : nullptr,
        c.in_output ? &marker : nullptr, c.p1x, c.p1y, c.p2x, c.p2y, c.p3x, c.p3y,
        c.has_p4 ? &c.p4x : nullptr, c.has_p4 ? &c.p4y : nullptr);
    return output;
}

// Frame placing the corners on the corners: every pixel samples its own centre.
Call identity(int32_t order, bool in_output, int32_t width, int32_t height)
{
    Call c;
    c.order = order;
    c.in_output = in_output;
    c.p2x = static_cast<float>(width);
    c.p3y = static_cast<float>(height);
    return c;
}

// A sampling frame collapsed to one point: every output pixel samples exactly
// (x, y), with no arithmetic on the way (all frame vectors are zero).
float probe(const PixelBuffer& input, int32_t width, int32_t height, int32_t order,
    float background, float x, float y)
{
    Call c;
    c.order = order;
    c.background = background;
    c.p1x = c.p2x = c.p3x = x;
    c.p1y = c.p2y = c.p3y = y;
    return run(input, width, height, 1, 1, c)[0];
}

PixelBuffer ramp_image(int32_t width, int32_t height)
{
    return ::ramp_image(width, height, 1.0f, 7, 5);
}

TEST(ProjectiveResample, IdentityGivesInputBackForOrders0And1InBothModes)
{
    const PixelBuffer image = ramp_image(7, 5);
    for (int32_t order : {0, 1}) {
        for (bool in_output : {false, true}) {
            Call c = identity(order, in_output, 7, 5);
            c.background = 99.0f;
            EXPECT_EQ(run(image, 7, 5, 7, 5, c), image) << "order " << order << " output-frame " << in_output;
        }
    }
}

TEST(ProjectiveResample, PositionsOnTheEdgesAreInside)
{
    const PixelBuffer image = ramp_image(4, 3);
    const float bg = 5.0f;
    // Order 1 on the edge: half the edge pixel, half the background.
    EXPECT_EQ(probe(image, 4, 3, 1, bg, 0.0f, 1.5f), 0.5f * (image[0 + 4 * 1] + bg));
    EXPECT_EQ(probe(image, 4, 3, 1, bg, 4.0f, 1.5f), 0.5f * (image[3 + 4 * 1] + bg));
    EXPECT_EQ(probe(image, 4, 3, 1, bg, 2.5f, 0.0f), 0.5f * (image[2 + 4 * 0] + bg));
    EXPECT_EQ(probe(image, 4, 3, 1, bg, 2.5f, 3.0f), 0.5f * (image[2 + 4 * 2] + bg));
    // Order 0: the left edge belongs to the first column, the right one to nothing.
    EXPECT_EQ(probe(image, 4, 3, 0, bg, 0.0f, 1.5f), image[0 + 4 * 1]);
    EXPECT_EQ(probe(image, 4, 3, 0, bg, 4.0f, 1.5f), bg);
    EXPECT_EQ(probe(image, 4, 3, 0, bg, 3.999f, 2.999f), image[3 + 4 * 2]);
}

TEST(ProjectiveResample, JustOutsideGivesExactlyTheBackgroundForEveryOrder)
{
    const PixelBuffer image = ramp_image(6, 5);
    const float bg = -3.0f;
    const float below = -std::numeric_limits<float>::denorm_min();
    const float past_w = std::nextafter(6.0f, 7.0f);
    const float past_h = std::nextafter(5.0f, 6.0f);
    for (int32_t order : kAllOrders) {
        EXPECT_EQ(probe(image, 6, 5, order, bg, below, 2.5f), bg) << order;
        EXPECT_EQ(probe(image, 6, 5, order, bg, past_w, 2.5f), bg) << order;
        EXPECT_EQ(probe(image, 6, 5, order, bg, 2.5f, below), bg) << order;
        EXPECT_EQ(probe(image, 6, 5, order, bg, 2.5f, past_h), bg) << order;
        EXPECT_EQ(probe(image, 6, 5, order, bg, -1e30f, 1e30f), bg) << order;
    }
}

TEST(ProjectiveResample, FractionOfOneJustBelowTheFirstCentre)
{
    // xs = -2^-25 floors to -1 and leaves a fraction that rounds to 1: all the
    // weight goes to column 0, none to the background column.
    const PixelBuffer image = ramp_image(3, 3);
    const float x = std::nextafter(0.5f, 0.0f);
    EXPECT_EQ(probe(image, 3, 3, 1, 100.0f, x, 1.5f), image[0 + 3 * 1]);
}

// On every vector target: the vector scan takes these frames (they are not
// axis-aligned once a coordinate is not finite).
TEST(ProjectiveResample, NonFiniteFramesGiveTheBackground)
{
    for_each_vector_target([](int64_t, const char* target) {
        const PixelBuffer image = ramp_image(5, 4);
        for (int32_t order : kAllOrders) {
            for (bool in_output : {false, true}) {
                for (float bad : {kNaN, kInf, -kInf}) {
                    Call c = identity(order, in_output, 5, 4);
                    c.background = 7.0f;
                    c.p1x = bad;
                    EXPECT_EQ(run(image, 5, 4, 5, 4, c), PixelBuffer(20, 7.0f)) << target << " " << order;
                    c = identity(order, in_output, 5, 4);
                    c.background = 7.0f;
                    c.has_p4 = true;
                    c.p4x = bad;
                    c.p4y = 4.0f;
                    EXPECT_EQ(run(image, 5, 4, 5, 4, c), PixelBuffer(20, 7.0f)) << target << " " << order;
                }
            }
        }
    });
}

TEST(ProjectiveResample, FourthPointAtTheParallelogramCornerKeepsTheMapAffine)
{
    const PixelBuffer image = ramp_image(9, 8);
    for (int32_t order : {0, 1, 3}) {
        for (bool in_output : {false, true}) {
            Call c;
            c.order = order;
            c.in_output = in_output;
            c.background = 2.0f;
            c.p1x = 1;
            c.p1y = 2;
            c.p2x = 8;
            c.p2y = 3;
            c.p3x = -1;
            c.p3y = 7;
            const PixelBuffer affine = run(image, 9, 8, 6, 7, c);
            c.has_p4 = true;
            c.p4x = c.p2x + c.p3x - c.p1x;
            c.p4y = c.p2y + c.p3y - c.p1y;
            EXPECT_EQ(run(image, 9, 8, 6, 7, c), affine) << order << " " << in_output;
        }
    }
}

// Bilinear interpolation reproduces a linear image exactly away from the
// border, so its output reads back the sampled positions.
TEST(ProjectiveResample, ProjectiveFramesSampleWhereTheHomographySays)
{
    const auto linear_image = [](int32_t w, int32_t h) {
        PixelBuffer image(w * h);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) image[x + w * y] = 3.0f * x + 0.5f * y;
        }
        return image;
    };
    const int32_t w = 6, h = 6;
    const PixelBuffer image = linear_image(w, h);
    const auto linear_at = [](double x, double y) { return 3.0 * (x - 0.5) + 0.5 * (y - 0.5); };

    // Sampling frame: output corners (0,0), (4,0), (0,4), (4,4) read the input
    // at (0,0), (4,0), (0,4), (6,6). With X = i + 0.5, Y = j + 0.5 that is
    // x = 12 X / (16 - X - Y), y = 12 Y / (16 - X - Y).
    Call s;
    s.p2x = 4;
    s.p3y = 4;
    s.has_p4 = true;
    s.p4x = 6;
    s.p4y = 6;
    const PixelBuffer sampled = run(image, w, h, 4, 4, s);
    // Output frame: input corners (0,0), (4,0), (0,4), (4,4) land on the
    // output at (0,0), (4,0), (0,4), (6,6): the inverse map, sampled at the
    // corner (i, j) shifted by half a pixel, x = 16 X0 / (12 + X0 + Y0).
    Call o = s;
    o.in_output = true;
    const PixelBuffer inverted = run(linear_image(4, 4), 4, 4, 7, 7, o);

    int checked = 0;
    for (int32_t j = 0; j < 4; ++j) {
        for (int32_t i = 0; i < 4; ++i) {
            const double X = i + 0.5, Y = j + 0.5;
            const double x = 12 * X / (16 - X - Y), y = 12 * Y / (16 - X - Y);
            if (x < 0.5 || x > w - 0.5 || y < 0.5 || y > h - 0.5) continue;
            EXPECT_NEAR(sampled[i + 4 * j], linear_at(x, y), 1e-4) << i << "," << j;
            ++checked;
        }
    }
    for (int32_t j = 0; j < 7; ++j) {
        for (int32_t i = 0; i < 7; ++i) {
            const double x = 16 * (i + 0.5) / (12 + i + j + 1.0), y = 16 * (j + 0.5) / (12 + i + j + 1.0);
            if (x < 0.5 || x > 3.5 || y < 0.5 || y > 3.5) continue;
            EXPECT_NEAR(inverted[i + 7 * j], linear_at(x, y), 1e-4) << i << "," << j;
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
    // Pixel (1, 2) of the sampling frame lands on its own centre (X + Y = 4).
    EXPECT_NEAR(sampled[1 + 4 * 2], linear_at(1.5, 2.5), 1e-5);
}

TEST(ProjectiveResample, BoundaryPathMatchesInteriorPathOnTheSameLocalData)
{
    // Keys' kernel works on raw pixels, so surrounding a 4 x 4 image by a ring
    // of background two pixels wide gives an 8 x 8 image whose interior pixel
    // sees the very taps the small image's border pixel takes through the
    // bounds test.
    const PixelBuffer small = ramp_image(4, 4);
    const float bg = 0.75f;
    PixelBuffer padded(64, bg);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) padded[(x + 2) + 8 * (y + 2)] = small[x + 4 * y];
    }
    for (float x : {1.25f, 0.25f, 3.625f, 4.0f}) {
        for (float y : {1.375f, 0.5f, 3.875f}) {
            EXPECT_EQ(probe(small, 4, 4, -3, bg, x, y), probe(padded, 8, 8, -3, bg, x + 2, y + 2))
                << x << "," << y;
        }
    }
}

template <int Taps>
void expect_tap_sums_agree()
{
    const int32_t w = Taps + 3, h = Taps + 2;
    const PixelBuffer c = ramp_image(w, h);
    float wx[Taps], wy[Taps];
    for (int k = 0; k < Taps; ++k) {
        wx[k] = 0.1f * (k + 1) - 0.03f * k * k;
        wy[k] = 0.2f - 0.07f * k;
    }
    constexpr int32_t n = Taps / 2;
    for (int32_t iy = n - 1; iy + n < h; ++iy) {
        for (int32_t ix = n - 1; ix + n < w; ++ix) {
            const float* first = c.data() + (iy + 1 - n) * w + (ix + 1 - n);
            EXPECT_EQ(interior_tap_sum<Taps>(first, w, wx, wy),
                boundary_tap_sum<Taps>(c, ix, iy, 9.0f, w, h, wx, wy))
                << Taps << " taps at " << ix << "," << iy;
        }
    }
}

TEST(ProjectiveResample, InteriorAndBoundarySumsAgreeBitForBitForEveryTapCount)
{
    expect_tap_sums_agree<2>();
    expect_tap_sums_agree<4>();
    expect_tap_sums_agree<6>();
    expect_tap_sums_agree<8>();
    expect_tap_sums_agree<10>();
    expect_tap_sums_agree<12>();
}

TEST(ProjectiveResample, CubicSplineIdentityReproducesInteriorAndMixesBackgroundAtBorder)
{
    const int32_t w = 8, h = 7;
    const PixelBuffer image = ramp_image(w, h);
    for (bool in_output : {false, true}) {
        const PixelBuffer out = run(image, w, h, w, h, identity(3, in_output, w, h));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const float got = out[x + w * y], want = image[x + w * y];
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                    EXPECT_GT(std::fabs(got - want), 0.05f) << x << "," << y;
                } else {
                    EXPECT_NEAR(got, want, 2e-6f * want) << x << "," << y;
                }
            }
        }
    }
}

TEST(ProjectiveResample, EmptyOutputsWriteNothing)
{
    const PixelBuffer image = ramp_image(4, 4);
    const int32_t sizes[][2] = {{0, 5}, {5, 0}, {-2, 3}, {3, -2}, {-2, -3}, {0, 0}};
    for (int32_t order : {0, 3}) {
        for (const auto& s : sizes) {
            PixelBuffer output(4, 8.0f);
            const float bg = 0.0f;
            projective_resample(image, output, 4, 4, &s[0], &s[1], &bg, &order, nullptr, nullptr,
                0, 0, 4, 0, 0, 4, nullptr, nullptr);
            EXPECT_EQ(output, PixelBuffer(4, 8.0f));
        }
    }
}

// An input with no pixels, however long its other side, has nothing to
// hold or filter: every output pixel is the background, for every order,
// and no memory is taken for the missing pixels (a column-less image of
// 2^31 - 1 rows once asked for 128 GiB of coefficient rows).
TEST(ProjectiveResample, InputsWithNoPixelsGiveTheBackgroundAtAnySize)
{
    const int32_t sizes[][2] = {{0, INT32_MAX}, {INT32_MAX, 0}, {0, 67700222}};
    for (int32_t order : kAllOrders) {
        for (const auto& s : sizes) {
            PixelBuffer output(6, 8.0f);
            const float bg = 3.0f;
            const float keys_a = -0.5f;
            const int32_t ow = 3, oh = 2;
            projective_resample(PixelBuffer(), output, s[0], s[1], &ow, &oh, &bg, &order, &keys_a, nullptr,
                0, 0, 3, 0, 0, 2, nullptr, nullptr);
            EXPECT_EQ(output, PixelBuffer(6, 3.0f)) << order << ", " << s[0] << " x " << s[1];
        }
    }
}

TEST(ProjectiveResample, RefusesSizesThatDoNotFitTheBuffers)
{
    const PixelBuffer image = ramp_image(4, 4);
    const float bg = 0.0f;
    const int32_t order = 1;
    const auto call = [&](const PixelBuffer& in, int32_t w, int32_t h, PixelBuffer& out,
                          int32_t ow, int32_t oh) {
        projective_resample(in, out, w, h, &ow, &oh, &bg, &order, nullptr, nullptr,
            0, 0, 4, 0, 0, 4, nullptr, nullptr);
    };
    PixelBuffer out(16, 8.0f);
    EXPECT_THROW(call(image, 5, 4, out, 4, 4), std::invalid_argument);
    EXPECT_THROW(call(image, -4, -4, out, 4, 4), std::length_error);
    EXPECT_THROW(call(image, -4, 4, out, 4, 4), std::length_error);
    EXPECT_THROW(call(image, 65536, 65536, out, 4, 4), std::length_error);
    EXPECT_THROW(call(image, 4, 4, out, 5, 4), std::invalid_argument);
    EXPECT_THROW(call(image, 4, 4, out, 65536, 65536), std::length_error);
    EXPECT_EQ(out, PixelBuffer(16, 8.0f));
}

TEST(ProjectiveResampleDeathTest, UnsupportedOrdersPrintAndExit)
{
    const PixelBuffer image(4, 1.0f);
    PixelBuffer output(4, 0.0f);
    const int32_t size = 2;
    const float bg = 0.0f;
    for (int32_t order : {2, 4, -1, 13}) {
        EXPECT_EXIT(
            {
                dup2(2, 1);
                projective_resample(image, output, 2, 2, &size, &size, &bg, &order, nullptr,
                    nullptr, 0, 0, 2, 0, 0, 2, nullptr, nullptr);
            },
            ::testing::ExitedWithCode(kExitStatusOfMinusOne), "^unrecognized interpolation order\\.\n$")
            << order;
    }
}

// The fast scan takes axis-aligned affine frames; every such frame, on and
// off the input, must give the per-pixel scan's result to the bit.
TEST(ProjectiveResample, FastScanAgreesWithThePlainScanBitForBit)
{
    const int32_t w = 23, h = 17;
    const PixelBuffer image = ramp_image(w, h);
    struct Frame {
        bool in_output;
        int32_t ow, oh;
        float p1x, p1y, p2x, p3y;
    };
    const Frame frames[] = {
        {true, 23, 8, 0, 0, 23, 8},    // the tilt module's squeeze
        {true, 23, 40, 0, 0, 23, 40},  // and stretch
        {true, 31, 29, -3.5f, 2.25f, 30.0f, 20.0f},
        {false, 23, 17, 0, 0, 23, 17},  // identity
        {false, 40, 11, -2.0f, -1.5f, 26.0f, 19.0f},
        {false, 30, 30, 22.0f, 16.0f, 0.0f, 0.0f},  // mirrored, mostly outside
        {false, 19, 13, 1.0f / 3.0f, 0.7f, 20.1f, 15.9f},
    };
    const float keys_a = -0.75f;
    const int marker = 1;
    for (int32_t order : kAllOrders) {
        for (const Frame& f : frames) {
            PixelBuffer fast(f.ow * f.oh, -1.0f), plain(f.ow * f.oh, -2.0f);
            const float bg = 3.5f;
            const void* mode = f.in_output ? &marker : nullptr;
            projective_resample(image, fast, w, h, &f.ow, &f.oh, &bg, &order, &keys_a, mode,
                f.p1x, f.p1y, f.p2x, f.p1y, f.p1x, f.p3y, nullptr, nullptr);
            projective_resample_plain(image, plain, w, h, f.ow, f.oh,
                request_from_arguments(&bg, &order, &keys_a, mode,
                    f.p1x, f.p1y, f.p2x, f.p1y, f.p1x, f.p3y, nullptr, nullptr));
            ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)))
                << "order " << order << " frame " << (&f - frames);
        }
    }
}

// Results far longer than their image along one side, in the host's
// column-major layout and in natural order: the fast scans make them in
// spans and blocks whose tables cover part of a side, and must give the
// plain scan's bits across every seam. Identity-like frames (the separable
// scan), a turned one and a projective one (the general scan), all orders,
// both frame modes; sides past 2^17 pixels, with a tail of a few pixels
// beyond the last whole vector.
TEST(ProjectiveResample, LongResultsMatchThePlainScanAcrossTheirSeams)
{
    const int32_t w = 7, h = 5;
    const PixelBuffer image = ramp_image(w, h);
    const int32_t long_side = (1 << 17) + 67;
    struct Frame {
        bool in_output;
        float p[6];
        bool has_p4;
        float p4[2];
    };
    const Frame frames[] = {
        {false, {0, 0, 7, 0, 0, 5}, false, {0, 0}},
        {true, {0, 0, 7, 0, 0, 5}, false, {0, 0}},
        {false, {-1, 0.5f, 8, 1.5f, 0.25f, 5}, false, {0, 0}},
        {false, {0, 0, 7, 0, 0, 5}, true, {6, 6}},
    };
    const float keys_a = -0.5f;
    const float bg = 2.5f;
    const int marker = 1;
    for (const bool long_rows : {true, false}) {
        const int32_t ow = long_rows ? long_side : 3;
        const int32_t oh = long_rows ? 3 : long_side;
        std::vector<float> plain(static_cast<size_t>(ow) * oh), fast(plain.size());
        for (const Frame& f : frames) {
            const void* mode = f.in_output ? &marker : nullptr;
            const float* p4x = f.has_p4 ? &f.p4[0] : nullptr;
            const float* p4y = f.has_p4 ? &f.p4[1] : nullptr;
            for (int32_t order : kAllOrders) {
                projective_resample_plain_view(natural_view(image.data(), w, h),
                    natural_view(plain.data(), ow, oh),
                    request_from_arguments(&bg, &order, &keys_a, mode,
                        f.p[0], f.p[1], f.p[2], f.p[3], f.p[4], f.p[5], p4x, p4y));
                const image_view outputs[] = {{fast.data(), ow, oh, 1, ow}, {fast.data(), ow, oh, oh, 1}};
                for (const image_view& out : outputs) {
                    projective_resample_view(natural_view(image.data(), w, h), out, &bg, &order,
                        &keys_a, mode, f.p[0], f.p[1], f.p[2], f.p[3], f.p[4], f.p[5], p4x, p4y);
                    size_t wrong = 0;
                    for (int32_t j = 0; j < oh; ++j) {
                        for (int32_t i = 0; i < ow; ++i) {
                            const float want = plain[i + static_cast<size_t>(ow) * j];
                            wrong += std::memcmp(&out.at(i, j), &want, sizeof want) != 0;
                        }
                    }
                    EXPECT_EQ(wrong, 0u) << "order " << order << ", frame " << (&f - frames) << ", "
                                         << ow << " x " << oh << ", x step " << out.x_step;
                }
            }
        }
    }
}

TEST(ProjectiveResample, ProjectiveRatiosUseTheRoundedCoefficients)
{
    // ga is stored in single before ga / (ga + 1) is formed in double; an
    // optimiser once skipped that rounding. Expected values worked out apart.
    const float p4x = 90.0f, p4y = 75.0f;
    const projective_frame f = make_projective_frame(97, 61, 80, 70,
        frame_points{true, true, {3.0f, 95.0f, -7.0f, p4x}, {-4.0f, 10.0f, 66.0f, p4y}});
    EXPECT_EQ(f.ga, 0x1.55deecp-4f);
    EXPECT_EQ(f.ga_ratio, 0x1.3b88e9cf21ea8p-4);
}

TEST(SampleOrBackground, ReadsInsideAndGivesBackgroundOutside)
{
    const PixelBuffer b = ramp_image(3, 2);
    EXPECT_EQ(sample_or_background(b, 0, 0, 9.0f, 3, 2), b[0]);
    EXPECT_EQ(sample_or_background(b, 2, 1, 9.0f, 3, 2), b[5]);
    const int32_t outside[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT32_MIN, INT32_MAX}};
    for (const auto& p : outside) {
        EXPECT_EQ(sample_or_background(b, p[0], p[1], 9.0f, 3, 2), 9.0f);
    }
    EXPECT_THROW(sample_or_background(b, 1, 2, 9.0f, 3, 3), std::invalid_argument);
}

}  // namespace
