/*
 * Checks the B-spline prefilter and its boundary modes against references built independently of
 * the boundary handling. The checks run upwards: first the index rule that continues a line, then
 * the filter of one line, then the two-dimensional pass that filters an image and writes it with a
 * margin of coefficients around it. The line filter is compared with a very long line continued by
 * the index rule, and the image pass with exact spline sums, finvspline and the line filter. The
 * later comparisons therefore rest on extended_index being right. Random inputs come from fixed
 * seeds, and the tests share no mutable state.
 */
#include "projective/boundary_prefilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/pixel_buffer.h"
#include "projective/finvspline.h"
#include "projective/spline_poles.h"
#include "tests/projective/exact_bspline.h"

namespace {

// The modes under which samples beyond the edges are taken from the image. Fill is left out
// because its margin is zeros, so tests that look up a continued sample through extended_index
// have nothing to compare for it.
constexpr boundary_mode kExtendingModes[] = {boundary_mode::kReplicate, boundary_mode::kSymmetric,
    boundary_mode::kMirror, boundary_mode::kCircular};

// Gives failure messages a readable mode; a value outside the listed enumerators falls out of the
// switch and prints as "?".
std::string mode_name(boundary_mode mode)
{
    switch (mode) {
    case boundary_mode::kFill: return "fill";
    case boundary_mode::kReplicate: return "replicate";
    case boundary_mode::kSymmetric: return "symmetric";
    case boundary_mode::kMirror: return "mirror";
    case boundary_mode::kCircular: return "circular";
    }
    return "?";
}

// The seed fixes the generator's sequence, so calling again with the same n and seed gives the
// same line. Values lie in 0 to 255, the range by which the tolerances are scaled.
std::vector<double> random_line(int32_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(0.0, 255.0);
    std::vector<double> line(n);
    for (double& v : line) v = value(rng);
    return line;
}

// The line continued by the mode over `reach` samples on each side, filtered
// as one long line: its own ends are so far off that their starting values
// no longer reach the middle (the largest pole, 0.66, to the 3000th power
// underflows).
std::vector<double> long_padded_coefficients(const std::vector<double>& line, boundary_mode mode,
    const double* poles, int32_t pole_count, int32_t reach)
{
    const int32_t n = static_cast<int32_t>(line.size());
    std::vector<double> padded(n + 2 * reach);
    // Sample j of the line, negative j included, lands at padded[reach + j]; callers must add
    // reach to every index they read back.
    for (int32_t i = 0; i < n + 2 * reach; ++i) padded[i] = line[extended_index(i - reach, n, mode)];
    prefilter_line(padded.data(), n + 2 * reach, poles, pole_count);
    return padded;
}

}  // namespace

TEST(ExtendedIndex, EachModeContinuesTheLineAsDrawn)
{
    // a b c d at 0 1 2 3, read from index -6 to 9.
    const struct {
        // Each drawing has 16 letters: six before the line, the line itself, six after. At index
        // -1 symmetric repeats the edge and reads a, while mirror turns about the edge sample and
        // reads b.
        boundary_mode mode;
        const char* drawn;
    } cases[] = {
        {boundary_mode::kReplicate, "aaaaaa"
                                    "abcd"
                                    "dddddd"},
        {boundary_mode::kSymmetric, "cddcba"
                                    "abcd"
                                    "dcbaab"},
        {boundary_mode::kMirror, "abcdcb"
                                 "abcd"
                                 "cbabcd"},
        {boundary_mode::kCircular, "cdabcd"
                                   "abcd"
                                   "abcdab"},
    };
    for (const auto& c : cases) {
        std::string read;
        // Index 0 becomes a and index 3 becomes d, so a wrong index shows up as a wrong letter at
        // its place in the string.
        for (int64_t i = -6; i <= 9; ++i) read += static_cast<char>('a' + extended_index(i, 4, c.mode));
        EXPECT_EQ(read, c.drawn) << mode_name(c.mode);
    }
    for (const boundary_mode mode : kExtendingModes) {
        // A line of one sample can only continue as itself. Mirror's period, 2n - 2, is 0 here, so
        // a plain remainder by the period would divide by zero.
        for (const int64_t i : {int64_t{-7}, int64_t{-1}, int64_t{5}, int64_t{1} << 40, -(int64_t{1} << 40)}) {
            EXPECT_EQ(extended_index(i, 1, mode), 0) << mode_name(mode);
        }
        // Far indices must still land inside the line. With n = 2^23, -(2^62) is a whole multiple
        // of n, but one less leaves a C++ remainder of -1, which has to be brought back into
        // range. Only the range is checked here, not which sample is chosen.
        for (const int64_t i : {int64_t{1} << 62, -(int64_t{1} << 62), int64_t{-1} - (int64_t{1} << 62)}) {
            const int32_t e = extended_index(i, 8388608, mode);
            EXPECT_TRUE(e >= 0 && e < 8388608) << mode_name(mode) << " " << i;
        }
    }
    // With two samples mirror has period 2 and simply alternates: -3 is odd and reads sample 1, 2
    // is even and reads sample 0.
    EXPECT_EQ(extended_index(-3, 2, boundary_mode::kMirror), 1);
    EXPECT_EQ(extended_index(2, 2, boundary_mode::kMirror), 0);
}

