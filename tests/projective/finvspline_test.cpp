#include "projective/finvspline.h"

#include <gtest/gtest.h>

#include "tests/projective/exact_bspline.h"
#include "tests/projective/exit_status.h"
#include "projective/boundary_prefilter.h"
#include "projective/prefilter_lanes.h"
#include "projective/spline_poles.h"
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/common/vector_target_walk.h"

namespace {

// Whole-sample mirror index into a line of n samples (period 2n - 2).
int mirror(int i, int n)
{
    if (n == 1) return 0;
    const int period = 2 * n - 2;
    i %= period;
    if (i < 0) i += period;
    return i < n ? i : period - i;
}

PixelBuffer random_image(int32_t width, int32_t height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(0.0f, 255.0f);
    PixelBuffer image(static_cast<size_t>(width) * height);
    for (float& v : image) v = value(rng);
    return image;
}

// The defining sequence, line by line: rows, transpose, columns, round.
PixelBuffer reference_coefficients(const PixelBuffer& input, const double* poles, int32_t pole_count,
    int32_t width, int32_t height)
{
    std::vector<double> rows(input.begin(), input.end());
    for (int32_t y = 0; y < height; ++y) prefilter_line(&rows[y * width], width, poles, pole_count);
    std::vector<double> columns(rows.size());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) columns[x * height + y] = rows[y * width + x];
    for (int32_t x = 0; x < width; ++x) prefilter_line(&columns[x * height], height, poles, pole_count);
    PixelBuffer out(rows.size());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) out[y * width + x] = static_cast<float>(columns[x * height + y]);
    return out;
}

// One way to run the image pass: the plain path (target 0), or the lane pass
// forced onto one instruction set.
struct Build {
    std::string name;
    int64_t target;
};

// The plain path and every instruction set the lane pass is built for that
// this CPU runs, not only the one the dispatch would pick.
std::vector<Build> every_build()
{
    std::vector<Build> builds = {{"plain", 0}};
    for (const int64_t target : runnable_vector_targets()) builds.push_back({hwy::TargetName(target), target});
    return builds;
}

void run_build(const Build& build, const_image_view input, image_view output,
    const double* poles, int32_t pole_count)
{
    if (build.target != 0) {
        const forced_vector_target forced(build.target);
        prefilter_image_lanes(input, output, poles, pole_count);
        return;
    }
    prefilter_image_plain(input, output, poles, pole_count);
}

}  // namespace

// The target walk above must reach each target: forcing one makes the
// dispatch run it, and the CPU's choice comes back afterwards.
TEST(PrefilterLanes, ForcedTargetIsTheOneThatRuns)
{
    const std::vector<Build> builds = every_build();
    ASSERT_GE(builds.size(), 2u) << "no vector target built and supported";
    const int64_t chosen = prefilter_lanes_dispatched_target();
    for (const Build& build : builds) {
        if (build.target == 0) continue;
        const forced_vector_target forced(build.target);
        EXPECT_EQ(prefilter_lanes_dispatched_target(), build.target) << build.name;
    }
    EXPECT_EQ(prefilter_lanes_dispatched_target(), chosen);
}

TEST(CausalInit, TwoSamplesGiveClosedForm)
{
    const double line[2] = {3.5, -1.25};
    for (double z : {-0.26794919, -0.661266, -0.000510558}) {
        EXPECT_EQ(causal_init(line, 2, z), (line[0] + z * line[1]) / (1 - z * z)) << "z=" << z;
    }
}

// The start value is the whole mirrored causal sum  sum_k z^k c[mirror(k)].
TEST(CausalInit, EqualsInfiniteMirroredSum)
{
    const double line[7] = {1.0, -2.0, 0.5, 4.0, 3.0, -1.5, 2.25};
    for (double z : {-0.17157288, -0.5, -0.661266}) {
        long double exact = 0;
        long double zk = 1;
        for (int k = 0; k < 4000; ++k, zk *= z) exact += zk * line[mirror(k, 7)];
        EXPECT_NEAR(causal_init(line, 7, z), static_cast<double>(exact), 1e-14) << "z=" << z;
    }
}

TEST(PrefilterLine, LinesOfOneAndNoSamplesAreLeftAlone)
{
    const double z = -0.26794919;
    double one = 42.5;
    prefilter_line(&one, 1, &z, 1);
    EXPECT_EQ(one, 42.5);
    prefilter_line(nullptr, 0, &z, 1);
}

TEST(Finvspline, ConstantImageGivesConstantCoefficients)
{
    for (int32_t order = 2; order <= 11; ++order) {
        for (auto [width, height] : {std::pair{9, 7}, std::pair{1, 5}, std::pair{6, 1}, std::pair{2, 2}}) {
            const PixelBuffer input(width * height, 37.25f);
            PixelBuffer output(input.size(), 0.0f);
            finvspline(input, order, output, width, height);
            for (float c : output) ASSERT_FLOAT_EQ(c, 37.25f) << "order " << order << " " << width << "x" << height;
        }
    }
}

