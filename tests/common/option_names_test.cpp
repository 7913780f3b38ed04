/*
 * Checks match_option_name against a table of inputs: it returns the index of the matched name, -1
 * for no match or null, and -2 for an ambiguous prefix.
 */
#include "common/option_names.h"

#include <gtest/gtest.h>

TEST(MatchOptionName, ExactIgnoringCaseThenUniquePrefix)
{
    // "Back" is itself a prefix of "Background", so "ba" fits both.
    const char* const names[] = {"Frame", "Method", "Background", "Back"};
    const struct {
        const char* given;
        int expected;
    } cases[] = {
        {"frame", 0},
        {"FRAME", 0},
        {"f", 0},
        {"Meth", 1},
        {"back", 3},  // exact beats being a prefix of "Background"
        {"backg", 2},
        {"ba", -2},
        {"b", -2},
        {"frames", -1},
        {"x", -1},
        {"", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(match_option_name(c.given, names, 4), c.expected)
            << (c.given != nullptr ? c.given : "(null)");
    }
}
