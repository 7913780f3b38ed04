#include "projwarp/projwarp_options.h"
#include "projwarp/projwarp_frame.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/option_arguments.h"

namespace {

using parsed = parsed_options<projwarp_settings>;

parsed parse(const std::vector<option_argument>& arguments)
{
    return parse_options(parse_projwarp_options, default_projwarp_settings(), arguments);
}

}  // namespace

TEST(ProjwarpOptions, DefaultsAreSamplingFrameCubicSplineBackgroundZero)
{
    const parsed p = parse({});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.settings.order, 3);
    EXPECT_EQ(p.settings.background, 0.0f);
    EXPECT_EQ(p.settings.keys_a, -0.5f);
    EXPECT_FALSE(p.settings.frame_in_output);
}

TEST(ProjwarpOptions, MethodsOrdersAndValues)
{
    const struct {
        std::vector<option_argument> arguments;
        int32_t order;
        float keys_a;
        float background;
        bool in_output;
    } cases[] = {
        {{text("Method"), text("nearest")}, 0, -0.5f, 0.0f, false},
        {{text("method"), text("LIN")}, 1, -0.5f, 0.0f, false},
        {{text("m"), text("keys"), text("KeysA"), number(-0.75)}, -3, -0.75f, 0.0f, false},
        {{text("m"), text("keys"), text("KeysA"), number(-3)}, -3, -3.0f, 0.0f, false},
        {{text("m"), text("keys"), text("KeysA"), number(0)}, -3, 0.0f, 0.0f, false},
        {{text("Method"), text("spline"), text("Order"), number(11)}, 11, -0.5f, 0.0f, false},
        {{text("order"), number(7)}, 7, -0.5f, 0.0f, false},  // spline is the default method
        {{text("Frame"), text("output"), text("back"), number(128)}, 3, -0.5f, 128.0f, true},
        {{text("F"), text("s"), text("Background"), number(-2.5)}, 3, -0.5f, -2.5f, false},
        {{text("Background"), number(1), text("Background"), number(2)}, 3, -0.5f, 2.0f, false},
    };
    for (const auto& c : cases) {
        const parsed p = parse(c.arguments);
        ASSERT_TRUE(p.ok) << p.id;
        EXPECT_EQ(p.settings.order, c.order);
        EXPECT_EQ(p.settings.keys_a, c.keys_a);
        EXPECT_EQ(p.settings.background, c.background);
        EXPECT_EQ(p.settings.frame_in_output, c.in_output);
    }
}

// Each mode by its name, ignoring case, shortened; the last one counts.
TEST(ProjwarpOptions, BoundaryModes)
{
    const struct {
        std::vector<option_argument> arguments;
        boundary_mode mode;
    } cases[] = {
        {{}, boundary_mode::kFill},
        {{text("Boundary"), text("replicate")}, boundary_mode::kReplicate},
        {{text("bo"), text("SYM")}, boundary_mode::kSymmetric},
        {{text("BOUND"), text("mirror")}, boundary_mode::kMirror},
        {{text("boundary"), text("c")}, boundary_mode::kCircular},
        {{text("Boundary"), text("circular"), text("Boundary"), text("f")}, boundary_mode::kFill},
        {{text("Boundary"), text("r"), text("Method"), text("nearest")}, boundary_mode::kReplicate},
    };
    for (const auto& c : cases) {
        const parsed p = parse(c.arguments);
        ASSERT_TRUE(p.ok) << p.id;
        EXPECT_EQ(p.settings.boundary, c.mode);
    }
}

TEST(ProjwarpOptions, BadOptionsAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<option_argument>> cases = {
        {text("Colour"), text("red")},    // unknown name
        {number(3), number(4)},           // name not text
        {text("Method")},                 // no value
        {text("Method"), text("cubic")},  // unknown value
        {text("Method"), number(1)},      // value not text
        {text("Frame"), text("input")},
        {text("Order"), number(4)},
        {text("Order"), number(1)},
        {text("Order"), text("3")},
        {text("Method"), text("linear"), text("Order"), number(5)},  // order without spline
        {text("KeysA"), number(-0.5)},                               // a without keys
        {text("Method"), text("keys"), text("KeysA"), number(inf)},
        {text("Method"), text("keys"), text("KeysA"), number(1e38)},  // weights overflow
        {text("Method"), text("keys"), text("KeysA"), number(-1e30)},
        {text("Method"), text("keys"), text("KeysA"), number(-3.0000001)},  // beyond [-3, 0]
        {text("Method"), text("keys"), text("KeysA"), number(1e-9)},
        {text(""), number(1)},  // empty name
        {text("Background"), number(std::nan(""))},
        {text("Background"), number(1e300)},  // not finite as a single
        {text("Background"), not_scalar()},
        {text("B"), number(1)},  // Background or Boundary
        {text("Boundary"), text("wrap")},
        {text("Boundary"), text("")},
        {text("Boundary"), number(1)},
    };
    for (const auto& c : cases) {
        const parsed p = parse(c);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.id, "projwarp:badOption");
    }
}