// Poles of each order as the filter stores them, largest magnitude first.
const std::vector<std::vector<double>> stored_poles = [] {
    std::vector<std::vector<double>> poles;
    for (int32_t order = 2; order <= 11; ++order) {
        poles.emplace_back(kSplinePoles[order - 2], kSplinePoles[order - 2] + order / 2);
    }
    return poles;
}();

// Whatever the precision of the stored poles, the filter must invert the
// symmetric FIR  prod_k [1, -(z_k + 1/z_k), 1]  normalised to unit gain, on
// the mirrored image. Its taps are all positive and sum to 1, so the samples
// come back to within the float rounding of the largest coefficient.
TEST(Finvspline, CoefficientsInvertStoredPoleFilter)
{
    const int32_t sizes[][2] = {{13, 9}, {2, 11}, {8, 2}, {1, 6}, {5, 1}, {3, 3}};
    for (int32_t order = 2; order <= 11; ++order) {
        std::vector<long double> fir = {1};
        for (double z : stored_poles[order - 2]) {
            const long double middle = -(z + 1.0L / z);
            std::vector<long double> next(fir.size() + 2, 0);
            for (size_t i = 0; i < fir.size(); ++i) {
                next[i] += fir[i];
                next[i + 1] += middle * fir[i];
                next[i + 2] += fir[i];
            }
            fir = next;
        }
        long double total = 0;
        for (long double tap : fir) total += tap;
        const int reach = static_cast<int>(fir.size() / 2);
        for (const auto& size : sizes) {
            const int32_t width = size[0];
            const int32_t height = size[1];
            const PixelBuffer input = random_image(width, height, 11 + order);
            PixelBuffer output(input.size(), 0.0f);
            finvspline(input, order, output, width, height);
            double largest = 0;
            // std::max, not std::fmax: GCC 12's aarch64 vectoriser fails on an
            // fmax reduction here (internal compiler error at -O3).
            for (float c : output) largest = std::max(largest, static_cast<double>(std::fabs(c)));
            const double bound = largest * std::ldexp(1.0, -23);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    long double value = 0;
                    for (int dy = -reach; dy <= reach; ++dy)
                        for (int dx = -reach; dx <= reach; ++dx)
                            value += fir[dy + reach] * fir[dx + reach]
                                * output[mirror(x + dx, width) + width * mirror(y + dy, height)];
                    value /= total * total;
                    ASSERT_NEAR(static_cast<double>(value), input[x + width * y], bound)
                        << "order " << order << " " << width << "x" << height << " at " << x << "," << y;
                }
            }
        }
    }
}

