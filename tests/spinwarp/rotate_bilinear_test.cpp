#include "spinwarp/rotate_bilinear.h"
#include "spinwarp/rotate_bilinear_reference.h"

#include "common/image_view.h"
#include "common/side_limit.h"

#include <gtest/gtest.h>

#include "tests/common/column_band_capture.h"

#include "tests/common/vector_target_walk.h"

#include "spinwarp/rotate_bilinear_lanes.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Turned {
    PixelBuffer pixels;
    int32_t width = -7;
    int32_t height = -7;
};

Turned turn(const PixelBuffer& input, int32_t width, int32_t height, float angle,
    float background = 128.0f, bool keep_size = false)
{
    Turned t;
    const int marker = 1;
    rotate_bilinear(input, t.pixels, width, height, &t.width, &t.height, &angle,
        &background, keep_size ? &marker : nullptr);
    return t;
}

// Distinct, finite, non-zero pixel values.
PixelBuffer numbered(int32_t width, int32_t height)
{
    PixelBuffer image(static_cast<size_t>(width) * height);
    for (size_t k = 0; k < image.size(); ++k) {
        image[k] = 1.0f + static_cast<float>(k);
    }
    return image;
}

// The value at frame point (x, y) evaluated long-hand from the definition:
// source position by the inverse turn, floors, each neighbour looked up on
// its own, blend with float products p*fu and everything else in double.
float long_hand_value(const PixelBuffer& in, int32_t w, int32_t h, float angle,
    float background, bool keep_size, int32_t x, int32_t y)
{
    const float c = static_cast<float>(std::cos(static_cast<double>(angle) * 3.141592653589793 / 180));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle) * 3.141592653589793 / 180));
    float off_x = 0.0f, off_y = 0.0f;
    if (keep_size) {
        const float hs = float(h - 1) * s;
        const float ws = float(w - 1) * s;
        off_x = float(0.5 * (double(w - 1) * (1.0 - double(c)) + double(hs)));
        off_y = float(0.5 * (double(h - 1) * (1.0 - double(c)) - double(ws)));
    }
    const float xc = float(x) * c, ys = float(y) * s, yc = float(y) * c, xs = float(x) * s;
    const float u = float(xc - ys) + off_x;
    const float v = float(yc + xs) + off_y;
    const int i = int(std::floor(u)), j = int(std::floor(v));
    const float fu = u - float(i), fv = v - float(j);
    auto at = [&](int a, int b) {
        if (a < 0 || a >= w || b < 0 || b >= h) return background;
        return in[a + w * b];
    };
    const double top = double(at(i, j)) * (1.0 - double(fu)) + double(float(at(i + 1, j) * fu));
    const double bottom = double(at(i, j + 1)) * (1.0 - double(fu)) + double(float(at(i + 1, j + 1) * fu));
    return float(top * (1.0 - double(fv)) + bottom * double(fv));
}

const char* build_name(int64_t build)
{
    return hwy::TargetName(build);
}

// Source pixel of output (X, Y), or {-1, -1} for background.
using Mapping = std::function<std::pair<int, int>(int X, int Y, int w, int h)>;

struct TurnCase {
    float angle;
    int32_t width, height;
    int32_t out_width, out_height;
    Mapping source;
};

}  // namespace

TEST(RotateBilinear, TurnsByWholeQuartersOntoTheirCanvases)
{
    const std::pair<int, int> bg{-1, -1};
    const TurnCase cases[] = {
        {0, 4, 3, 4, 3, [](int X, int Y, int, int) { return std::pair{X, Y}; }},
        {90, 4, 3, 3, 4, [](int X, int Y, int w, int) { return std::pair{w - 1 - Y, X}; }},
        {-90, 4, 3, 3, 4, [](int X, int Y, int, int h) { return std::pair{Y, h - 1 - X}; }},
        // Rounded cosine slightly negative: corner (0, h-1) floors to y' = -1.
        {270, 4, 3, 3, 5, [=](int X, int Y, int, int h) { return Y == 0 ? bg : std::pair{Y - 1, h - 1 - X}; }},
        {180, 4, 3, 4, 3, [](int X, int Y, int w, int h) { return std::pair{w - 1 - X, h - 1 - Y}; }},
        {180, 5, 1, 5, 2, [=](int X, int Y, int w, int) { return Y == 0 ? bg : std::pair{w - 1 - X, 0}; }},
        // Rounded sine slightly negative: one extra column, or row, of background.
        {360, 4, 3, 5, 3, [=](int X, int Y, int, int) { return X == 0 ? bg : std::pair{X - 1, Y}; }},
        {-360, 4, 3, 4, 4, [=](int X, int Y, int, int) { return Y == 0 ? bg : std::pair{X, Y - 1}; }},
        {17, 1, 1, 1, 1, [](int, int, int, int) { return std::pair{0, 0}; }},
        {-123.25f, 1, 1, 1, 1, [](int, int, int, int) { return std::pair{0, 0}; }},
        {270, 1, 1, 1, 1, [](int, int, int, int) { return std::pair{0, 0}; }},
    };
    for (const TurnCase& tc : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << tc.angle << " on " << tc.width << "x" << tc.height);
        const PixelBuffer in = numbered(tc.width, tc.height);
        const Turned t = turn(in, tc.width, tc.height, tc.angle);
        ASSERT_EQ(t.width, tc.out_width);
        ASSERT_EQ(t.height, tc.out_height);
        ASSERT_EQ(t.pixels.size(), static_cast<size_t>(t.width) * t.height);
        for (int Y = 0; Y < t.height; ++Y) {
            for (int X = 0; X < t.width; ++X) {
                const auto [sx, sy] = tc.source(X, Y, tc.width, tc.height);
                const float expected = sx < 0 ? 128.0f : in[sx + tc.width * sy];
                EXPECT_EQ(t.pixels[X + t.width * Y], expected) << "at (" << X << ", " << Y << ")";
            }
        }
    }
}

