// Whole results for several thread counts, against one thread, bit for
// bit: the tiles' bounds depend on the page's size alone. The sizes give
// several tiles of columns with an uneven last one, so the tile borders
// fall inside the turned, tilted and warped images.

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/call_work.h"
#include "common/column_bands.h"
#include "common/image_view.h"
#include "projective/projective_resample.h"
#include "spinwarp/rotate_bilinear.h"
#include "tiltwarp/tilt_resample.h"

#include "tests/common/float_pixels.h"

namespace {

// One thread is not listed because each test computes its reference separately, with the default
// call_work.
constexpr int32_t kCounts[] = {2, 3, 8, 64};

// Changes the thread count alone; the other fields keep their defaults, so a difference in the
// result can only come from the threading.
call_work threads(int32_t n)
{
    call_work work;
    work.threads = n;
    return work;
}

// The fixed seed gives the same pixels on every run. Noise has no smooth stretches in which a
// shifted or swapped pixel could pass unnoticed.
std::vector<float> random_image(int32_t width, int32_t height)
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> value(0.0f, 255.0f);
    // The cast comes before the product, so the multiplication is done in std::size_t and not in
    // int32_t.
    std::vector<float> image(static_cast<std::size_t>(width) * height);
    for (float& v : image) v = value(generator);
    return image;
}

// The host's column-major page: x along the columns, each column contiguous.
const_image_view host_view(const std::vector<float>& data, int32_t width, int32_t height)
{
    // The step along x is the height and the step along y is 1. With height 450, pixel (2, 5) is
    // element 2 * 450 + 5 = 905.
    return const_image_view{data.data(), width, height, height, 1};
}

// Overload resolution picks this writable view for the output vectors, while the const images get
// the read-only one.
image_view host_view(std::vector<float>& data, int32_t width, int32_t height)
{
    return image_view{data.data(), width, height, height, 1};
}

// A sink that gathers bands arriving from any thread into one page.
struct shared_capture {
    int32_t rows;
    // Starts filled with -1, so a column that no band delivers stands out when the page is
    // compared with the reference.
    std::vector<float> page;
    // The band memory lent to the sink. Each column has three floats more than the page has rows,
    // so code that takes the row count for the column step would go wrong visibly.
    std::vector<float> buffer;
    // Atomic because store may run on several threads at once. The copies into page take no lock
    // and rely on bands covering different columns.
    std::atomic<int32_t> bands{0};
    // Holds a pointer to this object and one into buffer, so the capture must stay where it was
    // built; the atomic member already rules out copying and moving.
    column_band_sink sink{};

    shared_capture(int32_t width, int32_t height, int32_t band_columns)
        : rows(height)
        , page(static_cast<std::size_t>(width) * height, -1.0f)
        , buffer(static_cast<std::size_t>(height + 3) * band_columns)
    {
        sink = {buffer.data(), height + 3, band_columns, this, store};
    }

    // Recovers the capture from the context pointer, then copies column by column, because step
    // may exceed the row count. On a page of 500 rows, column 2 of a band with first = 14 lands at
    // element 16 * 500 = 8000.
    static void store(void* context, int32_t first, int32_t columns, const float* band, std::ptrdiff_t step)
    {
        shared_capture& self = *static_cast<shared_capture*>(context);
        for (int32_t c = 0; c < columns; ++c) {
            std::memcpy(&self.page[static_cast<std::size_t>(first + c) * self.rows], band + c * step,
                static_cast<std::size_t>(self.rows) * sizeof(float));
        }
        self.bands.fetch_add(1);
    }
};

// The name serves only the failure messages; the frame goes into the request unchanged.
struct frame_case {
    const char* name;
    frame_points frame;
};

// A general affine frame (turned and sheared), a separable one (scaled),
// and a projective one.
constexpr frame_case kFrames[] = {
    {"affine", {false, false, {20.0f, 640.0f, -60.0f, 0.0f}, {-30.0f, 90.0f, 500.0f, 0.0f}}},
    {"separable", {false, false, {-5.0f, 610.0f, -5.0f, 0.0f}, {3.0f, 3.0f, 420.0f, 0.0f}}},
    {"projective", {true, true, {10.0f, 560.0f, 40.0f, 690.0f}, {0.0f, 30.0f, 470.0f, 500.0f}}},
};

}  // namespace