// Against the true B-spline the stored poles cost accuracy: orders 2 and 3
// give the samples back to float rounding of the value range, orders 4 to 11
// to about 1e-6 of it. The six-digit poles err most at the highest
// frequencies, so those orders are checked on a smooth image; white noise is
// covered exactly by the test above.
TEST(Finvspline, CoefficientsReconstructSamplesThroughSpline)
{
    const int32_t sizes[][2] = {{13, 9}, {2, 11}, {8, 2}, {1, 6}, {5, 1}};
    const double range = 255.0;
    for (int32_t order = 2; order <= 11; ++order) {
        const bool six_digit_poles = order >= 4;
        const double bound = six_digit_poles ? 1e-6 * range : std::ldexp(range, -23);
        const int reach = order / 2 + 1;
        std::vector<long double> kernel(2 * reach + 1);
        for (int k = -reach; k <= reach; ++k) kernel[k + reach] = exact_bspline(order, k);
        for (const auto& size : sizes) {
            const int32_t width = size[0];
            const int32_t height = size[1];
            PixelBuffer input = random_image(width, height, 7 + order);
            if (six_digit_poles) {
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        input[x + width * y] = 127.5f + 127.5f * std::sin(0.37f * x + 0.23f * y);
            }
            PixelBuffer output(input.size(), 0.0f);
            finvspline(input, order, output, width, height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    long double value = 0;
                    for (int dy = -reach; dy <= reach; ++dy)
                        for (int dx = -reach; dx <= reach; ++dx)
                            value += kernel[dy + reach] * kernel[dx + reach]
                                * output[mirror(x + dx, width) + width * mirror(y + dy, height)];
                    ASSERT_NEAR(static_cast<double>(value), input[x + width * y], bound)
                        << "order " << order << " " << width << "x" << height << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Finvspline, OneByOneImageKeepsItsSample)
{
    const PixelBuffer input = {3.75f};
    for (int32_t order = 2; order <= 11; ++order) {
        PixelBuffer output = {0.0f};
        finvspline(input, order, output, 1, 1);
        EXPECT_EQ(output[0], 3.75f) << "order " << order;
    }
}

TEST(Finvspline, EmptyImageWritesNothing)
{
    const PixelBuffer input = {1.0f, 2.0f};
    for (auto [width, height] : {std::pair{0, 5}, std::pair{4, 0}, std::pair{0, 0}}) {
        PixelBuffer output = {-9.0f, -9.0f};
        finvspline(input, 3, output, width, height);
        EXPECT_EQ(output, (PixelBuffer{-9.0f, -9.0f})) << width << "x" << height;
    }
}

TEST(Finvspline, LeavesElementsPastTheImageAlone)
{
    const PixelBuffer input = random_image(4, 3, 5);
    PixelBuffer output(12 + 3, -9.0f);
    finvspline(input, 3, output, 4, 3);
    for (size_t i = 12; i < output.size(); ++i) EXPECT_EQ(output[i], -9.0f);
}

TEST(Finvspline, SizeErrorsLeaveOutputUntouched)
{
    struct Case {
        int32_t width;
        int32_t height;
        size_t input_size;
        size_t output_size;
        const char* what;
    };
    const Case invalid[] = {
        {4, 3, 11, 12, "input short by one"},
        {4, 3, 12, 11, "output short by one"},
        {4, 3, 0, 12, "empty input"},
    };
    for (const Case& c : invalid) {
        const PixelBuffer input(c.input_size, 1.0f);
        PixelBuffer output(c.output_size, -9.0f);
        EXPECT_THROW(finvspline(input, 3, output, c.width, c.height), std::invalid_argument) << c.what;
        EXPECT_EQ(output, PixelBuffer(c.output_size, -9.0f)) << c.what;
    }
    const Case too_large[] = {
        {65536, 65536, 4, 4, "count wraps to 0 in 32 bits"},
        {46341, 46341, 4, 4, "count just past INT32_MAX"},
        {-1, 5, 4, 4, "negative count"},
    };
    for (const Case& c : too_large) {
        const PixelBuffer input(c.input_size, 1.0f);
        PixelBuffer output(c.output_size, -9.0f);
        EXPECT_THROW(finvspline(input, 3, output, c.width, c.height), std::length_error) << c.what;
        EXPECT_EQ(output, PixelBuffer(c.output_size, -9.0f)) << c.what;
    }
}

TEST(FinvsplineDeathTest, OrderOutsideTwoToElevenPrintsAndExits)
{
    const PixelBuffer input(4, 1.0f);
    for (int32_t order : {1, 12, 0, -3}) {
        PixelBuffer output(4, 0.0f);
        EXPECT_EXIT({ dup2(2, 1); finvspline(input, order, output, 2, 2); },
            ::testing::ExitedWithCode(kExitStatusOfMinusOne), "^finvspline: order should be in 2\\.\\.11\\.\n$")
            << "order " << order;
    }
}

// The image pass may run several lines at once; it must give exactly what
// filtering each line on its own gives, on sizes that leave partial groups,
// and with special values that would expose any reordering.
TEST(Finvspline, MatchesLineByLineFilterBitForBit)
{
    const int32_t extents[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33};
    for (int32_t order : {2, 3, 4, 7, 11}) {
        const std::vector<double>& poles = stored_poles[order - 2];
        for (int32_t width : extents) {
            for (int32_t height : extents) {
                PixelBuffer input = random_image(width, height, width * 100 + height);
                if (width * height > 8) {
                    input[1] = -0.0f;
                    input[3] = std::numeric_limits<float>::denorm_min();
                    input[width * height - 1] = 1e30f;
                }
                const PixelBuffer expected =
                    reference_coefficients(input, poles.data(), order / 2, width, height);
                PixelBuffer output(input.size(), 0.0f);
                finvspline(input, order, output, width, height);
                ASSERT_EQ(std::memcmp(output.data(), expected.data(), output.size() * sizeof(float)), 0)
                    << "order " << order << " " << width << "x" << height;
            }
        }
    }
}

// The defining sequence reads every sample before it writes a coefficient, so
// the output may be the input itself.
TEST(Finvspline, FiltersInPlaceWhenOutputIsTheInput)
{
    for (int32_t width : {7, 64, 131}) {
        const int32_t height = 37;
        PixelBuffer image = random_image(width, height, width);
        const PixelBuffer expected = reference_coefficients(image, stored_poles[1].data(), 1, width, height);
        finvspline(image, 3, image, width, height);
        EXPECT_EQ(std::memcmp(image.data(), expected.data(), expected.size() * sizeof(float)), 0)
            << width << "x" << height;
    }
}

TEST(Finvspline, NonFiniteSamplesMatchLineByLineFilterBitForBit)
{
    const int32_t width = 19;
    const int32_t height = 10;
    PixelBuffer input = random_image(width, height, 3);
    input[5 + width * 2] = std::numeric_limits<float>::infinity();
    input[12 + width * 7] = std::numeric_limits<float>::quiet_NaN();
    const PixelBuffer expected = reference_coefficients(input, stored_poles[1].data(), 1, width, height);
    PixelBuffer output(input.size(), 0.0f);
    finvspline(input, 3, output, width, height);
    EXPECT_EQ(std::memcmp(output.data(), expected.data(), output.size() * sizeof(float)), 0);
}

// Every build of the image pass, called directly, against the line-by-line
// filter: sizes around the lane count and panel boundaries, both below and
// above the point where part of the row pass result can be kept in the
// output, with special values that would expose any reordering.
TEST(PrefilterImage, EveryBuildMatchesLineByLineFilterBitForBit)
{
    struct Size {
        int32_t width, height;
    };
    // Below 128 rows the rows go one by one where their results wait; from
    // 128 on, kLanes at a time, leftover ones where they wait.
    const Size sizes[] = {{1, 1}, {2, 17}, {17, 2}, {16, 16}, {31, 33}, {32, 16}, {33, 47},
        {48, 18}, {64, 35}, {67, 16}, {100, 21}, {129, 40}, {64, 1}, {35, 2}, {1, 300},
        {33, 130}, {17, 160}, {100, 129}, {2, 131}};
    for (int32_t order : {2, 3, 5, 11}) {
        const std::vector<double>& poles = stored_poles[order - 2];
        for (const Size& size : sizes) {
            PixelBuffer input = random_image(size.width, size.height, size.width * 7 + size.height);
            if (input.size() > 8) {
                input[1] = -0.0f;
                input[3] = std::numeric_limits<float>::denorm_min();
                input[input.size() - 1] = 1e30f;
            }
            const PixelBuffer expected =
                reference_coefficients(input, poles.data(), order / 2, size.width, size.height);
            for (const Build& build : every_build()) {
                PixelBuffer output(input.size(), 0.0f);
                run_build(build, natural_view(input.data(), size.width, size.height),
                    natural_view(output.data(), size.width, size.height), poles.data(), order / 2);
                ASSERT_EQ(std::memcmp(output.data(), expected.data(), expected.size() * sizeof(float)), 0)
                    << build.name << ", order " << order << " " << size.width << "x" << size.height;
            }
        }
    }
}

// Coefficients past the float range round to infinity, as the cast does, on
// every target (a saturating conversion would give FLT_MAX): the gain of
// order 3 is 6, so samples near FLT_MAX overflow, and an infinite sample
// spreads along its lines.
TEST(PrefilterImage, EveryBuildRoundsOverflowAsTheCast)
{
    const int32_t width = 35;
    const int32_t height = 34;
    PixelBuffer input = random_image(width, height, 9);
    for (int32_t y = 0; y < height; y += 3) input[static_cast<size_t>(y) * width + y % width] = 3e38f;
    input[17 * width + 20] = -std::numeric_limits<float>::infinity();
    const PixelBuffer expected = reference_coefficients(input, stored_poles[1].data(), 1, width, height);
    for (const Build& build : every_build()) {
        PixelBuffer output(input.size(), 0.0f);
        run_build(build, natural_view(input.data(), width, height), natural_view(output.data(), width, height),
            stored_poles[1].data(), 1);
        EXPECT_EQ(std::memcmp(output.data(), expected.data(), expected.size() * sizeof(float)), 0) << build.name;
    }
}

namespace {

// How a test image lies in memory. Padded layouts leave a gap after each run
// (a row, or a column of a column-major page); the strided one has neither
// step 1, so it goes down the element-by-element walks.
enum class Layout {
    kNatural,
    kTransposed,
    kPaddedNatural,
    kPaddedTransposed,
    kStrided
};
const Layout all_layouts[] = {Layout::kNatural, Layout::kTransposed, Layout::kPaddedNatural,
    Layout::kPaddedTransposed, Layout::kStrided};

const char* layout_name(Layout layout)
{
    switch (layout) {
    case Layout::kNatural: return "natural";
    case Layout::kTransposed: return "transposed";
    case Layout::kPaddedNatural: return "padded natural";
    case Layout::kPaddedTransposed: return "padded transposed";
    case Layout::kStrided: return "strided";
    }
    return "?";
}

// Storage for a width x height image in a layout; the gaps hold a marker.
struct LaidOut {
    std::vector<float> memory;
    std::ptrdiff_t x_step = 1;
    std::ptrdiff_t y_step = 1;

    LaidOut(Layout layout, int32_t width, int32_t height, float fill)
    {
        const std::ptrdiff_t w = width;
        const std::ptrdiff_t h = height;
        switch (layout) {
        case Layout::kNatural:
            x_step = 1;
            y_step = w;
            break;
        case Layout::kTransposed:
            x_step = h;
            y_step = 1;
            break;
        case Layout::kPaddedNatural:
            x_step = 1;
            y_step = w + 3;
            break;
        case Layout::kPaddedTransposed:
            x_step = h + 5;
            y_step = 1;
            break;
        case Layout::kStrided:
            x_step = 2;
            y_step = 2 * w + 1;
            break;
        }
        memory.assign(static_cast<size_t>((w - 1) * x_step + (h - 1) * y_step + 1), fill);
    }
    image_view view(int32_t width, int32_t height) { return {memory.data(), width, height, x_step, y_step}; }
};

LaidOut lay_out(const PixelBuffer& image, Layout layout, int32_t width, int32_t height)
{
    LaidOut laid(layout, width, height, -7.0f);
    const image_view v = laid.view(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) v.at(x, y) = image[x + width * y];
    return laid;
}

// The pixels of a view in natural order, and whether its gaps still hold the marker.
PixelBuffer gather(LaidOut& laid, int32_t width, int32_t height, bool* gaps_untouched)
{
    const image_view v = laid.view(width, height);
    std::vector<bool> is_pixel(laid.memory.size(), false);
    PixelBuffer pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            pixels[x + width * y] = v.at(x, y);
            is_pixel[&v.at(x, y) - laid.memory.data()] = true;
        }
    }
    *gaps_untouched = true;
    for (size_t i = 0; i < laid.memory.size(); ++i) {
        if (!is_pixel[i] && laid.memory[i] != -7.0f) *gaps_untouched = false;
    }
    return pixels;
}

// Whether the view's pixels are `expected` to the bit and its gaps still
// hold the marker.
::testing::AssertionResult holds_exactly(LaidOut& laid, int32_t width, int32_t height, const PixelBuffer& expected)
{
    bool gaps_untouched = false;
    const PixelBuffer got = gather(laid, width, height, &gaps_untouched);
    if (std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)) != 0) {
        return ::testing::AssertionFailure() << "pixels differ from the expected bits";
    }
    if (!gaps_untouched) {
        return ::testing::AssertionFailure() << "gaps between the pixels written";
    }
    return ::testing::AssertionSuccess();
}

