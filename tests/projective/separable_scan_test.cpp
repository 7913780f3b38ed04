#include "projective/separable_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/image_view.h"
#include "projective/projective_frame.h"
#include "projective/tap_sums.h"

#include "tests/common/vector_target_walk.h"
#include <hwy/targets.h>

namespace {

// One way to run the scan's kernels: every instruction set they are built
// for that this CPU runs (not only the one the dispatch would pick).
struct Build {
    std::string name;
    int64_t target;
};

std::vector<Build> every_build()
{
    std::vector<Build> builds;
    for (const int64_t target : runnable_vector_targets()) builds.push_back({hwy::TargetName(target), target});
    return builds;
}

// Runs call() with the build's target forced, then gives the CPU its own
// choice back.
template <typename Call>
void run_build(const Build& build, const Call& call)
{
    const forced_vector_target forced(build.target);
    call();
}

// The target walk must reach each target: forcing one makes the dispatch run
// it, and the CPU's choice comes back afterwards.
TEST(SeparableScan, ForcedTargetIsTheOneThatRuns)
{
    const std::vector<Build> builds = every_build();
    ASSERT_GE(builds.size(), 1u);
    const int64_t chosen = separable_scan_dispatched_target();
    // Named on the output so a run (say, under an emulator) shows which
    // targets the kernel tests walked.
    std::string names;
    for (const Build& build : builds) names += " " + build.name;
    std::printf("vector targets walked:%s\n", names.c_str());
    for (const Build& build : builds) {
        run_build(build, [&] { EXPECT_EQ(separable_scan_dispatched_target(), build.target) << build.name; });
    }
    EXPECT_EQ(separable_scan_dispatched_target(), chosen);
}

// The run sum of every build, called directly, against the per-pixel
// interior sum: runs shorter than, equal to and longer than the vectors and
// their blocks, for every tap count, with a negative zero and a subnormal
// among the coefficients.
template <int Taps>
void expect_run_sums_match_per_pixel_sums(const Build& build)
{
    std::mt19937 rng(Taps);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int32_t count : {0, 1, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 70, 97}) {
        const std::ptrdiff_t width = count + Taps + 3;
        std::vector<float> coefficients(static_cast<size_t>(width) * (Taps + 1));
        for (float& c : coefficients) c = value(rng);
        coefficients[2] = -0.0f;
        coefficients[5] = std::numeric_limits<float>::denorm_min();
        const std::ptrdiff_t stride = count + 5;
        std::vector<float> wx_by_tap(static_cast<size_t>(stride) * Taps);
        for (float& w : wx_by_tap) w = value(rng);
        float wy[Taps];
        for (float& w : wy) w = value(rng);
        const float* top_left = coefficients.data() + width + 1;
        const float* rows[Taps];
        for (int r = 0; r < Taps; ++r) rows[r] = top_left + r * width;

        std::vector<float> expected(count + 1, 9.0f);
        for (int32_t q = 0; q < count; ++q) {
            float wx[Taps];
            for (int k = 0; k < Taps; ++k) wx[k] = wx_by_tap[k * stride + q];
            expected[q] = interior_tap_sum<Taps>(top_left + q, width, wx, wy);
        }
        std::vector<float> plain(count + 1, 9.0f);
        interior_run_sum<Taps>(plain.data(), count, rows, wx_by_tap.data(), stride, wy);
        EXPECT_EQ(0, std::memcmp(plain.data(), expected.data(), expected.size() * sizeof(float)))
            << "plain, taps " << Taps << ", count " << count;
        std::vector<float> got(count + 1, 9.0f);
        run_build(build, [&] {
            separable_run_sum(Taps, got.data(), count, rows, wx_by_tap.data(), stride, wy);
        });
        EXPECT_EQ(0, std::memcmp(got.data(), expected.data(), expected.size() * sizeof(float)))
            << build.name << ", taps " << Taps << ", count " << count;

        // The same run with every pixel weighted by one set of column
        // weights, through the shared-weight forms.
        float shared_wx[Taps];
        for (float& w : shared_wx) w = value(rng);
        const auto expect_shared_sums_match = [&](const char* weights) {
            for (int32_t q = 0; q < count; ++q) {
                expected[q] = interior_tap_sum<Taps>(top_left + q, width, shared_wx, wy);
            }
            interior_shared_run_sum<Taps>(plain.data(), count, rows, shared_wx, wy);
            EXPECT_EQ(0, std::memcmp(plain.data(), expected.data(), expected.size() * sizeof(float)))
                << "plain shared, " << weights << ", taps " << Taps << ", count " << count;
            run_build(build, [&] {
                separable_shared_run_sum(Taps, got.data(), count, rows, shared_wx, wy);
            });
            EXPECT_EQ(0, std::memcmp(got.data(), expected.data(), expected.size() * sizeof(float)))
                << build.name << " shared, " << weights << ", taps " << Taps << ", count " << count;
        };
        expect_shared_sums_match("random weights");
        // Zero weights on both axes, at both ends and inside, of either
        // sign, and all the weights of one axis zero: signed zeros among the
        // products and sums.
        shared_wx[0] = 0.0f;
        shared_wx[Taps / 2] = -0.0f;
        wy[Taps - 1] = 0.0f;
        expect_shared_sums_match("zero weights");
        wy[0] = -0.0f;
        expect_shared_sums_match("zero weights at both ends");
        for (float& w : wy) w = 0.0f;
        expect_shared_sums_match("zero row weights");
    }
}

