/*
 * Checks how projwarp's options, control points and output size are read from plain values, and
 * which output frames count as invertible. Option lists go through the parse() helper, while the
 * other tests call the readers directly. Refused input must return false and leave an identifier
 * in call_error, and the tests compare that identifier by text. Tests that reuse one call_error in
 * a loop clear its id before each call.
 */
#include "projwarp/projwarp_options.h"
#include "projwarp/projwarp_frame.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Text sets the pointer, a number sets the flag and value, and not_scalar() sets neither, standing
// for an argument that is no usable option value.
option_argument text(const char* t) { return option_argument{t, false, 0.0}; }
option_argument number(double v) { return option_argument{nullptr, true, v}; }
option_argument not_scalar() { return option_argument{nullptr, false, 0.0}; }

struct parsed {
    bool ok;
    projwarp_settings settings;
    std::string id;
};

// Starts from the default settings and a cleared error, so nothing carries over from one case to
// the next.
parsed parse(std::vector<option_argument> arguments)
{
    parsed p{false, default_projwarp_settings(), ""};
    call_error error{nullptr, {0}};
    p.ok = parse_projwarp_options(arguments.data(), static_cast<int>(arguments.size()),
        &p.settings, &error);
    // A std::string must not be built from a null pointer, and id stays null when no error is
    // reported.
    p.id = error.id != nullptr ? error.id : "";
    return p;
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
    // Names and values match in either case and may be shortened, as "m", "LIN" and "back" show.
    // The method ends up in order: nearest is 0, linear 1, keys -3, and spline its own order. When
    // an option is repeated the last value wins, so Background 1 then 2 gives 2.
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

TEST(ProjwarpOptions, BadOptionsAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Order 1 is refused even though Method linear yields order 1: the Order option picks among
    // spline orders only.
    const std::vector<std::vector<option_argument>> cases = {
        {text("Colour"), text("red")},                 // unknown name
        {number(3), number(4)},                        // name not text
        {text("Method")},                              // no value
        {text("Method"), text("cubic")},               // unknown value
        {text("Method"), number(1)},                   // value not text
        {text("Frame"), text("input")},
        {text("Order"), number(4)},
        {text("Order"), number(1)},
        {text("Order"), text("3")},
        {text("Method"), text("linear"), text("Order"), number(5)},  // order without spline
        {text("KeysA"), number(-0.5)},                 // a without keys
        {text("Method"), text("keys"), text("KeysA"), number(inf)},
        {text("Background"), number(std::nan(""))},
        {text("Background"), number(1e300)},           // not finite as a single
        {text("Background"), not_scalar()},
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
    // With 3 rows, x is entries 0 to 2 and y entries 3 to 5, so y[2] is entry 5, which is 6.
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

    // 1e39 is finite as a double but beyond the largest float, about 3.4e38.
    const double bad[] = {0, 1e39, 0, 0, 0, 6};
    // {four, 5, 2} claims ten values where the array holds eight, so the shape has to be refused
    // before the values are read.
    const struct { const double* values; int64_t rows, columns; } refused[] = {
        {three, 2, 3}, {three, 3, 1}, {four, 5, 2}, {four, 2, 4}, {bad, 3, 2},
    };
    for (const auto& r : refused) {
        // Without this reset, an id left by the previous case could satisfy the check below.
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
    // Negative, fractional and NaN sides are bad sizes, while infinity and 2^31, one past the
    // int32_t maximum, are too large.
    const struct { double a, b; int64_t count; const char* id; } refused[] = {
        {1, 2, 3, "projwarp:badSize"}, {1, 2, 1, "projwarp:badSize"},
        {-1, 2, 2, "projwarp:badSize"}, {1.5, 2, 2, "projwarp:badSize"},
        {std::nan(""), 2, 2, "projwarp:badSize"},
        {std::numeric_limits<double>::infinity(), 2, 2, "projwarp:tooLarge"},
        {2147483648.0, 1, 2, "projwarp:tooLarge"},
    };
    for (const auto& r : refused) {
        // The trailing 0 backs the count of 3; being a valid side itself, it leaves the count as
        // the only reason to refuse.
        const double values[] = {r.a, r.b, 0};
        error.id = nullptr;
        EXPECT_FALSE(read_output_size(values, r.count, &rows, &columns, &error));
        EXPECT_STREQ(error.id, r.id);
    }
}

TEST(ProjwarpFrame, OutputFramesThatCannotBeInverted)
{
    const projwarp_points identity{{0, 8, 0, 0}, {0, 0, 6, 0}, false};
    EXPECT_TRUE(output_frame_invertible(identity, 8, 6));
    // An empty output counts as invertible, although its sides are zero.
    EXPECT_TRUE(output_frame_invertible(identity, 0, 0));
    // The steps from p1 are (4, 3) and (8, 6), and 4 * 6 - 3 * 8 = 0, so the frame has no area.
    const projwarp_points collinear{{0, 4, 8, 0}, {0, 3, 6, 0}, false};
    EXPECT_FALSE(output_frame_invertible(collinear, 8, 6));
    // On 6 x 5 the rounded steps of these collinear points leave det = 1e-8.
    const projwarp_points rounded{{0, 3, 6, 0}, {0, 2, 4, 0}, false};
    // Comparing the determinant with exactly zero would let this frame through, so the check needs
    // a tolerance.
    EXPECT_FALSE(output_frame_invertible(rounded, 6, 5));
    // A true trapezoid, 6 wide at the top and 8 at the bottom.
    const projwarp_points keystone{{1, 7, 0, 8}, {0, 0, 6, 6}, true};
    EXPECT_TRUE(output_frame_invertible(keystone, 8, 6));
    // A fourth point on p1 gives alpha = beta = 0, D = 1 and ga = gb = -1.
    const projwarp_points folded{{0, 8, 0, 0}, {0, 0, 6, 0}, true};
    // The first three points are those of the accepted identity frame, so the refusal comes from
    // the fourth alone.
    EXPECT_FALSE(output_frame_invertible(folded, 8, 6));
}