PixelBuffer test_image(int32_t width, int32_t height)
{
    PixelBuffer input = random_image(width, height, width * 131 + height);
    if (input.size() > 8) {
        input[1] = -0.0f;
        input[3] = std::numeric_limits<float>::denorm_min();
        input[input.size() - 1] = 1e30f;
    }
    return input;
}

}  // namespace

// Every pairing of input and output layout gives the natural call's bits,
// through every build of the image pass, on sizes around the lane count and
// large enough for the row pass result to be held in the output (width 32
// and up), for paired groups of transposed rows (height 32 and up) and for
// the rows to go kLanes at a time into a separate output (height 128 and
// up; below, one by one where their results wait).
TEST(FinvsplineView, EveryLayoutGivesTheNaturalBitsInEveryBuild)
{
    const int32_t extents[] = {1, 2, 15, 16, 17, 33, 67, 130};
    const std::vector<Build> builds = every_build();
    for (int32_t order = 2; order <= 11; ++order) {
        const std::vector<double>& poles = stored_poles[order - 2];
        for (int32_t width : extents) {
            for (int32_t height : extents) {
                if (order % 3 != 0 && width != height + 1 && width * height != 67 * 33) {
                    continue;  // every order on a few sizes, orders 3, 6, 9 on all
                }
                const PixelBuffer input = test_image(width, height);
                PixelBuffer expected(input.size());
                finvspline(input, order, expected, width, height);
                for (Layout in_layout : all_layouts) {
                    LaidOut in = lay_out(input, in_layout, width, height);
                    for (Layout out_layout : all_layouts) {
                        for (size_t build = 0; build <= builds.size(); ++build) {
                            LaidOut out(out_layout, width, height, -7.0f);
                            const image_view o = out.view(width, height);
                            if (build == builds.size()) {
                                finvspline_view(in.view(width, height), order, o);
                            } else {
                                run_build(builds[build], in.view(width, height), o, poles.data(), order / 2);
                            }
                            ASSERT_TRUE(holds_exactly(out, width, height, expected))
                                << "order " << order << " " << width << "x" << height << " "
                                << layout_name(in_layout) << " -> " << layout_name(out_layout)
                                << " " << (build == builds.size() ? "finvspline_view" : builds[build].name);
                        }
                    }
                }
            }
        }
    }
}