TEST(SeparableScan, RunSumsMatchPerPixelSumsBitForBitOnEveryTarget)
{
    for (const Build& build : every_build()) {
        expect_run_sums_match_per_pixel_sums<2>(build);
        expect_run_sums_match_per_pixel_sums<4>(build);
        expect_run_sums_match_per_pixel_sums<6>(build);
        expect_run_sums_match_per_pixel_sums<8>(build);
        expect_run_sums_match_per_pixel_sums<10>(build);
        expect_run_sums_match_per_pixel_sums<12>(build);
    }
}

struct Frame {
    int32_t w, h;
    bool in_output;
    int32_t ow, oh;
    float p1x, p1y, p2x, p3y;
};

// Outputs that leave partial strips and tiles, frames on and off the input,
// mirrored; tilts by 2 and 0.5, one over several strips and bands of
// output rows; last, a strong shrink along
// x whose strips span more input columns than a window takes, so the
// transposed input is read in place.
constexpr Frame kFrames[] = {
    {37, 26, true, 37, 13, 0, 0, 37, 13},
    {37, 40, true, 37, 20, 0, 0, 37, 20},
    {300, 11, true, 300, 22, 0, 0, 300, 22},
    {37, 26, true, 141, 131, -2.5f, 1.25f, 136.0f, 120.0f},
    {37, 26, false, 67, 81, -1.0f, -2.0f, 40.0f, 29.0f},
    {37, 26, false, 9, 70, 30.0f, 20.0f, 3.0f, 1.0f},
    {1400, 9, false, 130, 7, 0.0f, 0.0f, 1400.0f, 9.0f},
};

// The whole separable scan, every build, against the per-pixel path on the
// same views: coefficients natural or transposed, outputs natural,
// transposed or padded either way.
// A w x h image of values in [-3, 3) from `seed`, in natural order and as
// a column-major page.
void random_image_both_ways(int32_t w, int32_t h, unsigned seed, std::vector<float>& natural,
    std::vector<float>& transposed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    natural.assign(static_cast<size_t>(w) * h, 0.0f);
    transposed.assign(natural.size(), 0.0f);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const float v = value(rng);
            natural[x + static_cast<size_t>(w) * y] = v;
            transposed[y + static_cast<size_t>(h) * x] = v;
        }
    }
}

// The per-pixel path over the whole output of frame f, natural order.
template <int Taps, typename FillWeights>
std::vector<float> per_pixel_scan(const projective_frame& f, const_image_view c, int32_t ow, int32_t oh,
    const FillWeights& fill)
{
    std::vector<float> expected(static_cast<size_t>(ow) * oh);
    for (int32_t j = 0; j < oh; ++j) {
        for (int32_t i = 0; i < ow; ++i) {
            float x, y;
            frame_position(f, i, j, x, y);
            expected[i + static_cast<size_t>(ow) * j] = interpolate_at<Taps>(c, 1.5f, x, y, fill);
        }
    }
    return expected;
}

// How many pixels of out differ in their bits from expected (natural order).
size_t pixels_differing(image_view out, const std::vector<float>& expected)
{
    size_t wrong = 0;
    for (int32_t j = 0; j < out.height; ++j) {
        for (int32_t i = 0; i < out.width; ++i) {
            const float want = expected[i + static_cast<size_t>(out.width) * j];
            if (std::memcmp(&out.at(i, j), &want, sizeof want) != 0) ++wrong;
        }
    }
    return wrong;
}