TEST(ProjwarpPoints, ShapesAndFiniteness)
{
    projwarp_points points{};
    call_error error{nullptr, {0}};
    const double three[] = {0, 8, 0, 0, 0, 6};  // column-major [x y] rows
    ASSERT_TRUE(read_projwarp_points(three, 3, 2, &points, &error));
    EXPECT_FALSE(points.has_fourth);
    EXPECT_EQ(points.x[1], 8.0f);
    EXPECT_EQ(points.y[2], 6.0f);
    const double four[] = {0, 8, 0, 9, 0, 0, 6, 7};
    ASSERT_TRUE(read_projwarp_points(four, 4, 2, &points, &error));
    EXPECT_TRUE(points.has_fourth);
    EXPECT_EQ(points.x[3], 9.0f);
    EXPECT_EQ(points.y[3], 7.0f);

    const double bad[] = {0, 1e39, 0, 0, 0, 6};
    const struct {
        const double* values;
        int64_t rows, columns;
    } refused[] = {
        {three, 2, 3},
        {three, 3, 1},
        {four, 5, 2},
        {four, 2, 4},
        {bad, 3, 2},
    };
    for (const auto& r : refused) {
        error.id = nullptr;
        EXPECT_FALSE(read_projwarp_points(r.values, r.rows, r.columns, &points, &error));
        EXPECT_STREQ(error.id, "projwarp:badPoints");
    }
}

TEST(ProjwarpSize, WholeNonNegativeSides)
{
    int32_t rows = -1, columns = -1;
    call_error error{nullptr, {0}};
    const double good[] = {0, 7};
    ASSERT_TRUE(read_output_size(good, 2, &rows, &columns, &error));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 7);
    const struct {
        double a, b;
        int64_t count;
        const char* id;
    } refused[] = {
        {1, 2, 3, "projwarp:badSize"},
        {1, 2, 1, "projwarp:badSize"},
        {-1, 2, 2, "projwarp:badSize"},
        {1.5, 2, 2, "projwarp:badSize"},
        {std::nan(""), 2, 2, "projwarp:badSize"},
        {std::numeric_limits<double>::infinity(), 2, 2, "projwarp:tooLarge"},
        {2147483648.0, 1, 2, "projwarp:tooLarge"},
    };
    for (const auto& r : refused) {
        const double values[] = {r.a, r.b, 0};
        error.id = nullptr;
        EXPECT_FALSE(read_output_size(values, r.count, &rows, &columns, &error));
        EXPECT_STREQ(error.id, r.id);
    }
}

