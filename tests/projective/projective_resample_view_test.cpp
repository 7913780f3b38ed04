#include "projective/projective_resample.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/image_view.h"
#include "projective/projective_resample_plain.h"

#include "tests/common/column_band_capture.h"
#include "tests/common/vector_target_walk.h"

namespace {

// Memory orders a view may have: natural (x fastest), the host's
// column-major one, and both with padding between lines.
enum Layout {
    kNatural,
    kTransposed,
    kPaddedNatural,
    kPaddedTransposed
};
constexpr Layout kLayouts[] = {kNatural, kTransposed, kPaddedNatural, kPaddedTransposed};
constexpr const char* kLayoutNames[] = {"natural", "transposed", "padded natural", "padded transposed"};

constexpr float kGuard = -777.0f;

// A buffer laid out as `layout`, with guard values in the padding and around.
struct ViewBuffer {
    std::vector<float> memory;
    image_view view;
};

ViewBuffer make_view_buffer(int32_t width, int32_t height, Layout layout)
{
    ViewBuffer b;
    std::ptrdiff_t x_step = 1, y_step = width;
    std::size_t size = static_cast<std::size_t>(width) * height;
    switch (layout) {
    case kNatural: break;
    case kTransposed:
        x_step = height;
        y_step = 1;
        break;
    case kPaddedNatural:
        y_step = width + 3;
        size = static_cast<std::size_t>(width + 3) * height;
        break;
    case kPaddedTransposed:
        x_step = height + 2;
        y_step = 1;
        size = static_cast<std::size_t>(height + 2) * width;
        break;
    }
    b.memory.assign(size + 8, kGuard);
    b.view = {b.memory.data() + 4, width, height, x_step, y_step};
    return b;
}

ViewBuffer view_of(const PixelBuffer& pixels, int32_t width, int32_t height, Layout layout)
{
    ViewBuffer b = make_view_buffer(width, height, layout);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) b.view.at(x, y) = pixels[x + static_cast<size_t>(width) * y];
    }
    return b;
}

// The view's pixels in natural order; and whether every element outside the
// view still holds the guard (overwrites the view's own pixels to find out).
PixelBuffer natural_pixels(const ViewBuffer& b)
{
    PixelBuffer pixels;
    for (int32_t y = 0; y < b.view.height; ++y) {
        for (int32_t x = 0; x < b.view.width; ++x) pixels.push_back(b.view.at(x, y));
    }
    return pixels;
}

bool guards_intact(ViewBuffer& b)
{
    for (int32_t y = 0; y < b.view.height; ++y) {
        for (int32_t x = 0; x < b.view.width; ++x) b.view.at(x, y) = kGuard;
    }
    for (float v : b.memory) {
        if (std::memcmp(&v, &kGuard, sizeof v) != 0) return false;
    }
    return true;
}

PixelBuffer test_image(int32_t width, int32_t height)
{
    PixelBuffer image(static_cast<size_t>(width) * height);
    for (size_t k = 0; k < image.size(); ++k) {
        image[k] = static_cast<float>((k * 2654435761u) % 251u) * 0.125f - 9.0f;
    }
    return image;
}

struct Frame {
    const char* name;
    bool in_output;
    int32_t out_width, out_height;
    float p1x, p1y, p2x, p2y, p3x, p3y;
    bool has_p4;
    float p4x, p4y;
};