TEST(RotateBilinear, FortyFiveDegreesOnFiveByFive)
{
    const Turned t = turn(numbered(5, 5), 5, 5, 45.0f);
    EXPECT_EQ(t.width, 6);
    EXPECT_EQ(t.height, 6);
    EXPECT_EQ(t.pixels[0], 128.0f);
}

TEST(RotateBilinear, EmptyInputGivesSmallCanvasOfBackground)
{
    const Turned t = turn(PixelBuffer{}, 0, 0, 0.0f);
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.pixels, PixelBuffer(4, 128.0f));
}

// 30 degrees on 5 x 3: corners (4,0) -> (3.46, -2), (0,2) -> (1, 1.73),
// (4,2) -> (4.46, -0.27), so x runs 0..4 and y runs -2..1.
TEST(RotateBilinear, GeneralAngleMatchesTheFormulasLongHand)
{
    const int32_t w = 5, h = 3;
    PixelBuffer in = numbered(w, h);
    in[7] = -3.25f;
    const Turned t = turn(in, w, h, 30.0f, 128.0f);
    ASSERT_EQ(t.width, 5);
    ASSERT_EQ(t.height, 4);
    for (int Y = 0; Y < t.height; ++Y) {
        for (int X = 0; X < t.width; ++X) {
            EXPECT_EQ(t.pixels[X + t.width * Y], long_hand_value(in, w, h, 30.0f, 128.0f, false, X, Y - 2))
                << "at (" << X << ", " << Y << ")";
        }
    }
}

