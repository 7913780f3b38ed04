#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "common/host_layout.h"

// Host element (row r, column c) of a rows-high page sits at r + rows * c;
// the pixel (x = c, y = r) of a columns-wide image at c + columns * r.
template <typename Source>
static std::vector<float> naive_page_to_pixels(const Source* page, int32_t rows,
    int32_t columns)
{
    std::vector<float> pixels(static_cast<size_t>(rows) * columns);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            pixels[c + static_cast<size_t>(columns) * r] =
                static_cast<float>(page[r + static_cast<size_t>(rows) * c]);
        }
    }
    return pixels;
}

// Values spread over the class's range, including its extremes, so that a
// wrong conversion or a wrong index shows. (An array, as std::vector<bool>
// has no contiguous data.)
template <typename Source>
static std::unique_ptr<Source[]> patterned_page(size_t count)
{
    std::unique_ptr<Source[]> page(new Source[count]);
    const Source low = std::numeric_limits<Source>::lowest();
    const Source high = std::numeric_limits<Source>::max();
    for (size_t i = 0; i < count; ++i) {
        switch (i % 5) {
        case 0: page[i] = low; break;
        case 1: page[i] = high; break;
        default: page[i] = static_cast<Source>((i * 37) % 101); break;
        }
    }
    return page;
}

TEST(HostLayout, ReadsColumnMajorPageIntoRowsOfPixels)
{
    // 2 rows x 3 columns; value 10 * column + row, both 1-based.
    const std::vector<uint8_t> page = {11, 21, 12, 22, 13, 23};
    std::vector<float> pixels(6);
    host_page_to_pixels(page.data(), 2, 3, pixels.data());
    EXPECT_EQ(pixels, (std::vector<float>{11, 12, 13, 21, 22, 23}));

    std::vector<float> back(6);
    pixels_to_host_page(pixels.data(), 3, 2, back.data());
    EXPECT_EQ(back, (std::vector<float>{11, 21, 12, 22, 13, 23}));
}

// Shapes around and across the tile edge, single lines and empty pages.
static const int32_t awkward_shapes[][2] = {
    {1, 1}, {1, 70}, {70, 1}, {31, 33}, {32, 32}, {33, 65}, {64, 3}, {3, 97}, {0, 5}, {5, 0},
    {0, 0}, {129, 40},
};

template <typename Source>
class HostLayoutByClass : public ::testing::Test {};

using host_classes =
    ::testing::Types<float, double, uint8_t, int8_t, int16_t, uint16_t, int32_t, uint32_t,
        int64_t, uint64_t, unsigned char, bool>;
TYPED_TEST_SUITE(HostLayoutByClass, host_classes);

TYPED_TEST(HostLayoutByClass, TiledTransposeEqualsNaiveOne)
{
    for (const auto& shape : awkward_shapes) {
        const int32_t rows = shape[0];
        const int32_t columns = shape[1];
        const size_t count = static_cast<size_t>(rows) * columns;
        const std::unique_ptr<TypeParam[]> page = patterned_page<TypeParam>(count);
        std::vector<float> pixels(count, -1.0f);
        host_page_to_pixels(page.get(), rows, columns, pixels.data());
        EXPECT_EQ(pixels, naive_page_to_pixels(page.get(), rows, columns))
            << rows << " x " << columns;
    }
}

TEST(HostLayout, WritingBackRestoresThePage)
{
    for (const auto& shape : awkward_shapes) {
        const int32_t rows = shape[0];
        const int32_t columns = shape[1];
        const size_t count = static_cast<size_t>(rows) * columns;
        const std::unique_ptr<float[]> patterned = patterned_page<float>(count);
        const std::vector<float> page(patterned.get(), patterned.get() + count);
        std::vector<float> pixels(page.size());
        host_page_to_pixels(page.data(), rows, columns, pixels.data());
        std::vector<float> back(page.size(), -1.0f);
        pixels_to_host_page(pixels.data(), columns, rows, back.data());
        EXPECT_EQ(back, page) << rows << " x " << columns;
    }
}

TEST(HostLayout, ConvertsToNearestSingle)
{
    const std::vector<double> page = {0.1, 16777217.0, -1e300};
    std::vector<float> pixels(3);
    host_page_to_pixels(page.data(), 3, 1, pixels.data());
    EXPECT_EQ(pixels[0], 0.1f);
    EXPECT_EQ(pixels[1], 16777216.0f);
    EXPECT_EQ(pixels[2], -std::numeric_limits<float>::infinity());
}