// Weights of Taps distinct slopes, so that a tap read in another's place
// changes the sum.
template <int Taps>
struct test_weights {
    void operator()(float* wt, float t) const
    {
        for (int k = 0; k < Taps; ++k) wt[k] = t * static_cast<float>(k + 1) - 0.25f * static_cast<float>(k);
    }
};

// separable_scan on every build into a natural and a column-major ow x oh
// output, each held against expected; context names the case. Each output
// is made whole with the blocks' own row tables, and again in two tiles of
// columns that share the page's first block of rows (separable_page_rows),
// as the page's tiles do.
template <int Taps>
void expect_both_outputs_match_on_every_build(const projective_frame& f, const_image_view c, int32_t ow,
    int32_t oh, const std::vector<float>& expected, const std::string& context)
{
    const test_weights<Taps> fill;
    const separable_rows<Taps> page_rows = separable_page_rows<Taps>(f, c.height, oh, fill, nullptr);
    const int32_t split = ow / 2;
    for (const Build& build : every_build()) {
        const std::ptrdiff_t steps[][2] = {{1, ow}, {oh, 1}};
        for (const auto& step : steps) {
            for (const bool tiled : {false, true}) {
                std::vector<float> memory(static_cast<size_t>(ow) * oh, 9.0f);
                const image_view out{memory.data(), ow, oh, step[0], step[1]};
                run_build(build, [&] {
                    if (!tiled) {
                        separable_scan<Taps>(f, c, out, 1.5f, fill);
                        return;
                    }
                    const image_view left{out.data, split, oh, out.x_step, out.y_step};
                    const image_view right{&out.at(split, 0), ow - split, oh, out.x_step, out.y_step};
                    separable_scan<Taps>(f, c, left, 1.5f, fill, 0, 0, nullptr, &page_rows);
                    separable_scan<Taps>(f, c, right, 1.5f, fill, split, 0, nullptr, &page_rows);
                });
                EXPECT_EQ(pixels_differing(out, expected), 0u) << build.name << ", " << context << ", output steps "
                                                               << step[0] << "," << step[1] << (tiled ? ", tiled" : "");
            }
        }
    }
}

// The tilt's frame: the input's corners on the output's, ow x oh.
frame_points tilt_frame(int32_t ow, int32_t oh)
{
    return frame_points{true, false, {0.0f, static_cast<float>(ow), 0.0f}, {0.0f, 0.0f, static_cast<float>(oh)}};
}

template <int Taps>
void expect_separable_scan_matches_per_pixel_scan(const Build& build)
{
    const test_weights<Taps> fill;
    for (const Frame& fr : kFrames) {
        const int32_t w = fr.w, h = fr.h;
        std::vector<float> natural, transposed;
        random_image_both_ways(w, h, Taps + 100, natural, transposed);
        const const_image_view coefficient_views[] = {
            {natural.data(), w, h, 1, w}, {transposed.data(), w, h, h, 1}};
        const projective_frame f = make_projective_frame(w, h, fr.ow, fr.oh,
            frame_points{fr.in_output, false, {fr.p1x, fr.p2x, fr.p1x}, {fr.p1y, fr.p1y, fr.p3y}});
        ASSERT_TRUE(frame_is_separable(f, w, h));
        for (const const_image_view& c : coefficient_views) {
            const std::vector<float> expected = per_pixel_scan<Taps>(f, c, fr.ow, fr.oh, fill);
            // Natural, transposed, and padded by two along the slow axis.
            const std::ptrdiff_t steps[][2] = {
                {1, fr.ow}, {fr.oh, 1}, {1, fr.ow + 2}, {fr.oh + 2, 1}};
            for (const auto& step : steps) {
                std::vector<float> memory(static_cast<size_t>(fr.ow + 2) * (fr.oh + 2), 9.0f);
                const image_view out{memory.data(), fr.ow, fr.oh, step[0], step[1]};
                run_build(build, [&] { separable_scan<Taps>(f, c, out, 1.5f, fill); });
                for (int32_t j = 0; j < fr.oh; ++j) {
                    for (int32_t i = 0; i < fr.ow; ++i) {
                        const float want = expected[i + static_cast<size_t>(fr.ow) * j];
                        ASSERT_EQ(0, std::memcmp(&out.at(i, j), &want, sizeof want))
                            << Taps << " taps, " << build.name << ", input " << w << "x" << h
                            << ", coefficient x step " << c.x_step << ", output steps "
                            << step[0] << "," << step[1] << ", pixel " << i << "," << j;
                        out.at(i, j) = 9.0f;
                    }
                }
                for (float v : memory) ASSERT_EQ(v, 9.0f) << "written outside the output view";
            }
        }
    }
}

