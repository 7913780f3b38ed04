#include "tiltwarp/tilt_resample.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "common/image_view.h"
#include "common/side_limit.h"
#include "projective/projective_resample.h"
#include "tests/common/column_band_capture.h"
#include "tests/common/ramp_image.h"

namespace {

PixelBuffer ramp_image(int32_t width, int32_t height)
{
    return ::ramp_image(width, height, 2.0f, 5, 7);
}

// Order-3 resampling of the image onto itself: every pixel at its own centre.
PixelBuffer cubic_identity(const PixelBuffer& image, int32_t width, int32_t height)
{
    PixelBuffer out(image.size());
    const float bg = 0.0f;
    const int32_t order = 3;
    projective_resample(image, out, width, height, &width, &height, &bg, &order, nullptr,
        nullptr, 0, 0, static_cast<float>(width), 0, 0, static_cast<float>(height),
        nullptr, nullptr);
    return out;
}

TEST(TiltResample, RowCountIsTheTruncatedProductWithTheReciprocal)
{
    struct Case {
        float tilt;
        int32_t rows;
        int32_t out_rows;
    };
    const Case cases[] = {
        {1.0f, 5, 5}, {2.0f, 8, 4}, {0.5f, 4, 8}, {3.0f, 3, 1},
        {0.3f, 9, 30},   // the quotient 9 / 0.3f would give 29
        {7.0f, 5, 0},    // more than the row count: no rows
        {-10.0f, 5, 0},  // -0.5 rows truncate to none
    };
    for (const Case& c : cases) {
        int32_t ow = -1, oh = -1;
        const PixelBuffer out = tilt_resample(ramp_image(3, c.rows), 3, c.rows, c.tilt, &ow, &oh);
        EXPECT_EQ(ow, 3) << c.tilt;
        EXPECT_EQ(oh, c.out_rows) << c.tilt;
        EXPECT_EQ(out.size(), static_cast<size_t>(3 * c.out_rows)) << c.tilt;
    }
}

TEST(TiltResample, FactorOneReproducesTheInteriorOfTheImage)
{
    const int32_t w = 6, h = 5;
    const PixelBuffer image = ramp_image(w, h);
    int32_t ow = 0, oh = 0;
    const PixelBuffer out = tilt_resample(image, w, h, 1.0f, &ow, &oh);
    ASSERT_EQ(out.size(), image.size());
    for (int32_t y = 1; y + 1 < h; ++y) {
        for (int32_t x = 1; x + 1 < w; ++x) {
            EXPECT_NEAR(out[x + w * y], image[x + w * y], 2e-6f * image[x + w * y]) << x << "," << y;
        }
    }
    // The border mixes in the background 0 as a coefficient.
    EXPECT_LT(out[0], image[0] - 0.1f);
}

TEST(TiltResample, FactorTwoSamplesTheCentresOfEveryOtherRow)
{
    const int32_t w = 5, h = 8;
    const PixelBuffer image = ramp_image(w, h);
    const PixelBuffer centres = cubic_identity(image, w, h);
    int32_t ow = 0, oh = 0;
    const PixelBuffer out = tilt_resample(image, w, h, 2.0f, &ow, &oh);
    ASSERT_EQ(oh, 4);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            EXPECT_EQ(out[x + w * y], centres[x + w * (2 * y)]) << x << "," << y;
        }
    }
    EXPECT_NEAR(out[2 + w * 2], image[2 + w * 4], 1e-5f);
}

TEST(TiltResample, FactorOneHalfReachesTheBottomEdgeInside)
{
    // A constant image has constant coefficients. The last output row samples
    // row position 4.0: weights 1/48 and 23/48 fall on the last two rows, the
    // other half on background rows, so interior columns give 1/2.
    const int32_t w = 5, h = 4;
    const PixelBuffer ones(w * h, 1.0f);
    int32_t ow = 0, oh = 0;
    const PixelBuffer out = tilt_resample(ones, w, h, 0.5f, &ow, &oh);
    ASSERT_EQ(oh, 8);
    for (int32_t x = 1; x + 1 < w; ++x) {
        EXPECT_NEAR(out[x + w * 7], 0.5f, 1e-6f) << x;
        EXPECT_NEAR(out[x + w * 3], 1.0f, 1e-6f) << x;  // row position 2.0, between rows 1 and 2
    }
}

