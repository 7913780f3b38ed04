#include "projective/projective_resample_plain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/image_view.h"
#include "common/pixel_buffer.h"
#include "projective/boundary_prefilter.h"
#include "projective/projective_resample.h"
#include "tests/common/vector_target_walk.h"

namespace {

constexpr int32_t kAllOrders[] = {0, 1, -3, 3, 5, 7, 9, 11};
constexpr boundary_mode kExtendingModes[] = {boundary_mode::kReplicate, boundary_mode::kSymmetric,
    boundary_mode::kMirror, boundary_mode::kCircular};
constexpr const char* kModeNames[] = {"fill", "replicate", "symmetric", "mirror", "circular"};

std::string where(boundary_mode mode, int32_t order, bool in_output)
{
    return std::string(kModeNames[static_cast<int>(mode)]) + " order " + std::to_string(order)
        + (in_output ? " output frame" : " sampling frame");
}

resample_request request_of(int32_t order, bool in_output, const float (&x)[4], const float (&y)[4],
    bool has_fourth)
{
    resample_request r{};
    r.order = order;
    r.keys_a = order == -3 ? -0.5f : 0.0f;
    r.background = -999.0f;
    r.frame.in_output = in_output;
    r.frame.has_fourth = has_fourth;
    for (int k = 0; k < 4; ++k) {
        r.frame.x[k] = x[k];
        r.frame.y[k] = y[k];
    }
    return r;
}

PixelBuffer run(const PixelBuffer& input, int32_t width, int32_t height, int32_t out_width,
    int32_t out_height, const resample_request& r, boundary_mode mode)
{
    PixelBuffer output(static_cast<size_t>(out_width) * out_height, -12345.0f);
    projective_resample_plain_bounded(natural_view(input.data(), width, height),
        natural_view(output.data(), out_width, out_height), r, mode);
    return output;
}

}  // namespace

// A flat image stays flat under every mode but fill, everywhere in the
// result: frames that turn, shrink and tilt the image and reach far past its
// edges, in both frame modes.
TEST(ProjectiveResamplePlainBounded, ConstantImageStaysConstantEverywhere)
{
    const int32_t width = 13, height = 9;
    const float value = 200.25f;
    const PixelBuffer input(static_cast<size_t>(width) * height, value);
    const struct {
        float x[4];
        float y[4];
        bool has_fourth;
    } frames[] = {
        {{-20, 40, -5, 0}, {-10, 0, 30, 0}, false},       // turned, past every edge
        {{-300, 500, -300, 0}, {-2, -2, 900, 0}, false},  // many periods out
        {{-8, 20, -3, 25}, {-6, -2, 15, 19}, true},       // projective
    };
    const float bound = 8 * std::ldexp(1.0f, -16);  // 8 ulps of 200
    for (const boundary_mode mode : kExtendingModes) {
        for (const int32_t order : kAllOrders) {
            for (const bool in_output : {false, true}) {
                for (const auto& fr : frames) {
                    if (in_output && fr.has_fourth) continue;
                    const PixelBuffer out = run(input, width, height, 17, 11,
                        request_of(order, in_output, fr.x, fr.y, fr.has_fourth), mode);
                    for (const float v : out) {
                        ASSERT_LE(std::fabs(v - value), bound) << where(mode, order, in_output);
                    }
                }
            }
        }
    }
}