// The row pass keeps part of its result in the output's own pixels; with the
// output the input itself that must still read every sample first, in every
// build and with the several poles of the higher orders.
TEST(FinvsplineView, FiltersInPlaceInEveryLayoutAndBuild)
{
    for (int32_t order : {3, 8, 11}) {
        const std::vector<double>& poles = stored_poles[order - 2];
        for (auto [width, height] : {std::pair{67, 40}, std::pair{33, 70}, std::pair{17, 16}}) {
            const PixelBuffer input = test_image(width, height);
            PixelBuffer expected(input.size());
            finvspline(input, order, expected, width, height);
            for (const Build& build : every_build()) {
                for (Layout layout : all_layouts) {
                    LaidOut image = lay_out(input, layout, width, height);
                    run_build(build, image.view(width, height), image.view(width, height), poles.data(), order / 2);
                    EXPECT_TRUE(holds_exactly(image, width, height, expected))
                        << build.name << " order " << order << " " << layout_name(layout) << " " << width << "x" << height;
                }
            }
        }
    }
}

// A column-major input is filtered in stripes of four groups of kLanes rows:
// heights past one stripe whose last stripe has three groups and leftover
// rows, one group and a leftover row, or one group exactly; widths whose
// held values leave tiles and an odd tail to the panels. Every output
// layout, and in place, in every build.
TEST(FinvsplineView, ColumnMajorInputsInStripesKeepTheBitsInEveryBuild)
{
    const std::vector<Build> builds = every_build();
    for (int32_t order : {3, 8}) {
        const std::vector<double>& poles = stored_poles[order - 2];
        for (auto [width, height] : {std::pair{67, 181}, std::pair{33, 145}, std::pair{40, 80}}) {
            const PixelBuffer input = test_image(width, height);
            PixelBuffer expected(input.size());
            finvspline(input, order, expected, width, height);
            for (Layout in_layout : {Layout::kTransposed, Layout::kPaddedTransposed}) {
                LaidOut in = lay_out(input, in_layout, width, height);
                for (const Build& build : builds) {
                    for (Layout out_layout : all_layouts) {
                        LaidOut out(out_layout, width, height, -7.0f);
                        run_build(build, in.view(width, height), out.view(width, height), poles.data(), order / 2);
                        EXPECT_TRUE(holds_exactly(out, width, height, expected))
                            << build.name << " order " << order << " " << width << "x" << height << " "
                            << layout_name(in_layout) << " -> " << layout_name(out_layout);
                    }
                    LaidOut image = lay_out(input, in_layout, width, height);
                    run_build(build, image.view(width, height), image.view(width, height), poles.data(), order / 2);
                    EXPECT_TRUE(holds_exactly(image, width, height, expected))
                        << build.name << " in place, order " << order << " " << width << "x" << height << " "
                        << layout_name(in_layout);
                }
            }
        }
    }
}

