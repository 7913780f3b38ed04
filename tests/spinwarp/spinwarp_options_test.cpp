/*
 * Runs lists of option arguments through parse_spinwarp_options and compares the outcome with
 * tables of expected results. Each parse starts from default_spinwarp_settings(), so a setting the
 * arguments leave alone shows its default. Accepted lists are judged by the settings they produce,
 * refused ones by the identifier spinwarp:badOption.
 */
#include "spinwarp/spinwarp_options.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/option_arguments.h"

namespace {

parsed_options<spinwarp_settings> parse(const std::vector<option_argument>& arguments)
{
    return parse_options(parse_spinwarp_options, default_spinwarp_settings(), arguments);
}

}  // namespace

TEST(SpinwarpOptions, CropLooseAndBackground)
{
    // Names match in either letter case and may be shortened, as "b" and "c" show. A later "loose"
    // undoes "crop", and negative backgrounds pass unclamped.
    const struct {
        std::vector<option_argument> arguments;
        bool keep_size;
        float background;
    } cases[] = {
        {{}, false, 128.0f},
        {{text("crop")}, true, 128.0f},
        {{text("Crop"), text("loose")}, false, 128.0f},
        {{text("background"), number(0)}, false, 0.0f},
        {{text("b"), number(65535), text("c")}, true, 65535.0f},
        {{text("crop"), text("Background"), number(-1.5)}, true, -1.5f},
    };
    for (const auto& c : cases) {
        const auto p = parse(c.arguments);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.settings.keep_size, c.keep_size);
        EXPECT_EQ(p.settings.background, c.background);
    }
}

TEST(SpinwarpOptions, AnythingElseIsRefused)
{
    // A background must be followed by a number that a float can hold: 1e39 lies beyond the float
    // maximum of about 3.4e38.
    const std::vector<std::vector<option_argument>> cases = {
        {text("tight")},
        {number(1)},
        {text("Background")},
        {text("Background"), text("grey")},
        {text("Background"), number(std::nan(""))},
        {text("Background"), number(1e39)},
        {text("")},
    };
    for (const auto& c : cases) {
        const auto p = parse(c);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.id, "spinwarp:badOption");
    }
}

TEST(SpinwarpOptions, OutputClassSingleOrSameTheLastCounting)
{
    // A repeated option overrides its earlier value, and a shortened value must fit one class
    // alone. In refused rows same_class is a filler that the loop never compares.
    const struct {
        std::vector<option_argument> arguments;
        bool ok;
        bool same_class;
    } cases[] = {
        {{}, true, false},
        {{text("OutputClass"), text("same")}, true, true},
        {{text("outputclass"), text("SINGLE")}, true, false},
        {{text("o"), text("sa"), text("crop")}, true, true},
        {{text("OutputClass"), text("same"), text("Output"), text("single")}, true, false},
        {{text("OutputClass"), text("s")}, false, false},  // single or same
        {{text("OutputClass"), text("uint8")}, false, false},
        {{text("OutputClass"), number(1)}, false, false},
        {{text("OutputClass")}, false, false},
    };
    for (const auto& c : cases) {
        const auto p = parse(c.arguments);
        ASSERT_EQ(p.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(p.settings.same_class, c.same_class);
        } else {
            EXPECT_EQ(p.id, "spinwarp:badOption");
        }
    }
}