TEST(TiltResample, ThinImagesKeepTheirSamplesAsCoefficients)
{
    // One sample across an axis: the coefficient is the sample, and only the
    // centre tap of weight 2/3 falls inside along that axis.
    int32_t ow = 0, oh = 0;
    const PixelBuffer row = tilt_resample(PixelBuffer(6, 1.0f), 6, 1, 1.0f, &ow, &oh);
    ASSERT_EQ(ow, 6);
    ASSERT_EQ(oh, 1);
    for (int32_t x = 1; x < 5; ++x) EXPECT_NEAR(row[x], 2.0f / 3.0f, 1e-6f) << x;
    const PixelBuffer column = tilt_resample(PixelBuffer(6, 1.0f), 1, 6, 0.5f, &ow, &oh);
    ASSERT_EQ(ow, 1);
    ASSERT_EQ(oh, 12);
    for (int32_t y = 2; y < 10; y += 2) EXPECT_NEAR(column[y], 2.0f / 3.0f, 1e-6f) << y;
}

TEST(TiltResample, EmptyImagesGiveEmptyResults)
{
    int32_t ow = -1, oh = -1;
    EXPECT_TRUE(tilt_resample(PixelBuffer(), 0, 5, 1.0f, &ow, &oh).empty());
    EXPECT_EQ(ow, 0);
    EXPECT_EQ(oh, 5);
    EXPECT_TRUE(tilt_resample(PixelBuffer(), 4, 0, 0.5f, &ow, &oh).empty());
    EXPECT_EQ(ow, 4);
    EXPECT_EQ(oh, 0);
}

TEST(TiltResample, RefusesCountsThatCannotBeMade)
{
    const PixelBuffer image = ramp_image(4, 5);
    int32_t ow = 0, oh = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float tilt : {-1.0f, nan, 1e-30f, 0.0f, -0.0f}) {
        EXPECT_THROW(tilt_resample(image, 4, 5, tilt, &ow, &oh), std::length_error) << tilt;
    }
    EXPECT_THROW(tilt_resample(image, 5, 5, 1.0f, &ow, &oh), std::invalid_argument);
    EXPECT_THROW(tilt_resample(image, -4, -5, 1.0f, &ow, &oh), std::length_error);
    // 65536 columns by 65536 rows wraps a 32-bit product.
    const PixelBuffer wide(65536, 1.0f);
    EXPECT_THROW(tilt_resample(wide, 65536, 1, 1.0f / 65536.0f, &ow, &oh), std::length_error);
}

// The columns are counted as integers, and a result with pixels is refused
// (as a side_limit_error) only past 2^23 columns or rows, where single
// positions no longer hold every pixel centre. An empty result is no
// resampling, so it keeps any side.
TEST(TiltResample, SizeRuleKeepsColumnsAndLimitsSampledSides)
{
    constexpr int32_t kLimit = 1 << 23;
    struct Case {
        int32_t width, height;
        float tilt;
        int32_t rows;  // -1: refused
    };
    const Case cases[] = {
        {kLimit, 1, 1.0f, 1},
        {1, kLimit, 1.0f, kLimit},
        {kLimit, kLimit / 256, 0.5f, kLimit / 128},  // rows of the result are not limited
        {1, 1, 1.0f / 33554432.0f, 33554432},
        {kLimit + 1, 1, 1.0f, -1},
        {1, kLimit + 1, 1.0f, -1},
        {1, kLimit + 1, 4.0f, -1},
        {16777219, 3, 1.0f, -1},
        {16777219, 0, 1.0f, 0},  // no rows: columns kept exactly
        {2147483583, 0, 0.5f, 0},
        {0, kLimit + 1, 1.0f, kLimit + 1},  // no columns: rows by the rule
        {kLimit + 1, 3, 4.0f, 0},           // no rows left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " by " << c.tilt);
        int32_t ow = -7, oh = -7;
        if (c.rows < 0) {
            EXPECT_THROW(tilt_output_size(c.width, c.height, c.tilt, &ow, &oh), side_limit_error);
            continue;
        }
        tilt_output_size(c.width, c.height, c.tilt, &ow, &oh);
        EXPECT_EQ(ow, c.width);
        EXPECT_EQ(oh, c.rows);
    }
}