TEST(FinvsplineView, SizeErrorsLeaveOutputUntouched)
{
    std::vector<float> in(12, 1.0f);
    std::vector<float> out(12, -9.0f);
    const const_image_view input{in.data(), 4, 3, 1, 4};
    EXPECT_THROW(finvspline_view(input, 3, image_view{out.data(), 3, 4, 1, 3}), std::invalid_argument);
    EXPECT_THROW(finvspline_view(const_image_view{in.data(), -1, 3, 1, 4}, 3,
                     image_view{out.data(), -1, 3, 1, 4}),
        std::length_error);
    EXPECT_EQ(out, std::vector<float>(12, -9.0f));
    finvspline_view(const_image_view{in.data(), 0, 3, 1, 4}, 3, image_view{out.data(), 0, 3, 1, 4});
    EXPECT_EQ(out, std::vector<float>(12, -9.0f));
}

// A row pass result larger than the caches goes out by streaming stores, in
// whole cache lines where the rows are aligned for that and in pieces where
// not, and so do the coefficients: the same bits in every build, for an
// output aligned to 64 bytes, one aligned to 16 only, a transposed input, and
// column-major outputs whose columns start on a line, 16 bytes past one, or
// at no multiple of a line apart.
TEST(FinvsplineView, LargeImagesStreamingTheirRowResultsKeepTheBits)
{
    const int32_t width = 1536;
    const int32_t height = 1472;  // 18 MiB of row results
    const size_t count = static_cast<size_t>(width) * height;
    const PixelBuffer input = test_image(width, height);
    std::vector<float> transposed(count);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) transposed[static_cast<size_t>(x) * height + y] = input[y * static_cast<size_t>(width) + x];
    PixelBuffer expected(count);
    prefilter_image_plain(natural_view(input.data(), width, height), natural_view(expected.data(), width, height),
        stored_poles[1].data(), 1);
    // Padded rows of a step that is no multiple of a cache line: each row's
    // held values start at a shift of its own.
    const std::ptrdiff_t padded_step = width + 3;
    const std::ptrdiff_t padded_column = height + 3;
    std::vector<float> memory(static_cast<size_t>(std::max(padded_step * height, padded_column * width)) + 32);
    float* aligned_64 = memory.data();
    while (reinterpret_cast<std::uintptr_t>(aligned_64) % 64 != 0) ++aligned_64;
    float* aligned_16_only = aligned_64 + 4;
    float* aligned_4_only = aligned_64 + 1;
    const const_image_view natural_in = natural_view(input.data(), width, height);
    struct Case {
        const char* what;
        const_image_view in;
        float* out;
        std::ptrdiff_t x_step, y_step;
    };
    const Case cases[] = {
        {"aligned 64", natural_in, aligned_64, 1, width},
        {"aligned 16", natural_in, aligned_16_only, 1, width},
        {"aligned 4", natural_in, aligned_4_only, 1, width},
        {"padded rows", natural_in, aligned_16_only, 1, padded_step},
        {"transposed in", const_image_view{transposed.data(), width, height, height, 1}, aligned_64, 1, width},
        {"column-major out, aligned 64", natural_in, aligned_64, height, 1},
        {"column-major out, aligned 16", natural_in, aligned_16_only, height, 1},
        {"column-major out, padded columns", natural_in, aligned_16_only, padded_column, 1},
    };
    for (const Build& build : every_build()) {
        if (build.target == 0) continue;
        for (const Case& c : cases) {
            const image_view out{c.out, width, height, c.x_step, c.y_step};
            run_build(build, c.in, out, stored_poles[1].data(), 1);
            bool same = true;
            for (int32_t y = 0; y < height && same; ++y) {
                for (int32_t x = 0; x < width && same; ++x) {
                    same = std::memcmp(&out.at(x, y), &expected[static_cast<size_t>(y) * width + x], sizeof(float)) == 0;
                }
            }
            EXPECT_TRUE(same) << build.name << " " << c.what;
        }
    }
}