// The closed-form starting values give the coefficients of the infinitely
// continued line, ends included, and replicate's tails give those beyond
// the ends.
TEST(PrefilterLineBounded, EqualsTheLongPaddedLineUnderEveryMode)
{
    const int32_t reach = 3000;
    // Relative to the sample range, about 2.6e-10 in absolute terms; both sides are computed in
    // double.
    const double bound = 1e-12 * 255.0;
    for (int32_t order = 2; order <= 11; ++order) {
        // The table starts at order 2, and order / 2 poles are used from each row: order 2 reads
        // row 0 with one pole, order 11 reads row 9 with five.
        const double* poles = kSplinePoles[order - 2];
        const int32_t pole_count = order / 2;
        for (const boundary_mode mode : kExtendingModes) {
            // The shortest lines matter most: the poles' influence outlasts the line, so the
            // starting values must account for many repeats of the continuation, not just the
            // first one.
            for (const int32_t n : {1, 2, 3, 4, 7, 33, 200}) {
                const std::vector<double> line = random_line(n, 11 * order + n);
                const std::vector<double> expected =
                    long_padded_coefficients(line, mode, poles, pole_count, reach);
                std::vector<double> filtered = line;
                line_tails tails{};
                // Filters in place, so line keeps the samples and filtered ends up holding the
                // coefficients.
                prefilter_line_bounded(filtered.data(), n, poles, pole_count, mode, &tails);
                const std::string where = mode_name(mode) + " order " + std::to_string(order) + " n " + std::to_string(n);
                for (int32_t i = 0; i < n; ++i) {
                    ASSERT_NEAR(filtered[i], expected[reach + i], bound) << where << " at " << i;
                }
                // Only replicate needs tails. Under the other modes the coefficients repeat with
                // the same symmetry or period as the samples, but replicate's coefficients beyond
                // an end are not copies of the end one.
                if (mode != boundary_mode::kReplicate) continue;
                // j counts outwards from the end sample, so j = 0 must give the end coefficient
                // itself: expected[reach] on the left and expected[reach + n - 1] on the right.
                for (int32_t j = 0; j <= 60; ++j) {
                    ASSERT_NEAR(tail_coefficient(tails.left, poles, pole_count, j), expected[reach - j], bound)
                        << where << " left " << j;
                    ASSERT_NEAR(tail_coefficient(tails.right, poles, pole_count, j),
                        expected[reach + n - 1 + j], bound)
                        << where << " right " << j;
                }
            }
        }
    }
}

