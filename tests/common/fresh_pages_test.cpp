#include "common/cache_line.h"
#include "common/fresh_pages.h"
#include "common/scratch_array.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <gtest/gtest.h>

namespace {

constexpr std::uintptr_t H = kHugePageBytes;

}  // namespace

// The advised stretch is whole huge pages that lie inside the array, never
// past either end; small arrays and spans that would wrap are left alone.
TEST(FreshPages, HugePageSpanStaysInsideTheArray)
{
    struct Case {
        std::uintptr_t start;
        std::size_t bytes;
        std::uintptr_t begin;
        std::uintptr_t end;
    };
    const Case cases[] = {
        {8 * H, 4 * H, 8 * H, 12 * H},                                           // aligned both ends
        {8 * H + 16, 4 * H, 9 * H, 12 * H},                                      // head rounded up
        {8 * H + 16, 6 * H - 32, 9 * H, 13 * H},                                 // both ends rounded in
        {8 * H - 4096, 4 * H + 8192, 8 * H, 12 * H},                             // a page past each edge
        {8 * H, 4 * H - 1, 8 * H, 8 * H},                                        // under four huge pages
        {UINTPTR_MAX - 5 * H, 8 * H, UINTPTR_MAX - 5 * H, UINTPTR_MAX - 5 * H},  // would wrap
    };
    for (const Case& c : cases) {
        const address_span span = huge_page_span(c.start, c.bytes);
        EXPECT_EQ(span.begin, c.begin) << c.start << " + " << c.bytes;
        EXPECT_EQ(span.end, c.end) << c.start << " + " << c.bytes;
    }
    // A smaller minimum, as the scratch arrays take.
    EXPECT_EQ(huge_page_span(8 * H, 2 * H, 2 * H).end, 10 * H);
    EXPECT_EQ(huge_page_span(8 * H, 2 * H - 1, 2 * H).end, 8 * H);
}

// Scratch arrays start on a cache line, large ones on a huge page, and hold
// what is written into them to their last element.
TEST(FreshPages, ScratchArraysAreAlignedAndWhole)
{
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, 2 * H / sizeof(double) - 1,
             2 * H / sizeof(double) + 3}) {
        const scratch_array<double> data = make_scratch_array<double>(count);
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data.get());
        EXPECT_EQ(start % kCacheLineBytes, 0u) << count;
        if (count * sizeof(double) >= 2 * H) {
            EXPECT_EQ(start % H, 0u) << count;
        }
        for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<double>(i);
        if (count > 0) {
            EXPECT_EQ(data[count - 1], static_cast<double>(count - 1));
        }
    }
    EXPECT_THROW(make_scratch_array<double>(SIZE_MAX / 4), std::bad_alloc);
}

// The advice leaves the memory's contents and size as they were.
TEST(FreshPages, AdviceKeepsTheContents)
{
    const std::size_t count = (5 * H + 12) / sizeof(float);
    std::unique_ptr<float[]> data(new float[count]);
    for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<float>(i % 1000);
    advise_huge_pages(data.get() + 1, (count - 1) * sizeof(float));
    advise_huge_pages(nullptr, 8 * H);
    for (std::size_t i = 0; i < count; i += 997) {
        ASSERT_EQ(data[i], static_cast<float>(i % 1000));
    }
}