// Under symmetric and circular the lane pass starts each pole from the
// closed forms over the whole line: it must give the line-by-line bounded
// filter's bits on every target, in every layout and in place, on sizes
// that leave partial groups, rows one by one or kLanes at a time, stripes
// of a column-major input, lines of one and two samples, and on threads;
// replicate, whose coefficients reach past the image, is refused.
TEST(FinvsplineView, SymmetricAndCircularGiveTheBoundedFilterBitsInEveryBuild)
{
    struct Case {
        int32_t width, height, threads;
    };
    const Case cases[] = {{1, 1, 1}, {2, 17, 1}, {17, 2, 1}, {1, 40, 1}, {40, 1, 1}, {31, 33, 1},
        {67, 40, 1}, {33, 130, 1}, {100, 129, 1}, {67, 181, 1}, {40, 80, 1}, {600, 530, 3}};
    const std::vector<int64_t> targets = runnable_vector_targets();
    for (const boundary_mode mode : {boundary_mode::kSymmetric, boundary_mode::kCircular}) {
        for (int32_t order : {2, 3, 5, 8, 11}) {
            const std::vector<double>& poles = stored_poles[order - 2];
            for (const Case& c : cases) {
                if (c.threads > 1 && order != 5) continue;
                PixelBuffer input = random_image(c.width, c.height, c.width * 3 + c.height);
                if (input.size() > 8) {
                    input[1] = -0.0f;
                    input[3] = std::numeric_limits<float>::denorm_min();
                    input[input.size() - 1] = 1e30f;
                }
                PixelBuffer expected(input.size());
                prefilter_image_bounded_plain(natural_view(input.data(), c.width, c.height), order, mode, 0,
                    natural_view(expected.data(), c.width, c.height));
                call_work work;
                work.threads = c.threads;
                const std::vector<Layout> layouts = c.threads > 1
                    ? std::vector<Layout>{Layout::kNatural, Layout::kTransposed}
                    : std::vector<Layout>(std::begin(all_layouts), std::end(all_layouts));
                for (const int64_t target : targets) {
                    const forced_vector_target forced(target);
                    for (Layout in_layout : layouts) {
                        LaidOut in = lay_out(input, in_layout, c.width, c.height);
                        for (Layout out_layout : layouts) {
                            LaidOut out(out_layout, c.width, c.height, -7.0f);
                            prefilter_image_lanes(in.view(c.width, c.height), out.view(c.width, c.height),
                                poles.data(), order / 2, work, mode);
                            ASSERT_TRUE(holds_exactly(out, c.width, c.height, expected))
                                << hwy::TargetName(target) << " order " << order << " " << c.width << "x"
                                << c.height << " " << layout_name(in_layout) << " -> " << layout_name(out_layout)
                                << " mode " << static_cast<int>(mode);
                        }
                        LaidOut image = lay_out(input, in_layout, c.width, c.height);
                        prefilter_image_lanes(image.view(c.width, c.height), image.view(c.width, c.height),
                            poles.data(), order / 2, work, mode);
                        ASSERT_TRUE(holds_exactly(image, c.width, c.height, expected))
                            << hwy::TargetName(target) << " in place, order " << order << " " << c.width << "x"
                            << c.height << " " << layout_name(in_layout);
                    }
                }
            }
        }
    }
    PixelBuffer image(16, 1.0f);
    EXPECT_THROW(prefilter_image_lanes(natural_view(image.data(), 4, 4), natural_view(image.data(), 4, 4),
                     stored_poles[1].data(), 1, call_work{}, boundary_mode::kReplicate),
        std::invalid_argument);
}

// Under replicate the lane pass carries each line's tails in lanes and
// writes them over the pad around the image: the plain bounded filter's bits
// on every target, for every layout of input and output, on sizes that leave
// partial groups of rows and of padded columns (one group of rows, then
// pairs, and panels four at a time then one), lines of one and two samples,
// the pad each order takes and none. Order 2 has one pole; 11 has five.
TEST(FinvsplineView, ReplicateGivesTheBoundedFilterBitsWithItsPadInEveryBuild)
{
    struct Case {
        int32_t width, height;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {2, 17}, {17, 2}, {1, 40}, {40, 1}, {31, 33}, {67, 40}, {33, 130},
        {100, 129}};
    const std::vector<int64_t> targets = runnable_vector_targets();
    for (int32_t order : {2, 3, 5, 8, 11}) {
        for (const int32_t pad : {0, replicate_coefficient_pad(order)}) {
            for (const Case& c : cases) {
                const int32_t pw = c.width + 2 * pad;
                const int32_t ph = c.height + 2 * pad;
                PixelBuffer input = random_image(c.width, c.height, c.width * 5 + c.height + pad);
                if (input.size() > 8) {
                    input[1] = -0.0f;
                    input[3] = std::numeric_limits<float>::denorm_min();
                    input[input.size() - 1] = 1e30f;
                }
                PixelBuffer expected(static_cast<size_t>(pw) * ph);
                prefilter_image_bounded_plain(natural_view(input.data(), c.width, c.height), order,
                    boundary_mode::kReplicate, pad, natural_view(expected.data(), pw, ph));
                for (const int64_t target : targets) {
                    const forced_vector_target forced(target);
                    for (Layout in_layout : all_layouts) {
                        LaidOut in = lay_out(input, in_layout, c.width, c.height);
                        for (Layout out_layout : all_layouts) {
                            LaidOut out(out_layout, pw, ph, -7.0f);
                            prefilter_image_replicate_lanes(in.view(c.width, c.height), order, pad, out.view(pw, ph));
                            ASSERT_TRUE(holds_exactly(out, pw, ph, expected))
                                << hwy::TargetName(target) << " order " << order << " pad " << pad << " "
                                << c.width << "x" << c.height << " " << layout_name(in_layout) << " -> "
                                << layout_name(out_layout);
                        }
                    }
                }
            }
        }
    }
    PixelBuffer image(100, 1.0f);
    const const_image_view in = natural_view(image.data(), 4, 4);
    EXPECT_THROW(prefilter_image_replicate_lanes(in, 3, 1, natural_view(image.data(), 6, 5)), std::invalid_argument);
    EXPECT_THROW(prefilter_image_replicate_lanes(in, 12, 1, natural_view(image.data(), 6, 6)), std::invalid_argument);
    EXPECT_THROW(prefilter_image_replicate_lanes(in, 3, -1, natural_view(image.data(), 2, 2)), std::invalid_argument);
}

