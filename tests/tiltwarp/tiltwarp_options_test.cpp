/*
 * Feeds tables of argument lists to the tiltwarp option reader and compares the outcome with what
 * each row expects. An accepted row is judged by the settings it produces, a refused one by its
 * error identifier alone, so the other expected columns of a refused row are not read.
 */
#include "tiltwarp/tiltwarp_options.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/common/option_arguments.h"

namespace {

parsed_options<tiltwarp_settings> parse(const std::vector<option_argument>& arguments)
{
    // Each call gets fresh defaults, so no row sees what an earlier one set and an empty list
    // gives the defaults themselves.
    return parse_options(parse_tiltwarp_options, default_tiltwarp_settings(), arguments);
}

}  // namespace

// Read as spinwarp reads its options: names and values ignoring case and by
// unambiguous prefix, the last one counting, anything else refused.
TEST(TiltwarpOptions, OutputClassAndNothingElse)
{
    // A prefix must settle on one word: "o" is enough for the name, and "si" picks 'single', but
    // "s" fits both 'same' and 'single' and is refused. "OutputClassy" runs past the name, so it
    // is no prefix of it.
    const struct {
        std::vector<option_argument> arguments;
        bool ok;
        bool same_class;
    } cases[] = {
        {{}, true, false},
        {{text("OutputClass"), text("same")}, true, true},
        {{text("o"), text("SAME")}, true, true},
        {{text("OUTPUTCLASS"), text("si")}, true, false},
        {{text("OutputClass"), text("same"), text("OutputClass"), text("single")}, true, false},
        {{text("OutputClass"), text("s")}, false, false},
        {{text("OutputClass"), text("uint8")}, false, false},
        {{text("OutputClass"), number(8)}, false, false},
        {{text("OutputClass")}, false, false},
        {{text("crop")}, false, false},
        {{text("")}, false, false},
        {{number(2)}, false, false},
        {{text("OutputClassy"), text("same")}, false, false},
    };
    for (const auto& c : cases) {
        const auto p = parse(c.arguments);
        // Ends the test at the first wrong outcome, since the checks below depend on it.
        ASSERT_EQ(p.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(p.settings.same_class, c.same_class);
        } else {
            EXPECT_EQ(p.id, "tiltwarp:badOption");
        }
    }
}

// 'Boundary' beside 'OutputClass', read alike; each option keeps its own
// value whichever comes first.
TEST(TiltwarpOptions, BoundaryModes)
{
    // Rows with four arguments are two pairs: "b", "m", "o", "same" sets mirror and the input's
    // class, while a repeated 'Boundary' ends at its last value, fill.
    const struct {
        std::vector<option_argument> arguments;
        bool ok;
        boundary_mode mode;
        bool same_class;
    } cases[] = {
        {{}, true, boundary_mode::kFill, false},
        {{text("Boundary"), text("replicate")}, true, boundary_mode::kReplicate, false},
        {{text("bo"), text("SYM")}, true, boundary_mode::kSymmetric, false},
        {{text("b"), text("m"), text("o"), text("same")}, true, boundary_mode::kMirror, true},
        {{text("OutputClass"), text("same"), text("Boundary"), text("circ")}, true, boundary_mode::kCircular, true},
        {{text("Boundary"), text("circular"), text("Boundary"), text("fill")}, true, boundary_mode::kFill, false},
        {{text("Boundary")}, false, boundary_mode::kFill, false},
        {{text("Boundary"), text("wrap")}, false, boundary_mode::kFill, false},
        {{text("Boundary"), number(1)}, false, boundary_mode::kFill, false},
        {{text("Boundary"), text("")}, false, boundary_mode::kFill, false},
    };
    for (const auto& c : cases) {
        const auto p = parse(c.arguments);
        ASSERT_EQ(p.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(p.settings.boundary, c.mode);
            EXPECT_EQ(p.settings.same_class, c.same_class);
        } else {
            // A missing value, an unknown mode and a number all share this identifier.
            EXPECT_EQ(p.id, "tiltwarp:badOption");
        }
    }
}