// At the identity frame every mode reproduces the image, its edges as well
// as its middle: the edges are no farther from the samples than the middle
// is (order 3 within a few single-precision steps; the higher orders as
// their six-digit poles allow, 1e-6 of the range).
TEST(ProjectiveResamplePlainBounded, IdentityFrameReproducesTheImageToItsEdges)
{
    const int32_t width = 12, height = 8;
    PixelBuffer input(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            input[x + width * y] = 127.5f + 127.5f * std::sin(0.9f * x + 0.4f * y);
    const float ex[4] = {0, static_cast<float>(width), 0, 0};
    const float ey[4] = {0, 0, static_cast<float>(height), 0};
    for (const boundary_mode mode : kExtendingModes) {
        for (const int32_t order : kAllOrders) {
            const float bound = order >= 5 ? 255e-6f : 4 * std::ldexp(255.0f, -24);
            const PixelBuffer out = run(input, width, height, width, height,
                request_of(order, false, ex, ey, false), mode);
            for (size_t i = 0; i < out.size(); ++i) {
                ASSERT_NEAR(out[i], input[i], bound) << where(mode, order, false) << " at " << i;
            }
        }
    }
}

// The samples past an edge are those the mode draws: a shifted identity
// frame reads them exactly at orders 0 and 1.
TEST(ProjectiveResamplePlainBounded, ShiftedFramesReadTheContinuedSamples)
{
    const int32_t width = 4, height = 1;
    const PixelBuffer input = {10, 20, 30, 40};
    const struct {
        boundary_mode mode;
        float expected[12];  // from pixel -4 to 7
    } cases[] = {
        {boundary_mode::kReplicate, {10, 10, 10, 10, 10, 20, 30, 40, 40, 40, 40, 40}},
        {boundary_mode::kSymmetric, {40, 30, 20, 10, 10, 20, 30, 40, 40, 30, 20, 10}},
        {boundary_mode::kMirror, {30, 40, 30, 20, 10, 20, 30, 40, 30, 20, 10, 20}},
        {boundary_mode::kCircular, {10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40}},
    };
    const float x[4] = {-4, 8, -4, 0};
    const float y[4] = {0, 0, 1, 0};
    for (const auto& c : cases) {
        for (const int32_t order : {0, 1}) {
            const PixelBuffer out = run(input, width, height, 12, 1, request_of(order, false, x, y, false), c.mode);
            for (int32_t i = 0; i < 12; ++i) {
                EXPECT_EQ(out[i], c.expected[i]) << where(c.mode, order, false) << " pixel " << i - 4;
            }
        }
    }
}

// fill is the plain scan itself, and an empty image has nothing to continue.
TEST(ProjectiveResamplePlainBounded, FillAndEmptyImagesAreThePlainScan)
{
    const int32_t width = 6, height = 5;
    PixelBuffer input(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>((i * 37) % 101);
    const float x[4] = {-3, 9, -1, 0};
    const float y[4] = {-2, 1, 7, 0};
    for (const int32_t order : kAllOrders) {
        const resample_request r = request_of(order, false, x, y, false);
        PixelBuffer expected(80, -12345.0f);
        projective_resample_plain_view(natural_view(input.data(), width, height),
            natural_view(expected.data(), 10, 8), r);
        const PixelBuffer out = run(input, width, height, 10, 8, r, boundary_mode::kFill);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i]) << "order " << order;
        for (const boundary_mode mode : kExtendingModes) {
            const PixelBuffer empty = run(input, 0, height, 10, 8, r, mode);
            for (const float v : empty) ASSERT_EQ(v, -999.0f) << where(mode, order, false);
        }
    }
}

namespace {

// Samples of a gentle ramp with a ripple, so every tap weighs differently.
PixelBuffer ramp_with_ripple(int32_t width, int32_t height)
{
    PixelBuffer image(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image[x + width * y] = 3.0f * x + 5.0f * y + 40.0f * std::sin(1.3f * x - 0.7f * y);
    return image;
}

}  // namespace

// The engine under every mode gives the plain reference's bits: the
// separable scan (axis-aligned frames, on every vector target, every layout
// of input and output) and the per-pixel scan the other frames take, every
// order, both frame modes, frames on the image, past its edges and many
// periods away.
TEST(ProjectiveResampleBounded, EngineMatchesThePlainReferenceBitForBit)
{
    const int32_t width = 11, height = 7;
    const PixelBuffer natural = ramp_with_ripple(width, height);
    PixelBuffer transposed(natural.size());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) transposed[y + height * x] = natural[x + width * y];
    const const_image_view inputs[] = {natural_view(natural.data(), width, height),
        {transposed.data(), width, height, height, 1}};
    const struct {
        bool in_output;
        int32_t ow, oh;
        float x[4], y[4];
        bool has_fourth;
    } frames[] = {
        {true, 11, 4, {0, 11, 0, 0}, {0, 0, 4, 0}, false},                             // the tilt's squeeze
        {true, 11, 19, {0, 11, 0, 0}, {0, 0, 19, 0}, false},                           // and stretch
        {false, 11, 7, {0, 11, 0, 0}, {0, 0, 7, 0}, false},                            // identity
        {false, 23, 15, {-6, 17, -6, 0}, {-4.5f, -4.5f, 11, 0}, false},                // past every edge
        {false, 16, 9, {15, -4, 15, 0}, {9, 9, -2, 0}, false},                         // mirrored
        {false, 9, 8, {-400.3f, 950.6f, -400.3f, 0}, {-1e6f, -1e6f, 3e6f, 0}, false},  // far off
        {true, 14, 12, {-2.5f, 13.25f, -2.5f, 0}, {1.5f, 1.5f, 10.75f, 0}, false},
        {false, 13, 10, {-3, 12, 2, 0}, {-4, 2, 11, 0}, false},           // turned: per-pixel
        {false, 13, 10, {-3, 14, -1, 16}, {-2, -3, 9, 12}, true},         // projective
        {true, 8, 3, {0, 0x1.3fcp-139f, 0, 0}, {0, 0, 23.5f, 0}, false},  // a subnormal side: x far off
    };
    const boundary_mode modes[] = {boundary_mode::kReplicate, boundary_mode::kSymmetric, boundary_mode::kMirror,
        boundary_mode::kCircular};
    for (const boundary_mode mode : modes) {
        for (const int32_t order : kAllOrders) {
            for (const auto& fr : frames) {
                resample_request r = request_of(order, fr.in_output, fr.x, fr.y, fr.has_fourth);
                const size_t count = static_cast<size_t>(fr.ow) * fr.oh;
                PixelBuffer expected(count, -1.0f);
                projective_resample_plain_bounded(inputs[0], natural_view(expected.data(), fr.ow, fr.oh), r, mode);
                r.boundary = mode;
                for_each_vector_target([&](int64_t, const char* target) {
                    for (const const_image_view& input : inputs) {
                        PixelBuffer got(count, -2.0f);
                        const image_view outputs[] = {natural_view(got.data(), fr.ow, fr.oh),
                            {got.data(), fr.ow, fr.oh, fr.oh, 1}};
                        for (const image_view& out : outputs) {
                            std::fill(got.begin(), got.end(), -2.0f);
                            projective_resample_view(input, out, r);
                            size_t wrong = 0;
                            for (int32_t j = 0; j < fr.oh; ++j)
                                for (int32_t i = 0; i < fr.ow; ++i) {
                                    const float want = expected[i + static_cast<size_t>(fr.ow) * j];
                                    wrong += std::memcmp(&out.at(i, j), &want, sizeof want) != 0;
                                }
                            ASSERT_EQ(wrong, 0u) << where(mode, order, fr.in_output) << " frame "
                                                 << (&fr - frames) << " " << target << " input x step " << input.x_step
                                                 << " output x step " << out.x_step;
                        }
                    }
                });
            }
        }
    }
}