TEST(SeparableScan, MatchesThePerPixelScanOverEveryLayoutOnEveryTarget)
{
    for (const Build& build : every_build()) {
        expect_separable_scan_matches_per_pixel_scan<2>(build);
        expect_separable_scan_matches_per_pixel_scan<4>(build);
        expect_separable_scan_matches_per_pixel_scan<12>(build);
    }
}

// Column-major outputs large enough to go out by streaming stores (tilts by
// 0.5), every build, against the per-pixel path: one narrower than a
// streamed band, one wider (two bands across); columns a whole number of
// cache lines apart, where the bands are shifted onto line boundaries,
// starting on a line, 16 bytes past one (where Octave's arrays start) or at
// an odd float, and columns two floats longer.
TEST(SeparableScan, StreamedColumnMajorOutputsMatchThePerPixelScan)
{
    constexpr int kTaps = 4;
    const test_weights<kTaps> fill;
    constexpr int32_t kSizes[][2] = {{520, 1008}, {4100, 128}};
    for (const auto& size : kSizes) {
        const int32_t w = size[0], h = size[1], ow = w, oh = 2 * h;
        std::vector<float> natural, transposed;
        random_image_both_ways(w, h, 7, natural, transposed);
        const projective_frame f = make_projective_frame(w, h, ow, oh, tilt_frame(ow, oh));
        ASSERT_TRUE(frame_is_separable(f, w, h));
        const const_image_view coefficient_views[] = {{natural.data(), w, h, 1, w}, {transposed.data(), w, h, h, 1}};
        for (const const_image_view& c : coefficient_views) {
            const std::vector<float> expected = per_pixel_scan<kTaps>(f, c, ow, oh, fill);
            const std::ptrdiff_t column_steps[] = {oh, oh + 2};
            for (const Build& build : every_build()) {
                for (std::ptrdiff_t step : column_steps) {
                    for (std::ptrdiff_t skew : {0, 4, 3}) {
                        std::vector<float> memory(static_cast<size_t>(step) * ow + 32, 9.0f);
                        // Line-aligned start of the memory, then the skew.
                        const std::ptrdiff_t lead = static_cast<std::ptrdiff_t>(
                            (16 - reinterpret_cast<std::uintptr_t>(memory.data()) / sizeof(float) % 16) % 16);
                        const image_view out{memory.data() + lead + skew, ow, oh, step, 1};
                        run_build(build, [&] { separable_scan<kTaps>(f, c, out, 1.5f, fill); });
                        EXPECT_EQ(pixels_differing(out, expected), 0u)
                            << build.name << ", " << w << " x " << h << ", coefficient x step "
                            << c.x_step << ", column step " << step << ", skew " << skew;
                        for (int32_t i = 0; i < ow; ++i) {
                            for (int32_t j = 0; j < oh; ++j) out.at(i, j) = 9.0f;
                        }
                        for (float v : memory) ASSERT_EQ(v, 9.0f) << "written outside the output view";
                    }
                }
            }
        }
    }
}

// Outputs longer than a block along either axis are made block by block,
// each with its own tables: the same bits as the per-pixel path across the
// block seams, every build, natural and column-major outputs. A row and a
// column of 2 * kSeparableBlockSide + 37 pixels, one scaled up from a few
// input pixels (a sampling frame), one at scale 1 (the output frame of a
// tilt by 1, as on an image of one row).
TEST(SeparableScan, OutputsLongerThanABlockMatchThePerPixelScan)
{
    constexpr int kTaps = 4;
    const test_weights<kTaps> fill;
    const int32_t side = 2 * kSeparableBlockSide + 37;
    for (const bool along_x : {true, false}) {
        for (const bool scaled : {true, false}) {
            const int32_t w = along_x ? (scaled ? 9 : side) : 3;
            const int32_t h = along_x ? 3 : (scaled ? 9 : side);
            const int32_t ow = along_x ? side : 3;
            const int32_t oh = along_x ? 3 : side;
            std::vector<float> natural, transposed;
            random_image_both_ways(w, h, 5, natural, transposed);
            const projective_frame f = scaled
                ? make_projective_frame(w, h, ow, oh,
                    frame_points{false, false, {0.0f, static_cast<float>(w), 0.0f}, {0.0f, 0.0f, static_cast<float>(h)}})
                : make_projective_frame(w, h, ow, oh, tilt_frame(ow, oh));
            ASSERT_TRUE(frame_is_separable(f, w, h));
            const const_image_view c{natural.data(), w, h, 1, w};
            const std::vector<float> expected = per_pixel_scan<kTaps>(f, c, ow, oh, fill);
            expect_both_outputs_match_on_every_build<kTaps>(f, c, ow, oh, expected,
                std::to_string(ow) + " x " + std::to_string(oh) + (scaled ? " scaled" : " at scale 1"));
        }
    }
}