// The view entry point gives tilt_resample's bits whatever the memory order
// of input and output: natural, the host's column-major one, or either with
// padding between lines. Wide enough and tall enough for several strips and
// tiles of the column-major store.
TEST(TiltResample, ViewsGiveTheSameBitsInEveryLayout)
{
    const int32_t w = 137, h = 45;
    const PixelBuffer image = ramp_image(w, h);
    const auto view_steps = [](int32_t width, int32_t height, int layout) {
        const std::ptrdiff_t steps[][2] = {
            {1, width}, {height, 1}, {1, width + 3}, {height + 2, 1}};
        return std::vector<std::ptrdiff_t>{steps[layout][0], steps[layout][1]};
    };
    for (float tilt : {2.0f, 0.5f, 0.3f, 1.0f}) {
        int32_t ow = 0, oh = 0;
        const PixelBuffer expected = tilt_resample(image, w, h, tilt, &ow, &oh);
        for (int in_layout = 0; in_layout < 4; ++in_layout) {
            const auto in_steps = view_steps(w, h, in_layout);
            std::vector<float> in_memory(static_cast<size_t>(w + 3) * (h + 2), 0.0f);
            const image_view in{in_memory.data(), w, h, in_steps[0], in_steps[1]};
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) in.at(x, y) = image[x + w * y];
            }
            for (int out_layout = 0; out_layout < 4; ++out_layout) {
                const auto out_steps = view_steps(ow, oh, out_layout);
                std::vector<float> out_memory(static_cast<size_t>(ow + 3) * (oh + 2), -5.0f);
                const image_view out{out_memory.data(), ow, oh, out_steps[0], out_steps[1]};
                tilt_resample_view(in, tilt, out);
                for (int32_t y = 0; y < oh; ++y) {
                    for (int32_t x = 0; x < ow; ++x) {
                        ASSERT_EQ(0, std::memcmp(&out.at(x, y), &expected[x + ow * y], sizeof(float)))
                            << "tilt " << tilt << ", layouts " << in_layout << "," << out_layout
                            << ", pixel " << x << "," << y;
                        out.at(x, y) = -5.0f;
                    }
                }
                for (float v : out_memory) ASSERT_EQ(v, -5.0f) << "written outside the output view";
            }
        }
    }
}

TEST(TiltResample, ViewOfAnotherSizeIsRefused)
{
    const PixelBuffer image = ramp_image(4, 6);
    std::vector<float> out(12, -5.0f);
    const const_image_view in = natural_view(image.data(), 4, 6);
    EXPECT_THROW(tilt_resample_view(in, 2.0f, natural_view(out.data(), 4, 2)), std::invalid_argument);
    EXPECT_THROW(tilt_resample_view(in, 2.0f, natural_view(out.data(), 3, 3)), std::invalid_argument);
    EXPECT_EQ(out, std::vector<float>(12, -5.0f));
}

}  // namespace

// The tilt made band by band through a sink holds the bits of the one
// written whole into the host's layout, squeezed and stretched.
TEST(TiltResample, BandsThroughASinkGiveTheWholeResultsBits)
{
    const int32_t w = 41, h = 30;
    const PixelBuffer image = ramp_image(w, h);
    const const_image_view input = natural_view(image.data(), w, h);
    for (const float tilt : {0.5f, 1.0f, 2.0f, 0.3f}) {
        int32_t ow = 0, oh = 0;
        tilt_output_size(w, h, tilt, &ow, &oh);
        PixelBuffer whole(static_cast<size_t>(ow) * oh);
        tilt_resample_view(input, tilt, image_view{whole.data(), ow, oh, oh, 1});
        for (const int32_t band_columns : {1, 7, 100}) {
            column_band_capture capture(ow, oh, band_columns);
            tilt_resample_bands(input, tilt, capture.sink);
            EXPECT_TRUE(same_page_bits(capture.page, whole)) << "t = " << tilt << ", bands of " << band_columns;
            EXPECT_TRUE(capture.padding_intact());
        }
    }
}