// The vector scan folds the taps of turned and projective frames by the
// mode in its lanes: images smaller than the supports (a period shorter
// than the taps, a mirror of one sample), frames that wrap many periods
// within a vector, and lanes whose floors lie too far off for the folds
// beside lanes that fold, all give the plain reference's bits. A period of
// 49 is one whose floor of a whole multiple times its rounded inverse falls
// a period short; the long frame's supports start at every floor from -150
// to 150.
TEST(ProjectiveResampleBounded, FoldedTapsOfTurnedFramesMatchThePlainReference)
{
    const struct {
        int32_t width, height;
    } sizes[] = {{1, 1}, {2, 1}, {1, 3}, {2, 3}, {5, 4}, {49, 2}};
    const struct {
        int32_t ow, oh;
        float x[4], y[4];
        bool has_fourth;
    } frames[] = {
        {19, 13, {-3, 5, 1, 0}, {-2, 1, 6, 0}, false},                     // turned, past every edge
        {17, 9, {-40, 45, -30, 0}, {-35, -20, 50, 0}, false},              // many periods a vector
        {21, 5, {-2e9f, 2e9f, -2e9f, 0}, {3, 4, 1, 0}, false},             // beyond the folds and not
        {9, 7, {-6e9f, -5e9f, -6e9f, 0}, {1e9f, 1e9f, 1.5e9f, 0}, false},  // all beyond
        {15, 11, {-3, 7, -1, 30}, {-2, -3, 6, 25}, true},                  // projective
        {301, 2, {-150, 151, -150, 0}, {0.25f, 0.75f, 1.75f, 0}, false},   // every floor, slightly turned
    };
    for (const auto& size : sizes) {
        const PixelBuffer input = ramp_with_ripple(size.width, size.height);
        const const_image_view view = natural_view(input.data(), size.width, size.height);
        for (const boundary_mode mode : kExtendingModes) {
            for (const int32_t order : kAllOrders) {
                for (const auto& fr : frames) {
                    resample_request r = request_of(order, false, fr.x, fr.y, fr.has_fourth);
                    const size_t count = static_cast<size_t>(fr.ow) * fr.oh;
                    PixelBuffer expected(count, -1.0f);
                    projective_resample_plain_bounded(view, natural_view(expected.data(), fr.ow, fr.oh), r, mode);
                    r.boundary = mode;
                    for_each_vector_target([&](int64_t, const char* target) {
                        PixelBuffer got(count, -2.0f);
                        projective_resample_view(view, natural_view(got.data(), fr.ow, fr.oh), r);
                        ASSERT_EQ(std::memcmp(got.data(), expected.data(), count * sizeof(float)), 0)
                            << where(mode, order, false) << " frame " << (&fr - frames) << " image "
                            << size.width << " x " << size.height << " " << target;
                    });
                }
            }
        }
    }
}