// Bilinear weights reproduce a linear ramp wherever all four neighbours lie
// inside, so deep pixels must sit on the ramp at the turned position: this
// catches swapped fractions or neighbours independently of any rounding.
TEST(RotateBilinear, InteriorPixelsLieOnATurnedRamp)
{
    const int32_t w = 40, h = 30;
    PixelBuffer in(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            in[x + w * y] = 3.0f + 0.5f * x + 2.0f * y;
        }
    }
    const double rad = 30.0 * 3.141592653589793 / 180;
    const Turned t = turn(in, w, h, 30.0f, 1e6f);
    const int x_min = 0, y_min = int(std::floor(-(w - 1) * std::sin(rad)));
    int checked = 0;
    for (int Y = 0; Y < t.height; ++Y) {
        for (int X = 0; X < t.width; ++X) {
            const double x = X + x_min, y = Y + y_min;
            const double u = x * std::cos(rad) - y * std::sin(rad);
            const double v = y * std::cos(rad) + x * std::sin(rad);
            if (u < 0.5 || u > w - 1.5 || v < 0.5 || v > h - 1.5) continue;
            EXPECT_NEAR(t.pixels[X + t.width * Y], 3.0 + 0.5 * u + 2.0 * v, 1e-3);
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
}

// On an image of zeros each output is the background times the total weight
// of the neighbours outside; where none is inside it is the background itself.
TEST(RotateBilinear, BackgroundEntersByTheWeightOfOutsideNeighbours)
{
    const int32_t w = 6, h = 4;
    const PixelBuffer zeros(w * h, 0.0f);
    for (const float angle : {30.0f, -75.5f, 200.0f}) {
        SCOPED_TRACE(angle);
        const Turned t = turn(zeros, w, h, angle, 128.0f);
        const Turned marked = turn(PixelBuffer(w * h, 1.0f), w, h, angle, 0.0f);
        int all_outside = 0, mixed = 0;
        for (size_t k = 0; k < t.pixels.size(); ++k) {
            // 1 - (weight inside) is the weight outside; scaling by 128 is exact.
            const float inside = marked.pixels[k];
            if (inside == 0.0f) {
                EXPECT_EQ(t.pixels[k], 128.0f);
                ++all_outside;
            } else {
                EXPECT_NEAR(t.pixels[k], 128.0 * (1.0 - inside), 1e-4);
                mixed += inside < 1.0f;
            }
        }
        EXPECT_GT(all_outside, 0);
        EXPECT_GT(mixed, 0);
    }
}

TEST(RotateBilinear, KeepSizeTurnsAboutTheCentre)
{
    const int32_t n = 5;
    const PixelBuffer in = numbered(n, n);
    const Turned quarter = turn(in, n, n, 90.0f, 128.0f, true);
    ASSERT_EQ(quarter.width, n);
    ASSERT_EQ(quarter.height, n);
    for (int Y = 0; Y < n; ++Y) {
        for (int X = 0; X < n; ++X) {
            EXPECT_EQ(quarter.pixels[X + n * Y], in[(n - 1 - Y) + n * X]) << "at (" << X << ", " << Y << ")";
        }
    }

    const int32_t w = 6, h = 4;
    const PixelBuffer wide = numbered(w, h);
    const Turned general = turn(wide, w, h, 25.0f, -1.0f, true);
    ASSERT_EQ(general.width, w);
    ASSERT_EQ(general.height, h);
    for (int Y = 0; Y < h; ++Y) {
        for (int X = 0; X < w; ++X) {
            EXPECT_EQ(general.pixels[X + w * Y], long_hand_value(wide, w, h, 25.0f, -1.0f, true, X, Y));
        }
    }

    for (const auto& [ew, eh] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{4, 0}}) {
        const Turned empty = turn(PixelBuffer{}, ew, eh, 33.0f, 128.0f, true);
        EXPECT_EQ(empty.width, ew);
        EXPECT_EQ(empty.height, eh);
        EXPECT_TRUE(empty.pixels.empty());
    }
}