// Three frames, five orders and two boundary modes make 30 references, each checked against four
// thread counts and one banded run.
TEST(ThreadCounts, ProjectiveResampleEveryOrderFrameAndMode)
{
    const int32_t width = 600, height = 450, out_width = 700, out_height = 500;
    const std::vector<float> image = random_image(width, height);
    for (const frame_case& f : kFrames) {
        for (int32_t order : {0, 1, -3, 3, 7}) {
            for (boundary_mode mode : {boundary_mode::kFill, boundary_mode::kReplicate}) {
                // Built anew for each combination. The thread count set further down would
                // otherwise carry over into the next reference run.
                resample_request request{};
                request.frame = f.frame;
                request.order = order;
                request.keys_a = -0.5f;
                // Differs from the zeros in a new output vector, so a background pixel that was
                // never written shows up.
                request.background = 17.0f;
                request.boundary = mode;
                std::vector<float> one(static_cast<std::size_t>(out_width) * out_height);
                projective_resample_view(host_view(image, width, height), host_view(one, out_width, out_height), request);
                for (int32_t n : kCounts) {
                    request.work = threads(n);
                    // A new zeroed vector for each count keeps the pixels of an earlier run from
                    // hiding ones this run missed.
                    std::vector<float> many(one.size());
                    projective_resample_view(host_view(image, width, height), host_view(many, out_width, out_height), request);
                    EXPECT_TRUE(same_bits(one, many)) << f.name << ", order " << order << ", mode "
                                                      << static_cast<int>(mode) << ", " << n << " threads";
                }
                request.work = threads(3);
                shared_capture capture(out_width, out_height, 7);
                projective_resample_bands(host_view(image, width, height), out_width, out_height, request, capture.sink);
                EXPECT_TRUE(same_bits(one, capture.page)) << f.name << ", order " << order << ", bands on 3 threads";
                // The width over 7, rounded up: (700 + 6) / 7 = 100. The page comparison cannot
                // notice a band delivered twice, but this count can.
                EXPECT_EQ(capture.bands.load(), (out_width + 6) / 7);
            }
        }
    }
}

// A natural (row-major) output takes the same tiles of columns.
TEST(ThreadCounts, NaturalLayoutsToo)
{
    const int32_t width = 520, height = 610;
    const std::vector<float> image = random_image(width, height);
    resample_request request{};
    request.frame = kFrames[0].frame;
    // An order the test above does not cover.
    request.order = 5;
    std::vector<float> one(static_cast<std::size_t>(width) * height);
    std::vector<float> many(one.size());
    projective_resample_view(natural_view(image.data(), width, height), natural_view(one.data(), width, height), request);
    // Only the work changes between the two calls; the rest of the request is shared.
    request.work = threads(8);
    projective_resample_view(natural_view(image.data(), width, height), natural_view(many.data(), width, height), request);
    EXPECT_TRUE(same_bits(one, many));
}

TEST(ThreadCounts, TiltSqueezeAndStretch)
{
    const int32_t width = 650, height = 700;
    const std::vector<float> image = random_image(width, height);
    // The 700 rows become 1400, 350 and 2333, since the row count is the truncated product with
    // the reciprocal of the tilt.
    for (float tilt : {0.5f, 2.0f, 0.3f}) {
        int32_t ow = 0, oh = 0;
        tilt_output_size(width, height, tilt, &ow, &oh);
        std::vector<float> one(static_cast<std::size_t>(ow) * oh);
        tilt_resample_view(host_view(image, width, height), tilt, host_view(one, ow, oh));
        for (int32_t n : kCounts) {
            std::vector<float> many(one.size());
            // The reference call leaves mode and work to their defaults; here kFill has to be
            // written out to reach the work argument behind it.
            tilt_resample_view(host_view(image, width, height), tilt, host_view(many, ow, oh), boundary_mode::kFill, threads(n));
            EXPECT_TRUE(same_bits(one, many)) << "tilt " << tilt << ", " << n << " threads";
        }
        // The 650 columns do not divide by 16: 40 full bands leave a last one of 10 columns.
        shared_capture capture(ow, oh, 16);
        tilt_resample_bands(host_view(image, width, height), tilt, capture.sink, boundary_mode::kFill, threads(4));
        EXPECT_TRUE(same_bits(one, capture.page)) << "tilt " << tilt << ", bands on 4 threads";
    }
}