// Input 29 x 19. Axis-aligned frames take the separable scan, the others the
// per-pixel one; outputs wider than 128 columns and taller than 64 rows
// cross the column-major store's strips and tiles with remainders.
constexpr Frame kFrames[] = {
    {"tilt squeeze", true, 29, 9, 0, 0, 29, 0, 0, 9, false, 0, 0},
    {"tilt stretch", true, 29, 77, 0, 0, 29, 0, 0, 77, false, 0, 0},
    {"wide shifted output frame", true, 150, 70, -3.5f, 2.25f, 147.0f, 2.25f, -3.5f, 66.0f, false, 0, 0},
    {"sampling, partly outside", false, 75, 13, -2.0f, -1.5f, 31.0f, -1.5f, -2.0f, 21.0f, false, 0, 0},
    {"sampling, mirrored", false, 30, 67, 27.0f, 18.0f, 1.0f, 18.0f, 27.0f, 0.5f, false, 0, 0},
    {"turned", false, 31, 23, 3.0f, -2.0f, 27.0f, 5.0f, -4.0f, 16.0f, false, 0, 0},
    {"turned output frame", true, 37, 26, 2.0f, 1.0f, 30.0f, 7.0f, -3.0f, 20.0f, false, 0, 0},
    {"projective", false, 33, 21, 1.0f, 0.5f, 26.0f, 2.0f, 0.0f, 18.0f, true, 30.0f, 21.0f},
    {"projective output frame", true, 35, 24, 0.5f, 1.0f, 31.0f, 0.0f, 2.0f, 22.0f, true, 27.0f, 25.0f},
    // The vector scan: several tiles each way with remainders of lanes, lines
    // and tiles; positions beyond int32_t floors; a degenerate output frame
    // (det 0, non-finite positions).
    {"turned, across tiles", false, 150, 70, -6.0f, 4.0f, 33.0f, -5.0f, 2.0f, 28.0f, false, 0, 0},
    {"projective output frame, across tiles", true, 131, 75, 5.0f, -8.0f, 120.0f, 12.0f, -10.0f, 60.0f,
        true, 140.0f, 90.0f},
    {"turned, huge positions", false, 21, 11, 3.0e9f, -1.0f, -3.0e9f, 5.0f, 4.0e9f, 19.0f, false, 0, 0},
    {"degenerate output frame", true, 19, 10, 0.0f, 0.0f, 10.0f, 10.0f, 20.0f, 20.0f, false, 0, 0},
    // Subnormal sides: quotients beyond the float range, which must round to
    // infinity on every target.
    {"projective, subnormal sides", false, 9, 4, 0.0f, 0x1.814p+3f, 0x1.c1fa1p-126f, 0x1.03fdf6p-119f,
        -0x1.838p+2f, 0x1.08a04p-130f, true, 0.0f, 0.0f},
};

// Every order, frame mode, fourth point or none, scan, memory order of input
// and output, and vector target of the fast paths: the view entry points
// give the PixelBuffer one's bits, and write nothing outside the output view.
TEST(ProjectiveResampleView, SameBitsAsTheBufferEntryPointForEveryLayout)
{
    const int32_t w = 29, h = 19;
    const PixelBuffer image = test_image(w, h);
    const float bg = 2.5f;
    const float keys_a = -0.75f;
    const int marker = 1;
    const std::vector<int64_t>& targets = runnable_vector_targets();
    for (int32_t order : {0, 1, -3, 3, 5, 7, 9, 11}) {
        for (const Frame& f : kFrames) {
            const void* mode = f.in_output ? &marker : nullptr;
            const float* p4x = f.has_p4 ? &f.p4x : nullptr;
            const float* p4y = f.has_p4 ? &f.p4y : nullptr;
            PixelBuffer expected(static_cast<size_t>(f.out_width) * f.out_height, 0.0f);
            projective_resample(image, expected, w, h, &f.out_width, &f.out_height, &bg, &order,
                &keys_a, mode, f.p1x, f.p1y, f.p2x, f.p2y, f.p3x, f.p3y, p4x, p4y);
            for (Layout in_layout : kLayouts) {
                const ViewBuffer input = view_of(image, w, h, in_layout);
                for (Layout out_layout : kLayouts) {
                    // The plain scan once, the fast ones on every target.
                    std::vector<int64_t> runs = {-1};
                    for (int64_t target : targets) runs.push_back(target);
                    for (int64_t run : runs) {
                        const bool plain = run < 0;
                        ViewBuffer output = make_view_buffer(f.out_width, f.out_height, out_layout);
                        {
                            const forced_vector_target forced(plain ? 0 : run);
                            if (plain) {
                                projective_resample_plain_view(input.view, output.view,
                                    request_from_arguments(&bg, &order, &keys_a, mode,
                                        f.p1x, f.p1y, f.p2x, f.p2y, f.p3x, f.p3y, p4x, p4y));
                            } else {
                                projective_resample_view(input.view, output.view, &bg, &order, &keys_a, mode,
                                    f.p1x, f.p1y, f.p2x, f.p2y, f.p3x, f.p3y, p4x, p4y);
                            }
                        }
                        const PixelBuffer got = natural_pixels(output);
                        ASSERT_EQ(0, std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)))
                            << "order " << order << ", " << f.name << ", input " << kLayoutNames[in_layout]
                            << ", output " << kLayoutNames[out_layout]
                            << (plain ? ", plain" : ", target ") << (plain ? 0 : run);
                        ASSERT_TRUE(guards_intact(output)) << "order " << order << ", " << f.name
                                                           << ", output " << kLayoutNames[out_layout];
                    }
                }
            }
        }
    }
}