TEST(RotateBilinear, RefusesBadArgumentsBeforeWritingAnything)
{
    const PixelBuffer in = numbered(3, 2);
    const float bg = 128.0f;
    auto call = [&](const PixelBuffer& input, int32_t w, int32_t h, float angle, Turned& t) {
        t.pixels = {42.0f};
        rotate_bilinear(input, t.pixels, w, h, &t.width, &t.height, &angle, &bg, nullptr);
    };
    auto untouched = [](const Turned& t) {
        return t.width == -7 && t.height == -7 && t.pixels == PixelBuffer{42.0f};
    };
    for (const float angle : {std::numeric_limits<float>::quiet_NaN(),
             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        Turned t;
        EXPECT_THROW(call(in, 3, 2, angle, t), std::invalid_argument);
        EXPECT_TRUE(untouched(t));
    }
    {
        Turned t;
        EXPECT_THROW(call(in, 3, 3, 10.0f, t), std::invalid_argument);  // 6 of 9 pixels
        EXPECT_TRUE(untouched(t));
    }
    for (const auto& [w, h] : {std::pair{-1, 2}, std::pair{-3, -2}, std::pair{65536, 65536}}) {
        Turned t;
        EXPECT_THROW(call(in, w, h, 10.0f, t), std::length_error);
        EXPECT_TRUE(untouched(t));
    }
    {
        // The far corner's y' is 2^31 in float: its floor does not fit.
        Turned t;
        EXPECT_THROW(call(PixelBuffer{}, 0, INT32_MAX, 0.0f, t), std::length_error);
        EXPECT_TRUE(untouched(t));
    }
}

TEST(RotateBilinear, RefusesACanvasTooLargeAfterReportingItsSize)
{
    // No input pixels, but a column of 2^31 - 1 empty rows turned by 45
    // degrees spans about 1.5e9 x 1.5e9 pixels.
    Turned t;
    t.pixels = {42.0f};
    const float angle = 45.0f, bg = 128.0f;
    EXPECT_THROW(rotate_bilinear(PixelBuffer{}, t.pixels, 0, INT32_MAX, &t.width, &t.height,
                     &angle, &bg, nullptr),
        std::length_error);
    EXPECT_GT(t.width, 1000000000);
    EXPECT_GT(t.height, 1000000000);
    EXPECT_EQ(t.pixels, PixelBuffer{42.0f});
}

// Forcing a build must send the vector runs to it, or the tests below would
// check one build many times; afterwards the CPU's choice is back.
TEST(RotateBilinear, EachBuildIsDispatchedWhenForced)
{
    const int64_t chosen = rotation_lanes_dispatched_target();
    const std::vector<int64_t>& builds = runnable_vector_targets();
    ASSERT_FALSE(builds.empty());
    for (const int64_t build : builds) {
        const forced_vector_target forced(build);
        EXPECT_EQ(rotation_lanes_dispatched_target(), build) << build_name(build);
    }
    EXPECT_EQ(rotation_lanes_dispatched_target(), chosen);
}

// The fast scan (row walk, untested interior run) must give the same bits as
// the plain per-neighbour scan everywhere, including runs of width 0 and 1
// near the corners, inputs too small to have an interior, and canvases wide
// enough to be walked in several strips, on every build the machine runs.
// Backgrounds: 128 and -0 blend back to themselves (their runs are a fill),
// -55.5 does not, and an infinite one shows whether outside pixels are
// blended at their own fractions (a zero fraction turns inf * 0 into NaN).
TEST(RotateBilinear, FastScanMatchesPlainScanBitForBit)
{
    const std::vector<int64_t>& builds = runnable_vector_targets();
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    const std::pair<int32_t, int32_t> sizes[] = {{0, 0}, {0, 4}, {4, 0}, {1, 1}, {1, 6}, {6, 1},
        {2, 2}, {2, 5}, {3, 7}, {17, 9}, {64, 33}, {31, 80}, {300, 4}, {5, 300}, {530, 60}};
    const float angles[] = {0.0f, 90.0f, -90.0f, 180.0f, 270.0f, 360.0f, -360.0f, 45.0f, 30.0f,
        0.001f, -0.001f, 89.99f, 90.01f, 123.4f, -17.0f, 135.0f, 225.0f, 315.0f, 1e4f, -7777.7f};
    for (const auto& [w, h] : sizes) {
        PixelBuffer in(static_cast<size_t>(w) * h);
        for (float& p : in) {
            p = value(rng);
        }
        if (!in.empty()) {
            in[0] = 0.0f;
        }
        for (const float angle : angles) {
            for (const float bg : {-55.5f, std::numeric_limits<float>::infinity(), 128.0f, -0.0f})
                for (const bool keep : {false, true}) {
                    const int marker = 0;
                    PixelBuffer plain;
                    int32_t pw = -2, ph = -2;
                    rotate_bilinear_reference(in, plain, w, h, &pw, &ph, &angle, &bg, keep ? &marker : nullptr);
                    for (const int64_t build : builds) {
                        SCOPED_TRACE(testing::Message() << w << "x" << h << " angle " << angle << " keep " << keep
                                                        << " background " << bg << " build " << build_name(build));
                        const forced_vector_target forced(build);
                        PixelBuffer fast{1.0f, 2.0f};
                        int32_t fw = -1, fh = -1;
                        rotate_bilinear(in, fast, w, h, &fw, &fh, &angle, &bg, keep ? &marker : nullptr);
                        ASSERT_EQ(fw, pw);
                        ASSERT_EQ(fh, ph);
                        ASSERT_EQ(fast.size(), plain.size());
                        EXPECT_TRUE(fast.empty() || std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)) == 0);
                    }
                }
        }
    }
}

// Signed zeros: at the frame's origin of a turn past a quarter, the source
// position is a sum of two -0 products, and the sign of a zero fraction
// decides the sign of a zero result where the neighbours are -0 and
// negative. The vector runs must keep every such sign as the plain scan
// does, offsets or none, on every build.
TEST(RotateBilinear, SignedZerosAsThePlainScan)
{
    const std::vector<int64_t>& builds = runnable_vector_targets();
    const int32_t w = 20, h = 12;
    PixelBuffer in(static_cast<size_t>(w) * h, -3.0f);
    for (const size_t corner : {size_t{0}, size_t{w - 1}, static_cast<size_t>(w) * (h - 1), in.size() - 1}) {
        in[corner] = -0.0f;
    }
    const float angles[] = {180.0f, -180.0f, 90.0f, -90.0f, 270.0f, 0.0f, -0.0f, 360.0f, 135.0f};
    for (const float angle : angles)
        for (const bool keep : {false, true}) {
            const int marker = 0;
            const float bg = -0.0f;
            PixelBuffer plain;
            int32_t pw = -1, ph = -1;
            rotate_bilinear_reference(in, plain, w, h, &pw, &ph, &angle, &bg, keep ? &marker : nullptr);
            for (const int64_t build : builds) {
                SCOPED_TRACE(testing::Message() << "angle " << angle << " keep " << keep << " build " << build_name(build));
                const forced_vector_target forced(build);
                PixelBuffer fast;
                int32_t fw = -1, fh = -1;
                rotate_bilinear(in, fast, w, h, &fw, &fh, &angle, &bg, keep ? &marker : nullptr);
                ASSERT_EQ(fast.size(), plain.size());
                EXPECT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)), 0);
            }
        }
}