// Both modes must take the same arithmetic path as prefilter_line, hence exact equality instead of
// a tolerance. It also fixes that these modes accept a null tails pointer.
TEST(PrefilterLineBounded, FillAndMirrorAreTheWholeSampleMirrorFilter)
{
    // Row 9 belongs to order 11, the highest order tested, which is why five poles are passed
    // below.
    const double* poles = kSplinePoles[9];
    for (const boundary_mode mode : {boundary_mode::kFill, boundary_mode::kMirror}) {
        std::vector<double> a = random_line(19, 3);
        std::vector<double> b = a;
        prefilter_line(a.data(), 19, poles, 5);
        prefilter_line_bounded(b.data(), 19, poles, 5, mode, nullptr);
        for (int32_t i = 0; i < 19; ++i) EXPECT_EQ(a[i], b[i]) << mode_name(mode) << " " << i;
    }
}

namespace {

// The padded coefficients of a random image and, summed with the B-spline
// at every whole offset, what they give at pixel (x, y), x and y from -pad +
// reach to the far side likewise.
struct PaddedCase {
    // Sizes only: the input is width by height, and pad samples are added on every side, giving
    // width + 2 * pad by height + 2 * pad.
    int32_t width;
    int32_t height;
    int32_t pad;
};

}  // namespace