// Infinities and NaNs among the coefficients reach every pixel that reads
// them as the per-pixel path makes it, on every build: tilts by 2 and 0.5,
// which put rows and columns at whole positions, where a weight is zero
// (fill's first at t = 0) and 0 * inf is NaN. Natural and column-major
// outputs, the latter in line bands (192 rows); the bad value in a row that
// only some bands read, and in the first row.
TEST(SeparableScan, InfinitiesAndNaNsReachTheirPixelsOnEveryTarget)
{
    constexpr int kTaps = 4;
    const test_weights<kTaps> fill;
    const int32_t w = 300, h = 96;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Bad {
        int32_t x, y;
        float value;
    };
    const Bad bad_pairs[][2] = {{{0, 0, 0.0f}, {0, 0, 0.0f}}, {{40, 50, inf}, {41, 50, -inf}},
        {{120, 33, nan}, {7, 0, inf}}};
    for (int32_t oh : {h / 2, 2 * h}) {
        const projective_frame f = make_projective_frame(w, h, w, oh, tilt_frame(w, oh));
        ASSERT_TRUE(frame_is_separable(f, w, h));
        for (const auto& bad : bad_pairs) {
            std::vector<float> natural, transposed;
            random_image_both_ways(w, h, 11, natural, transposed);
            for (const Bad& b : bad) {
                if (b.value != 0.0f) natural[b.x + static_cast<size_t>(w) * b.y] = b.value;
            }
            const const_image_view c{natural.data(), w, h, 1, w};
            const std::vector<float> expected = per_pixel_scan<kTaps>(f, c, w, oh, fill);
            expect_both_outputs_match_on_every_build<kTaps>(f, c, w, oh, expected,
                std::to_string(oh) + " rows out, bad value " + std::to_string(bad[0].value));
        }
    }
}

// The column store, plain and streamed, is a copy: every element of the tile
// lands at its place down the columns and nothing else is written, for tiles
// with ragged edges (columns and rows not multiples of four), columns that
// start anywhere in a cache line, and column steps that are and are not
// multiples of a line.
TEST(SeparableScan, ColumnStoreCopiesEveryElementOnEveryTarget)
{
    constexpr int32_t kColumnsRows[][2] = {{1, 1}, {3, 5}, {4, 4}, {9, 17}, {128, 64}, {130, 63}};
    constexpr std::ptrdiff_t kSteps[] = {64, 80, 67};
    for (const Build& build : every_build()) {
        for (bool stream : {false, true}) {
            for (const auto& size : kColumnsRows) {
                const int32_t columns = size[0];
                const int32_t rows = size[1];
                const std::ptrdiff_t tile_stride = columns + 3;
                std::vector<float> tile(static_cast<size_t>(tile_stride) * rows);
                for (size_t k = 0; k < tile.size(); ++k) tile[k] = static_cast<float>(k) + 0.5f;
                for (std::ptrdiff_t step : kSteps) {
                    if (step < rows) continue;
                    for (std::ptrdiff_t skew : {0, 1, 5, 15}) {
                        std::vector<float> memory(static_cast<size_t>(step) * columns + 64, -1.0f);
                        float* column = memory.data() + 16 + skew;
                        run_build(build, [&] {
                            separable_store_columns(tile.data(), tile_stride, columns, rows, column, step, stream);
                            separable_fence_streams();
                        });
                        std::vector<float> want(memory.size(), -1.0f);
                        for (int32_t c = 0; c < columns; ++c) {
                            for (int32_t t = 0; t < rows; ++t) {
                                want[static_cast<size_t>(16 + skew + c * step + t)] = tile[t * tile_stride + c];
                            }
                        }
                        ASSERT_EQ(want, memory) << build.name << (stream ? " streamed" : " plain") << ", "
                                                << columns << " x " << rows << ", step " << step << ", skew " << skew;
                    }
                }
            }
        }
    }
}

}  // namespace
