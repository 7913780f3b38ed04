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
        ASSERT_EQ(parse_tiltwarp_options(c.arguments.data(), static_cast<int>(c.arguments.size()), &settings,
                      &error), c.ok);
        if (c.ok) {
            EXPECT_EQ(settings.same_class, c.same_class);
        } else {
            EXPECT_STREQ(error.id, "tiltwarp:badOption");
        }
    }
}