namespace {

// How an image lies in memory: its contiguous axis (x for the natural
// layout, y for the host's column-major one), the step between neighbours
// along that axis, the elements of padding after each contiguous line, and
// the elements before the first pixel (which move the pixels against the
// cache lines, by which the walk places its bands).
struct Layout {
    const char* name;
    bool y_contiguous;
    std::ptrdiff_t spacing;
    std::ptrdiff_t padding;
    std::ptrdiff_t offset = 0;
};

const Layout layouts[] = {
    {"natural", false, 1, 0},
    {"transposed", true, 1, 0},
    {"padded", false, 1, 5},
    {"padded transposed", true, 1, 3},
    {"spaced", false, 2, 1},
    {"spaced transposed", true, 3, 0},
    {"shifted", false, 1, 0, 3},
    {"shifted transposed", true, 1, 0, 7},
};

// Memory for a w x h image in a layout, every element set to filler, and the
// view on it.
struct Placed {
    PixelBuffer memory;
    image_view view;
};

Placed place(int32_t w, int32_t h, const Layout& layout, float filler)
{
    const int32_t along = layout.y_contiguous ? h : w;
    const int32_t across = layout.y_contiguous ? w : h;
    const std::ptrdiff_t line = layout.spacing * along + layout.padding;
    Placed p;
    p.memory.assign(static_cast<size_t>(layout.offset + line * across), filler);
    const std::ptrdiff_t x_step = layout.y_contiguous ? line : layout.spacing;
    const std::ptrdiff_t y_step = layout.y_contiguous ? layout.spacing : line;
    p.view = {p.memory.data() + layout.offset, w, h, x_step, y_step};
    return p;
}

Placed place(const PixelBuffer& natural, int32_t w, int32_t h, const Layout& layout, float filler)
{
    Placed p = place(w, h, layout, filler);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            p.view.at(x, y) = natural[x + static_cast<size_t>(w) * y];
        }
    }
    return p;
}

PixelBuffer natural_copy(const_image_view view)
{
    PixelBuffer pixels;
    for (int32_t y = 0; y < view.height; ++y) {
        for (int32_t x = 0; x < view.width; ++x) {
            pixels.push_back(view.at(x, y));
        }
    }
    return pixels;
}

