/*
 * Converts column-major host pages to single precision and compares the results with literal
 * values. The first test then lays an image view over the converted page and reads it by pixel, so
 * conversion and layout are checked along one path. The second feeds double, int64, uint64 and
 * int8 values, mostly at the ends of their ranges, and finishes with an empty page.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/host_layout.h"
#include "common/image_view.h"

TEST(HostLayout, ConvertedPageKeepsTheHostLayoutForItsView)
{
    // 2 rows x 3 columns, column-major; value 10 * row + column, both 1-based.
    const std::vector<uint8_t> page = {11, 21, 12, 22, 13, 23};
    // No expected element is -1, so one left unwritten fails the comparison.
    std::vector<float> converted(page.size(), -1.0f);
    convert_to_single(page.data(), page.size(), converted.data());
    EXPECT_EQ(converted, (std::vector<float>{11, 21, 12, 22, 13, 23}));

    // Pixel (x, y) of the page's view is host element (row y + 1, column x + 1).
    const const_image_view view = host_page_view(converted.data(), 2, 3);
    ASSERT_EQ(view.width, 3);
    ASSERT_EQ(view.height, 2);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            // Pixel (2, 0) must read 10 * 1 + 2 + 1 = 13, which is element 2 * 2 + 0 = 4 of the
            // page.
            EXPECT_EQ(view.at(x, y), static_cast<float>(10 * (y + 1) + x + 1)) << x << ", " << y;
        }
    }
}

TEST(HostLayout, ConvertsEachClassToItsNearestSingle)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 16777217 is 2^24 + 1, halfway between two floats, and the tie goes to the even 16777216.
    const std::vector<double> doubles = {0.1, 16777217.0, -1e300, -0.0};
    std::vector<float> out(doubles.size());
    convert_to_single(doubles.data(), doubles.size(), out.data());
    EXPECT_EQ(out, (std::vector<float>{0.1f, 16777216.0f, -inf, -0.0f}));
    // -0 equals 0 in the vector comparison, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(out[3]));

    const std::vector<int64_t> int64s = {INT64_MIN, INT64_MAX, 16777217};
    out.assign(int64s.size(), 0.0f);
    convert_to_single(int64s.data(), int64s.size(), out.data());
    EXPECT_EQ(out, (std::vector<float>{-9223372036854775808.0f, 9223372036854775808.0f, 16777216.0f}));

    const std::vector<uint64_t> uint64s = {UINT64_MAX, 0};
    out.assign(uint64s.size(), -1.0f);
    convert_to_single(uint64s.data(), uint64s.size(), out.data());
    EXPECT_EQ(out, (std::vector<float>{18446744073709551616.0f, 0.0f}));

    const std::vector<int8_t> int8s = {-128, 127};
    out.assign(int8s.size(), 0.0f);
    convert_to_single(int8s.data(), int8s.size(), out.data());
    EXPECT_EQ(out, (std::vector<float>{-128.0f, 127.0f}));

    // An empty page touches nothing, even through null pointers.
    convert_to_single(static_cast<const uint16_t*>(nullptr), 0, nullptr);
}
