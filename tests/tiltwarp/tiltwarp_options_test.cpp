#include "tiltwarp/tiltwarp_options.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

option_argument text(const char* t) { return option_argument{t, false, 0.0}; }
option_argument number(double v) { return option_argument{nullptr, true, v}; }

}  // namespace

// Read as spinwarp reads its options: names and values ignoring case and by
// unambiguous prefix, the last one counting, anything else refused.
TEST(TiltwarpOptions, OutputClassAndNothingElse)
{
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
        tiltwarp_settings settings = default_tiltwarp_settings();
        call_error error{nullptr, {0}};
        ASSERT_EQ(parse_tiltwarp_options(c.arguments.data(), static_cast<int>(c.arguments.size()),
                      &settings, &error),
            c.ok);
        if (c.ok) {
            EXPECT_EQ(settings.same_class, c.same_class);
        } else {
            EXPECT_STREQ(error.id, "tiltwarp:badOption");
        }
    }
}

// 'Boundary' beside 'OutputClass', read alike; each option keeps its own
// value whichever comes first.
TEST(TiltwarpOptions, BoundaryModes)
{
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
        tiltwarp_settings settings = default_tiltwarp_settings();
        call_error error{nullptr, {0}};
        ASSERT_EQ(parse_tiltwarp_options(c.arguments.data(), static_cast<int>(c.arguments.size()),
                      &settings, &error),
            c.ok);
        if (c.ok) {
            EXPECT_EQ(settings.boundary, c.mode);
            EXPECT_EQ(settings.same_class, c.same_class);
        } else {
            EXPECT_STREQ(error.id, "tiltwarp:badOption");
        }
    }
}