bool same_bits(const PixelBuffer& a, const PixelBuffer& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Every element of memory that is not a pixel of the view still holds filler.
bool padding_untouched(const Placed& p, float filler)
{
    std::vector<bool> pixel(p.memory.size(), false);
    for (int32_t y = 0; y < p.view.height; ++y) {
        for (int32_t x = 0; x < p.view.width; ++x) {
            pixel[static_cast<size_t>(&p.view.at(x, y) - p.memory.data())] = true;
        }
    }
    for (size_t k = 0; k < p.memory.size(); ++k) {
        if (!pixel[k] && std::memcmp(&p.memory[k], &filler, sizeof filler) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The view entry point walks rows or columns, in pieces, after the output's
// contiguous axis; whatever the pair of layouts, every pixel must carry the
// bits of the plain column-order scan. A NaN in the input's padding shows
// any read outside the view (it survives every blend), a marker in the
// output's padding any write outside it. Sizes of 300 cross the 128-line
// bands of the walk along either axis; canvases of 48 and 64 (turns near a
// quarter of 48 x 64 and 64 x 48) have output lines a whole number of cache
// lines apart, walked crosswise in transposed tiles. Every build the machine
// runs; the grey 128 of the host takes the fill of background runs.
TEST(RotateBilinearView, MatchesThePlainScanForEveryPairOfLayouts)
{
    const std::vector<int64_t>& builds = runnable_vector_targets();
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float marker = -31337.0f;
    const std::pair<int32_t, int32_t> sizes[] = {{0, 0}, {0, 3}, {4, 0}, {1, 1}, {1, 5}, {6, 1},
        {2, 3}, {7, 4}, {5, 9}, {300, 20}, {20, 300}, {48, 64}, {64, 48}};
    const float angles[] = {0.0f, 30.0f, 45.0f, 90.0f, -90.0f, 180.0f, 270.0f, 360.0f, -360.0f,
        17.3f, 123.4f, -17.0f, 89.99f, 225.0f};
    for (const auto& [w, h] : sizes) {
        PixelBuffer in(static_cast<size_t>(w) * h);
        for (float& p : in) {
            p = value(rng);
        }
        for (const float angle : angles)
            for (const bool keep : {false, true})
                for (const float bg : {-55.5f, std::numeric_limits<float>::infinity(), 128.0f}) {
                    const int keep_marker = 0;
                    const void* keep_size = keep ? &keep_marker : nullptr;
                    PixelBuffer plain;
                    int32_t ow = -1, oh = -1;
                    rotate_bilinear_reference(in, plain, w, h, &ow, &oh, &angle, &bg, keep_size);
                    for (const Layout& in_layout : layouts) {
                        const Placed source = place(in, w, h, in_layout, nan);
                        for (const Layout& out_layout : layouts)
                            for (const int64_t build : builds) {
                                SCOPED_TRACE(testing::Message() << w << "x" << h << " angle " << angle << " keep " << keep
                                                                << " background " << bg << ", " << in_layout.name
                                                                << " into " << out_layout.name << ", build "
                                                                << build_name(build));
                                const forced_vector_target forced(build);
                                Placed turned = place(ow, oh, out_layout, marker);
                                rotate_bilinear_view(source.view, turned.view, &angle, &bg, keep_size);
                                ASSERT_TRUE(same_bits(natural_copy(turned.view), plain));
                                ASSERT_TRUE(padding_untouched(turned, marker));
                            }
                    }
                }
    }
}

// Canvases beyond the pieces of 1024 pixels along a line, and beyond the
// size from which the canvas is streamed out (3 * 2^19 pixels), in both walks,
// and with output lines across the input's: walked across (80 degrees,
// lines not a whole number of cache lines apart) and crosswise in
// transposed tiles (90 degrees onto 2064 x 2048): the same bits as the plain
// scan on every build, nothing written outside the view. The padded layouts
// put the output's lines off any alignment the streaming stores need.
TEST(RotateBilinearView, LargeCanvasesMatchThePlainScan)
{
    struct Large {
        int32_t width, height;
        float angle;
    };
    // The last four are canvases longer than two of the blocks the canvas is
    // made in, along either axis, turned a little or by quarters.
    const Large cases[] = {{1500, 7, 3.0f}, {9, 1300, -93.0f}, {1600, 1500, 30.0f}, {1500, 1600, 200.5f},
        {2000, 1800, 80.0f}, {2048, 2064, 90.0f}, {140000, 2, 0.0f}, {140001, 3, 0.0001f},
        {3, 140001, 180.0f}, {2, 140003, -90.0f}};
    const Layout walks[] = {layouts[0], layouts[1], layouts[2], layouts[3]};
    const std::vector<int64_t>& builds = runnable_vector_targets();
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    const float bg = 128.0f, marker = -31337.0f;
    for (const Large& c : cases) {
        PixelBuffer in(static_cast<size_t>(c.width) * c.height);
        for (float& p : in) {
            p = value(rng);
        }
        PixelBuffer plain;
        int32_t ow = -1, oh = -1;
        rotate_bilinear_reference(in, plain, c.width, c.height, &ow, &oh, &c.angle, &bg, nullptr);
        for (const Layout& walk : walks) {
            const Placed source = place(in, c.width, c.height, walk, 0.0f);
            for (const int64_t build : builds) {
                SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " angle " << c.angle
                                                << " canvas " << ow << "x" << oh << ", " << walk.name
                                                << ", build " << build_name(build));
                const forced_vector_target forced(build);
                Placed turned = place(ow, oh, walk, marker);
                rotate_bilinear_view(source.view, turned.view, &c.angle, &bg, nullptr);
                ASSERT_TRUE(same_bits(natural_copy(turned.view), plain));
                ASSERT_TRUE(padding_untouched(turned, marker));
            }
        }
    }
}

// The page in tiles spread over threads: tiles of rows where the output's
// contiguous lines are rows, of columns where they are columns, each tile
// walked with its own frame. Canvases of several tiles in every layout, at a
// turn walked along the input's lines, one walked across and a quarter turn
// (transposed tiles, whose bands start on cache lines from the tile's first
// row): the plain scan's bits for every thread count, nothing written
// outside the view.
TEST(RotateBilinearView, TilesOnSeveralThreadsMatchThePlainScan)
{
    const int32_t w = 640, h = 480;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    PixelBuffer in(static_cast<size_t>(w) * h);
    for (float& p : in) {
        p = value(rng);
    }
    const float bg = -3.5f, marker = -31337.0f;
    for (const float angle : {30.0f, -71.5f, 90.0f, 200.0f}) {
        PixelBuffer plain;
        int32_t ow = -1, oh = -1;
        rotate_bilinear_reference(in, plain, w, h, &ow, &oh, &angle, &bg, nullptr);
        for (const Layout& layout : layouts) {
            const Placed source = place(in, w, h, layout, 0.0f);
            for (const int32_t threads : {1, 3, 8}) {
                SCOPED_TRACE(testing::Message() << "angle " << angle << ", " << layout.name << ", " << threads
                                                << " threads");
                call_work work;
                work.threads = threads;
                Placed turned = place(ow, oh, layout, marker);
                rotate_bilinear_view(source.view, turned.view, &angle, &bg, nullptr, work);
                ASSERT_TRUE(same_bits(natural_copy(turned.view), plain));
                ASSERT_TRUE(padding_untouched(turned, marker));
            }
        }
    }
}

// The canvas rotation_canvas reports is the one rotate_bilinear makes, empty
// inputs included, and it refuses what rotate_bilinear refuses.
TEST(RotateBilinearView, RotationCanvasAgreesWithRotateBilinear)
{
    const std::pair<int32_t, int32_t> sizes[] = {{0, 0}, {0, 3}, {4, 0}, {1, 1}, {1, 6}, {6, 1},
        {2, 2}, {7, 4}, {4, 7}, {300, 20}};
    const float angles[] = {0.0f, 30.0f, 45.0f, 90.0f, -90.0f, 180.0f, 270.0f, 360.0f, -360.0f,
        17.3f, -123.25f, 1e4f};
    const float bg = 128.0f;
    for (const auto& [w, h] : sizes)
        for (const float angle : angles)
            for (const bool keep : {false, true}) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " angle " << angle << " keep " << keep);
                const int marker = 0;
                const void* keep_size = keep ? &marker : nullptr;
                PixelBuffer out;
                int32_t ow = -1, oh = -1, cw = -2, ch = -2;
                rotate_bilinear(numbered(w, h), out, w, h, &ow, &oh, &angle, &bg, keep_size);
                rotation_canvas(w, h, &angle, keep_size, &cw, &ch);
                EXPECT_EQ(cw, ow);
                EXPECT_EQ(ch, oh);
                EXPECT_EQ(out.size(), static_cast<size_t>(cw) * ch);
            }

    const float zero = 0.0f;
    int32_t cw = -1, ch = -1;
    rotation_canvas(0, 0, &zero, nullptr, &cw, &ch);
    EXPECT_EQ(std::pair(cw, ch), std::pair(2, 2));
    const int marker = 0;
    rotation_canvas(0, 5, &zero, &marker, &cw, &ch);
    EXPECT_EQ(std::pair(cw, ch), std::pair(0, 5));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float ten = 10.0f, turn45 = 45.0f;
    EXPECT_THROW(rotation_canvas(3, 2, &nan, nullptr, &cw, &ch), std::invalid_argument);
    EXPECT_THROW(rotation_canvas(3, 2, &inf, &marker, &cw, &ch), std::invalid_argument);
    EXPECT_THROW(rotation_canvas(-1, 2, &ten, nullptr, &cw, &ch), std::length_error);
    EXPECT_THROW(rotation_canvas(65536, 65536, &ten, nullptr, &cw, &ch), std::length_error);
    EXPECT_THROW(rotation_canvas(0, INT32_MAX, &zero, nullptr, &cw, &ch), std::length_error);
    // Sides that fit, a count that does not: the sides are reported first.
    cw = ch = -1;
    EXPECT_THROW(rotation_canvas(0, INT32_MAX, &turn45, nullptr, &cw, &ch), std::length_error);
    EXPECT_GT(cw, 1000000000);
    EXPECT_GT(ch, 1000000000);
}

// Pixels sit at whole coordinates, all singles up to 2^24: sides of 2^24 + 1
// are turned (0 degrees keeps them), one more is refused as a side limit,
// also for an input with no pixels, whose canvas comes from the same
// corners; the kept size of one with no pixels is its own.
TEST(RotationCanvas, LimitsSidesToWholeSingleCoordinates)
{
    constexpr int32_t kLimit = (1 << 24) + 1;
    const float zero = 0.0f, thirty = 30.0f;
    const int marker = 0;
    int32_t cw = -1, ch = -1;
    rotation_canvas(kLimit, 1, &zero, nullptr, &cw, &ch);
    EXPECT_EQ(std::pair(cw, ch), std::pair(kLimit, 1));
    rotation_canvas(1, kLimit, &zero, nullptr, &cw, &ch);
    EXPECT_EQ(std::pair(cw, ch), std::pair(1, kLimit));
    rotation_canvas(0, kLimit, &zero, nullptr, &cw, &ch);
    EXPECT_EQ(std::pair(cw, ch), std::pair(2, kLimit));
    rotation_canvas(0, INT32_MAX, &thirty, &marker, &cw, &ch);
    EXPECT_EQ(std::pair(cw, ch), std::pair(0, INT32_MAX));
    for (const auto& [w, h] : {std::pair{kLimit + 1, 1}, std::pair{1, kLimit + 1},
             std::pair{0, kLimit + 1}, std::pair{kLimit + 1, 0}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        EXPECT_THROW(rotation_canvas(w, h, &zero, nullptr, &cw, &ch), side_limit_error);
        if (w > 0 && h > 0) {
            EXPECT_THROW(rotation_canvas(w, h, &thirty, &marker, &cw, &ch), side_limit_error);
        }
    }
}

// An output view of any size but the canvas is refused before a pixel is
// written, as are the arguments rotate_bilinear refuses.
TEST(RotateBilinearView, RefusesBeforeWritingAnything)
{
    const int32_t w = 5, h = 3;
    const PixelBuffer in = numbered(w, h);
    const const_image_view source = natural_view(in.data(), w, h);
    const float bg = 128.0f, thirty = 30.0f, ninety = 90.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int marker = 0;
    int32_t ow, oh;
    rotation_canvas(w, h, &thirty, nullptr, &ow, &oh);  // 5 x 4

    struct Refusal {
        const char* what;
        int32_t out_width, out_height;
        const float* angle;
        const void* keep_size;
    };
    const Refusal refusals[] = {
        {"one column more", ow + 1, oh, &thirty, nullptr},
        {"one row fewer", ow, oh - 1, &thirty, nullptr},
        {"the input's size without keep-size", w, h, &ninety, nullptr},
        {"the turned canvas with keep-size", h, w, &ninety, &marker},
        {"an empty output", 0, 0, &thirty, nullptr},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        PixelBuffer memory(static_cast<size_t>(r.out_width) * r.out_height + 1, 42.0f);
        EXPECT_THROW(rotate_bilinear_view(source, natural_view(memory.data(), r.out_width, r.out_height),
                         r.angle, &bg, r.keep_size),
            std::invalid_argument);
        EXPECT_EQ(memory, PixelBuffer(memory.size(), 42.0f));
    }

    PixelBuffer memory(static_cast<size_t>(ow) * oh, 42.0f);
    const image_view out = natural_view(memory.data(), ow, oh);
    EXPECT_THROW(rotate_bilinear_view(source, out, &nan, &bg, nullptr), std::invalid_argument);
    const const_image_view negative = {in.data(), -5, 3, 1, 5};
    EXPECT_THROW(rotate_bilinear_view(negative, out, &thirty, &bg, nullptr), std::length_error);
    EXPECT_EQ(memory, PixelBuffer(memory.size(), 42.0f));
}

// The canvas made band by band through a sink holds the bits of the one
// written whole into the host's layout, for turns that take each walk
// (along, across, transposed into columns a whole number of cache lines
// apart), both canvases and every vector target; each band arrives once, in
// order, and writes only its columns' rows of the buffer.
TEST(RotateBilinearView, BandsThroughASinkGiveTheWholeCanvassBits)
{
    const int32_t w = 37, h = 23;
    const PixelBuffer image = numbered(w, h);
    PixelBuffer column_major(image.size());
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) column_major[static_cast<size_t>(x) * h + y] = image[x + static_cast<size_t>(w) * y];
    }
    const const_image_view input{column_major.data(), w, h, h, 1};
    const float background = 7.0f;
    const int marker = 1;
    for_each_vector_target([&](int64_t, const char* target) {
        for (const float angle : {0.0f, 30.0f, 90.0f, 200.0f, -45.0f, 3.0f}) {
            for (const bool keep : {false, true}) {
                const void* keep_size = keep ? &marker : nullptr;
                int32_t ow = 0, oh = 0;
                rotation_canvas(w, h, &angle, keep_size, &ow, &oh);
                PixelBuffer whole(static_cast<size_t>(ow) * oh);
                rotate_bilinear_view(input, image_view{whole.data(), ow, oh, oh, 1}, &angle, &background, keep_size);
                // Padding 5 leaves the buffer's columns off the cache lines;
                // the other makes them whole lines apart.
                const std::ptrdiff_t line_padding = (16 - oh % 16) % 16 + 16;
                for (const int32_t band_columns : {1, 5, 64}) {
                    for (const std::ptrdiff_t padding : {std::ptrdiff_t{5}, line_padding}) {
                        column_band_capture capture(ow, oh, band_columns, padding);
                        rotate_bilinear_bands(input, capture.sink, &angle, &background, keep_size);
                        const std::string where = std::string(target) + ", angle " + std::to_string(angle)
                            + (keep ? ", crop" : ", loose") + ", bands of " + std::to_string(band_columns);
                        ASSERT_TRUE(same_page_bits(capture.page, whole)) << where;
                        EXPECT_EQ(capture.bands, (ow + band_columns - 1) / band_columns) << where;
                        EXPECT_TRUE(capture.in_order) << where;
                        EXPECT_TRUE(capture.padding_intact()) << where;
                    }
                }
            }
        }
    });
}