// An image whose prefilter row results outgrow the caches: its passes on
// threads stream them out and fault their pages first.
TEST(ThreadCounts, TiltOfAnImageWhoseRowResultsAreStreamed)
{
    // 2.2 million floats, or 8.8 MB. With a smaller image the test could still pass without taking
    // the streamed path.
    const int32_t width = 1100, height = 2000;
    const std::vector<float> image = random_image(width, height);
    int32_t ow = 0, oh = 0;
    tilt_output_size(width, height, 0.5f, &ow, &oh);
    std::vector<float> one(static_cast<std::size_t>(ow) * oh);
    tilt_resample_view(host_view(image, width, height), 0.5f, host_view(one, ow, oh));
    for (int32_t n : {3, 8}) {
        std::vector<float> many(one.size());
        tilt_resample_view(host_view(image, width, height), 0.5f, host_view(many, ow, oh), boundary_mode::kFill, threads(n));
        EXPECT_TRUE(same_bits(one, many)) << n << " threads";
    }
}

TEST(ThreadCounts, RotationLooseAndCropAtSeveralAngles)
{
    const int32_t width = 640, height = 480;
    const std::vector<float> image = random_image(width, height);
    const float background = 128.0f;
    for (float angle : {30.0f, 90.0f, -71.5f, 180.0f}) {
        for (bool crop : {false, true}) {
            // Works as a flag: null asks for the loose canvas and a non-null address for the
            // cropped one. The background's address is merely a convenient non-null pointer.
            const void* keep_size = crop ? &background : nullptr;
            int32_t ow = 0, oh = 0;
            // Must get the same angle and keep_size as the rotations below, because ow and oh size
            // both their output views and the capture.
            rotation_canvas(width, height, &angle, keep_size, &ow, &oh);
            std::vector<float> one(static_cast<std::size_t>(ow) * oh);
            rotate_bilinear_view(host_view(image, width, height), host_view(one, ow, oh), &angle, &background, keep_size);
            for (int32_t n : kCounts) {
                std::vector<float> many(one.size());
                rotate_bilinear_view(host_view(image, width, height), host_view(many, ow, oh), &angle, &background,
                    keep_size, threads(n));
                EXPECT_TRUE(same_bits(one, many)) << "angle " << angle << (crop ? " crop, " : ", ") << n << " threads";
            }
            shared_capture capture(ow, oh, 5);
            rotate_bilinear_bands(host_view(image, width, height), capture.sink, &angle, &background, keep_size,
                threads(3));
            EXPECT_TRUE(same_bits(one, capture.page)) << "angle " << angle << ", bands on 3 threads";
        }
    }
}

// A failure in a tile ends the call as itself: a sink whose store throws
// from a worker's band.
TEST(ThreadCounts, FailureInAWorkersBandReachesTheCaller)
{
    const int32_t width = 600, height = 500;
    const std::vector<float> image = random_image(width, height);
    const float angle = 30.0f, background = 0.0f;
    std::vector<float> buffer(static_cast<std::size_t>(height) * 8);
    // The context is null because the lambda captures nothing, which also lets it convert to the
    // plain function pointer the sink holds.
    column_band_sink sink{buffer.data(), height, 8, nullptr,
        [](void*, int32_t first, int32_t, const float*, std::ptrdiff_t) {
            // Column 320 starts the 41st of 75 bands, so the failure comes in the middle of the
            // page and not at its first band.
            if (first == 40 * 8) throw std::bad_alloc();
        }};
    // An exception that escapes a std::thread's function ends the process, so the error has to be
    // carried back to the calling thread with its type kept. The second &background is the
    // keep_size flag and selects the crop.
    EXPECT_THROW(rotate_bilinear_bands(const_image_view{image.data(), width, height, height, 1}, sink, &angle,
                     &background, &background, threads(4)),
        std::bad_alloc);
}