TEST(ProjwarpFrame, OutputFramesThatCannotBeInverted)
{
    // Rows x[0..3], y[0..3] (p1, p2, p3, p4), for an 8 x 6 input unless
    // given; refused: a word the reason must name, else null.
    const struct {
        projwarp_points points;
        int32_t width, height;
        const char* refusal;
    } cases[] = {
        {{{0, 8, 0, 0}, {0, 0, 6, 0}, false}, 8, 6, nullptr},  // the identity
        {{{0, 8, 0, 0}, {0, 0, 6, 0}, false}, 0, 0, nullptr},  // of an empty input
        {{{1, 7, 0, 8}, {0, 0, 6, 6}, true}, 8, 6, nullptr},   // keystone
        {{{0, 8, 0, 8}, {0, 0, 8, 8}, true}, 8, 8, nullptr},   // affine in four points
        // Convex, with the horizon across the result: the pixels beyond it
        // map back outside the input.
        {{{0, 8, 0, 4}, {0, 0, 8, 4.5f}, true}, 8, 8, nullptr},
        {{{0, 4, 8, 0}, {0, 3, 6, 0}, false}, 8, 6, "one line"},
        // On 6 x 5 the rounded steps of these collinear points leave det = 1e-8.
        {{{0, 3, 6, 0}, {0, 2, 4, 0}, false}, 6, 5, "one line"},
        {{{1, 1, 1, 1}, {1, 1, 1, 1}, true}, 8, 8, "one line"},
        {{{0, 1e38f, 0, 0}, {0, 0, 1e38f, 0}, false}, 8, 8, "overflows"},
        {{{0, 1e-30f, 0, 0}, {0, 0, 1e-30f, 0}, false}, 8, 8, "determinant is 0"},
        {{{0, 8, 0, 4}, {0, 0, 8, 4}, true}, 8, 8, "line through p2 and p3"},
        // A fourth point on p1 gives alpha = beta = 0 and ga = gb = -1: D is
        // 0 at two corners.
        {{{0, 8, 0, 0}, {0, 0, 6, 0}, true}, 8, 6, "through infinity"},
        // The corners in ring order, a fourth point inside the triangle of
        // the others, beyond p1, and far out beside p2: D changes sign.
        {{{0, 8, 8, 0}, {0, 0, 8, 8}, true}, 8, 8, "through infinity"},
        {{{0, 8, 0, 3}, {0, 0, 8, 3}, true}, 8, 8, "through infinity"},
        {{{0, 8, 0, -8}, {0, 0, 8, -8}, true}, 8, 8, "through infinity"},
        {{{0, 8, 0, 1000}, {0, 0, 8, -1000}, true}, 8, 8, "through infinity"},
    };
    for (const auto& c : cases) {
        const char* refusal = output_frame_refusal(c.points, c.width, c.height);
        const std::string what = "p4 = (" + std::to_string(c.points.x[3]) + ", "
            + std::to_string(c.points.y[3]) + ")";
        if (c.refusal == nullptr) {
            EXPECT_EQ(refusal, nullptr) << what << ": " << refusal;
        } else {
            ASSERT_NE(refusal, nullptr) << what;
            EXPECT_NE(std::strstr(refusal, c.refusal), nullptr) << what << ": " << refusal;
        }
    }
}

TEST(ProjwarpFrame, DegenerateSamplingFrames)
{
    // Affine four-point frames (p4 = p2 + p3 - p1) that are degenerate give
    // their three-point form; a non-degenerate one, and a fold onto p1
    // (finite coefficients), keep all four points.
    const struct {
        projwarp_points points;
        bool refused;
        bool has_fourth;
    } cases[] = {
        {{{0, 4, 8, 12}, {0, 4, 8, 12}, true}, false, false},                    // on one line
        {{{1, 1, 1, 1}, {1, 1, 1, 1}, true}, false, false},                      // coincident
        {{{0, 1e-30f, 0, 1e-30f}, {0, 0, 1e-30f, 1e-30f}, true}, false, false},  // underflows
        {{{0, 8, 0, 8}, {0, 0, 8, 8}, true}, false, true},
        {{{0, 8, 0, 0}, {0, 0, 6, 0}, true}, false, true},
        {{{0, 4, 8, 0}, {0, 4, 8, 5}, true}, true, true},  // on one line, not affine
        {{{0, 8, 0, 4}, {0, 0, 8, 4}, true}, true, true},  // p4 on the line p2 p3
        {{{0, 4, 8, 0}, {0, 3, 6, 0}, false}, false, false},
    };
    for (const auto& c : cases) {
        projwarp_points points = c.points;
        const char* refusal = settle_sampling_frame(&points);
        EXPECT_EQ(refusal != nullptr, c.refused) << c.points.x[3] << ", " << c.points.y[3];
        EXPECT_EQ(points.has_fourth, c.has_fourth) << c.points.x[3] << ", " << c.points.y[3];
    }
}

TEST(ProjwarpOptions, OutputClassSingleOrSameTheLastCounting)
{
    EXPECT_FALSE(parse({}).settings.same_class);
    EXPECT_TRUE(parse({text("OutputClass"), text("same")}).settings.same_class);
    EXPECT_TRUE(parse({text("out"), text("SA"), text("Method"), text("linear")}).settings.same_class);
    EXPECT_FALSE(parse({text("OutputClass"), text("same"), text("outputclass"), text("single")}).settings.same_class);
    // 'O' now begins two names; 'Or' still names the order.
    EXPECT_EQ(parse({text("o"), number(5)}).id, "projwarp:badOption");
    EXPECT_EQ(parse({text("or"), number(5)}).settings.order, 5);
    for (const std::vector<option_argument>& bad : std::vector<std::vector<option_argument>>{
             {text("OutputClass"), text("s")}, {text("OutputClass"), text("double")},
             {text("OutputClass"), number(1)}, {text("OutputClass")}}) {
        const parsed p = parse(bad);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.id, "projwarp:badOption");
    }
}