TEST(ProjectiveResampleView, EmptyOutputsWriteNothingAndBadSizesAreRefused)
{
    const PixelBuffer image = test_image(4, 3);
    const const_image_view input = natural_view(image.data(), 4, 3);
    const float bg = 0.0f;
    const int32_t order = 3;
    float cell = kGuard;
    const int32_t sizes[][2] = {{0, 5}, {5, 0}};
    for (const auto& size : sizes) {
        const image_view output{&cell, size[0], size[1], 1, size[0]};
        projective_resample_view(input, output, &bg, &order, nullptr, nullptr,
            0, 0, 4, 0, 0, 3, nullptr, nullptr);
        EXPECT_EQ(cell, kGuard);
    }
    const image_view one{&cell, 1, 1, 1, 1};
    const const_image_view negative{image.data(), -4, 3, 1, 4};
    EXPECT_THROW(projective_resample_view(negative, one, &bg, &order, nullptr, nullptr,
                     0, 0, 4, 0, 0, 3, nullptr, nullptr),
        std::length_error);
    const const_image_view huge{image.data(), 65536, 65536, 1, 65536};
    EXPECT_THROW(projective_resample_view(huge, one, &bg, &order, nullptr, nullptr,
                     0, 0, 4, 0, 0, 3, nullptr, nullptr),
        std::length_error);
    EXPECT_EQ(cell, kGuard);
}

// The result made band by band through a sink holds the bits of the one
// written whole into the host's layout, for every order, frame, scan and
// vector target, for bands of one column, of a few, and of more than the
// result has; each band arrives once, in order, and only its columns' rows
// of the buffer are written.
TEST(ProjectiveResampleView, BandsThroughASinkGiveTheWholeResultsBits)
{
    const int32_t w = 29, h = 19;
    const PixelBuffer image = test_image(w, h);
    const ViewBuffer input = view_of(image, w, h, kTransposed);
    const float bg = 2.5f;
    const float keys_a = -0.75f;
    const int marker = 1;
    for_each_vector_target([&](int64_t, const char* target) {
        for (int32_t order : {0, 1, -3, 3, 5, 11}) {
            for (const Frame& f : kFrames) {
                const void* mode = f.in_output ? &marker : nullptr;
                const float* p4x = f.has_p4 ? &f.p4x : nullptr;
                const float* p4y = f.has_p4 ? &f.p4y : nullptr;
                ViewBuffer whole = make_view_buffer(f.out_width, f.out_height, kTransposed);
                projective_resample_view(input.view, whole.view, &bg, &order, &keys_a, mode,
                    f.p1x, f.p1y, f.p2x, f.p2y, f.p3x, f.p3y, p4x, p4y);
                const std::vector<float> expected(whole.memory.begin() + 4,
                    whole.memory.begin() + 4 + static_cast<std::ptrdiff_t>(f.out_width) * f.out_height);
                for (int32_t band_columns : {1, 4, 13, 200}) {
                    column_band_capture capture(f.out_width, f.out_height, band_columns);
                    projective_resample_bands(input.view, f.out_width, f.out_height,
                        request_from_arguments(&bg, &order, &keys_a, mode, f.p1x, f.p1y, f.p2x, f.p2y,
                            f.p3x, f.p3y, p4x, p4y),
                        capture.sink);
                    const std::string where = std::string(target) + ", order " + std::to_string(order)
                        + ", " + f.name + ", bands of " + std::to_string(band_columns);
                    ASSERT_TRUE(same_page_bits(capture.page, expected)) << where;
                    EXPECT_EQ(capture.bands, (f.out_width + band_columns - 1) / band_columns) << where;
                    EXPECT_TRUE(capture.in_order) << where;
                    EXPECT_TRUE(capture.padding_intact()) << where;
                }
            }
        }
    });
}

}  // namespace