// The spline through the padded coefficients passes through every sample of
// the continued image: the edge ones, those beyond them and the corners.
TEST(PrefilterImageBoundedPlain, SplinePassesThroughTheContinuedImage)
{
    // The pad must exceed the largest reach below, 6 at order 11, or no sample outside the image
    // would be checked. With pad 7 that order still covers one sample beyond each edge. The
    // one-wide and one-high images exercise lines of a single sample.
    const PaddedCase cases[] = {{9, 6, 8}, {2, 5, 7}, {1, 4, 7}, {6, 1, 7}};
    const double range = 255.0;
    for (int32_t order = 3; order <= 11; ++order) {
        // Absolute limits of about 2.6e-4 from order 4 up and 6.1e-5 for order 3.
        const double bound = order >= 4 ? 1e-6 * range : std::ldexp(range, -22);
        // Wide enough for the whole support of the B-spline. For order 3 the weights at -1, 0 and
        // 1 are 1/6, 2/3 and 1/6, and those at -2 and 2 are zero.
        const int reach = order / 2 + 1;
        std::vector<long double> kernel(2 * reach + 1);
        for (int k = -reach; k <= reach; ++k) kernel[k + reach] = exact_bspline(order, k);
        for (const boundary_mode mode : kExtendingModes) {
            for (const PaddedCase& c : cases) {
                PixelBuffer input(static_cast<size_t>(c.width) * c.height);
                for (int32_t y = 0; y < c.height; ++y)
                    for (int32_t x = 0; x < c.width; ++x)
                        input[x + c.width * y] = 127.5f + 127.5f * std::sin(0.37f * x + 0.23f * y);
                const int32_t pw = c.width + 2 * c.pad;
                const int32_t ph = c.height + 2 * c.pad;
                PixelBuffer padded(static_cast<size_t>(pw) * ph, -1.0f);
                prefilter_image_bounded_plain(natural_view(input.data(), c.width, c.height), order, mode,
                    c.pad, natural_view(padded.data(), pw, ph));
                // The bounds keep the whole stencil inside the padded buffer: at the first y, the
                // lowest row read is y - reach + pad = 0.
                for (int32_t y = reach - c.pad; y < c.height + c.pad - reach; ++y) {
                    for (int32_t x = reach - c.pad; x < c.width + c.pad - reach; ++x) {
                        long double value = 0;
                        for (int dy = -reach; dy <= reach; ++dy)
                            for (int dx = -reach; dx <= reach; ++dx)
                                value += kernel[dy + reach] * kernel[dx + reach]
                                    * padded[(x + dx + c.pad) + pw * (y + dy + c.pad)];
                        // Each axis is continued on its own, which also defines the samples in the
                        // corners.
                        const float sample = input[extended_index(x, c.width, mode)
                            + c.width * extended_index(y, c.height, mode)];
                        ASSERT_NEAR(static_cast<double>(value), sample, bound)
                            << mode_name(mode) << " order " << order << " " << c.width << "x" << c.height
                            << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Every extending mode continues a constant as the same constant, so its coefficients must equal
// it throughout, margin included. A wrong starting value or gain would show as a drift, strongest
// near the ends.
TEST(PrefilterImageBoundedPlain, ConstantImageGivesTheConstantEverywhere)
{
    const float value = 77.7f;
    const int32_t width = 11, height = 7, pad = 6;
    PixelBuffer input(static_cast<size_t>(width) * height, value);
    PixelBuffer padded(static_cast<size_t>(width + 2 * pad) * (height + 2 * pad));
    for (int32_t order = 2; order <= 11; ++order) {
        for (const boundary_mode mode : kExtendingModes) {
            prefilter_image_bounded_plain(natural_view(input.data(), width, height), order, mode, pad,
                natural_view(padded.data(), width + 2 * pad, height + 2 * pad));
            for (const float c : padded) {
                // Floats between 64 and 128 are 2^-17 apart, so this allows eight steps of
                // rounding around 77.7.
                ASSERT_LE(std::fabs(c - value), 8 * std::ldexp(1.0f, -17))
                    << mode_name(mode) << " order " << order;
            }
        }
    }
}

// fill keeps finvspline's bits inside and 0 outside.
TEST(PrefilterImageBoundedPlain, FillIsFinvsplineWithZerosAround)
{
    const int32_t width = 10, height = 6, pad = 3;
    const int32_t pw = width + 2 * pad, ph = height + 2 * pad;
    PixelBuffer input(static_cast<size_t>(width) * height);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> v(0.0f, 255.0f);
    for (float& x : input) x = v(rng);
    for (int32_t order = 3; order <= 11; order += 2) {
        PixelBuffer expected(input.size());
        finvspline(input, order, expected, width, height);
        // Starts at -1 so that the zeros expected in the margin must have been written by the
        // call.
        PixelBuffer padded(static_cast<size_t>(pw) * ph, -1.0f);
        prefilter_image_bounded_plain(natural_view(input.data(), width, height), order, boundary_mode::kFill, pad,
            natural_view(padded.data(), pw, ph));
        for (int32_t y = 0; y < ph; ++y) {
            for (int32_t x = 0; x < pw; ++x) {
                const bool inside = x >= pad && x < pad + width && y >= pad && y < pad + height;
                const float want = inside ? expected[(x - pad) + width * (y - pad)] : 0.0f;
                ASSERT_EQ(padded[x + pw * y], want) << "order " << order << " at " << x << "," << y;
            }
        }
    }
}

// Each call breaks one rule. A 4 x 3 input with pad 2 needs 8 x 7, so 8 x 6 is refused; order 12
// is refused at the right size; and pad -1 comes with the matching 2 x 1, so only its sign can be
// at fault.
TEST(PrefilterImageBoundedPlain, RefusesAnOutputOfAnotherSizeAndABadOrderOrPad)
{
    PixelBuffer input(12, 1.0f);
    PixelBuffer output(100, 5.0f);
    const const_image_view in = natural_view(input.data(), 4, 3);
    EXPECT_THROW(prefilter_image_bounded_plain(in, 3, boundary_mode::kSymmetric, 2, natural_view(output.data(), 8, 6)),
        std::invalid_argument);
    EXPECT_THROW(prefilter_image_bounded_plain(in, 12, boundary_mode::kSymmetric, 2, natural_view(output.data(), 8, 7)),
        std::invalid_argument);
    EXPECT_THROW(prefilter_image_bounded_plain(in, 3, boundary_mode::kSymmetric, -1, natural_view(output.data(), 2, 1)),
        std::invalid_argument);
    // Arguments must be checked before anything is written: a refused call leaves the output
    // untouched.
    for (const float c : output) EXPECT_EQ(c, 5.0f);
}

// The image pass filters its lines sixteen at a time side by side: each
// coefficient must be the line filter's, row by row then column by column,
// to the bit, in either layout of the input and for blocks of lines cut
// short.
TEST(PrefilterImageBoundedPlain, EqualsTheLineFilterLineByLineBitForBit)
{
    // Chosen around blocks of sixteen: 21 rows make one full block and 5 left over, 16 rows fill a
    // block exactly, and 5 or 3 rows never fill one.
    const int32_t sizes[][2] = {{37, 21}, {5, 40}, {17, 16}, {1, 3}};
    for (const boundary_mode mode : {boundary_mode::kFill, boundary_mode::kReplicate, boundary_mode::kSymmetric,
             boundary_mode::kMirror, boundary_mode::kCircular}) {
        for (const int32_t order : {3, 7, 11}) {
            const double* poles = kSplinePoles[order - 2];
            const int32_t pole_count = order / 2;
            for (const auto& size : sizes) {
                const int32_t width = size[0], height = size[1];
                const int32_t pad = mode == boundary_mode::kReplicate ? replicate_coefficient_pad(order) : 2;
                const int32_t pw = width + 2 * pad, ph = height + 2 * pad;
                std::mt19937 rng(static_cast<unsigned>(order * 31 + width));
                std::uniform_real_distribution<float> value(-50.0f, 300.0f);
                PixelBuffer natural(static_cast<size_t>(width) * height);
                for (float& v : natural) v = value(rng);
                // A line of n samples from line[pad] filtered, then continued
                // over the pad on both sides by the mode.
                const auto filter_padded = [&](double* line, int32_t n) {
                    line_tails t{};
                    prefilter_line_bounded(line + pad, n, poles, pole_count, mode, &t);
                    // Both sides are read from the filtered interior alone, so the order of the
                    // writes does not matter. Under symmetric, j = 1 copies line[pad] into
                    // line[pad - 1].
                    for (int32_t j = 1; j <= pad; ++j) {
                        const bool tails = mode == boundary_mode::kReplicate;
                        const bool zeros = mode == boundary_mode::kFill;
                        line[pad - j] = tails ? tail_coefficient(t.left, poles, pole_count, j)
                            : zeros           ? 0.0
                                              : line[pad + extended_index(-j, n, mode)];
                        line[pad + n - 1 + j] = tails ? tail_coefficient(t.right, poles, pole_count, j)
                            : zeros                   ? 0.0
                                                      : line[pad + extended_index(n - 1 + j, n, mode)];
                    }
                };
                // The line filter: rows, padded, then every padded column.
                std::vector<double> rows(static_cast<size_t>(pw) * height, 0.0);
                for (int32_t y = 0; y < height; ++y) {
                    double* row = &rows[static_cast<size_t>(y) * pw];
                    for (int32_t x = 0; x < width; ++x) row[pad + x] = natural[x + width * y];
                    filter_padded(row, width);
                }
                PixelBuffer expected(static_cast<size_t>(pw) * ph);
                std::vector<double> column(ph);
                // Runs over the padded width, so the margin columns made by the row pass are
                // filtered too; that is how the corners get their values.
                for (int32_t x = 0; x < pw; ++x) {
                    for (int32_t y = 0; y < height; ++y) column[pad + y] = rows[static_cast<size_t>(y) * pw + x];
                    filter_padded(column.data(), height);
                    for (int32_t y = 0; y < ph; ++y) expected[x + static_cast<size_t>(pw) * y] = static_cast<float>(column[y]);
                }
                PixelBuffer transposed(natural.size());
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x) transposed[y + height * x] = natural[x + width * y];
                // The second view steps by height along x and by 1 along y, matching transposed[y
                // + height * x], so both views describe the same image.
                const const_image_view inputs[] = {natural_view(natural.data(), width, height),
                    {transposed.data(), width, height, height, 1}};
                for (const const_image_view& in : inputs) {
                    PixelBuffer got(expected.size(), -1.0f);
                    prefilter_image_bounded_plain(in, order, mode, pad, natural_view(got.data(), pw, ph));
                    // Compares bytes, so even 0.0 against -0.0 counts as a difference.
                    ASSERT_EQ(0, std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)))
                        << mode_name(mode) << " order " << order << " " << width << "x" << height
                        << " x step " << in.x_step;
                }
            }
        }
    }
}