// A padded row pass result past 16 MiB goes out by streaming stores, and so
// do the coefficients into rows whole cache lines apart: the bits stay the
// plain filter's in every build.
TEST(FinvsplineView, LargeReplicateImagesStreamingTheirResultsKeepTheBits)
{
    const int32_t width = 1501;
    const int32_t height = 1480;
    const int32_t order = 3;
    const int32_t pad = replicate_coefficient_pad(order);
    const int32_t pw = width + 2 * pad;
    const int32_t ph = height + 2 * pad;
    const std::ptrdiff_t row_step = (pw + 15) / 16 * 16;
    const PixelBuffer input = random_image(width, height, 29);
    PixelBuffer expected(static_cast<size_t>(pw) * ph);
    prefilter_image_bounded_plain(natural_view(input.data(), width, height), order, boundary_mode::kReplicate, pad,
        natural_view(expected.data(), pw, ph));
    std::vector<float> memory(static_cast<size_t>(row_step) * ph + 16);
    float* first = memory.data();
    while (reinterpret_cast<std::uintptr_t>(first) % 64 != 0) ++first;
    const image_view out{first, pw, ph, 1, row_step};
    for (const int64_t target : runnable_vector_targets()) {
        const forced_vector_target forced(target);
        std::fill(memory.begin(), memory.end(), -7.0f);
        prefilter_image_replicate_lanes(natural_view(input.data(), width, height), order, pad, out);
        bool same = true;
        for (int32_t y = 0; y < ph && same; ++y) {
            for (int32_t x = 0; x < pw && same; ++x) {
                same = std::memcmp(&out.at(x, y), &expected[static_cast<size_t>(y) * pw + x], sizeof(float)) == 0;
            }
        }
        EXPECT_TRUE(same) << hwy::TargetName(target);
    }
}

// Images of 16 to 31 rows keep their row pass result in panels alone, the
// one group of rows filtered in the panels' own memory and moved into them
// over itself: every height of that range with tails of several widths,
// widths large enough for the panels to lie far past the block and for the
// row pass result to be streamed (past 16 MiB), natural and column-major
// input, apart from the output and in place, in every build.
TEST(FinvsplineView, ImagesOfSixteenToThirtyOneRowsKeepTheBitsInEveryBuild)
{
    const std::vector<Build> builds = every_build();
    struct Size {
        int32_t width, height;
    };
    std::vector<Size> sizes = {{140003, 16}, {88000, 24}, {70001, 31}};
    for (int32_t height = 16; height < 32; ++height) sizes.push_back({301 + 16 * (height % 3) + height, height});
    for (const Size& size : sizes) {
        const int32_t width = size.width;
        const int32_t height = size.height;
        const int32_t order = height % 2 == 0 ? 3 : 8;
        const std::vector<double>& poles = stored_poles[order - 2];
        const PixelBuffer input = test_image(width, height);
        const PixelBuffer expected = reference_coefficients(input, poles.data(), order / 2, width, height);
        for (const Build& build : builds) {
            if (build.target == 0) continue;
            for (Layout layout : {Layout::kNatural, Layout::kTransposed}) {
                LaidOut in = lay_out(input, layout, width, height);
                for (bool in_place : {false, true}) {
                    LaidOut out(Layout::kNatural, width, height, -7.0f);
                    const image_view o = in_place ? in.view(width, height) : out.view(width, height);
                    run_build(build, in.view(width, height), o, poles.data(), order / 2);
                    ASSERT_TRUE(holds_exactly(in_place ? in : out, width, height, expected))
                        << build.name << " order " << order << " " << width << "x" << height << " "
                        << layout_name(layout) << (in_place ? " in place" : "");
                }
            }
        }
    }
}
