/*
 * Pins the int32_t limit of element_count from both sides, and its treatment of zero and negative
 * sides.
 */
#include "common/element_count.h"

#include <gtest/gtest.h>

TEST(ElementCount, FormsProductsThatFit)
{
    EXPECT_EQ(element_count(0, 0), 0);
    EXPECT_EQ(element_count(0, INT32_MAX), 0);
    EXPECT_EQ(element_count(46340, 46340), 46340 * 46340);
    EXPECT_EQ(element_count(1, INT32_MAX), INT32_MAX);
}

TEST(ElementCount, RefusesNegativeAndWrappingCounts)
{
    EXPECT_THROW(element_count(-1, 5), std::length_error);
    EXPECT_THROW(element_count(65536, 65536), std::length_error);  // wraps to 0 in 32 bits
    // Wraps to -2147479015 in 32 bits, where the case above wraps to zero.
    EXPECT_THROW(element_count(46341, 46341), std::length_error);
    EXPECT_EQ(element_count(-3, 0), 0);  // no elements at all
}
