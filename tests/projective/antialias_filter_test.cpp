#include "projective/antialias_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/image_view.h"
#include "projective/projective_resample.h"
#include "projective/projective_resample_plain.h"

#include "tests/common/float_pixels.h"
#include "tests/common/vector_target_walk.h"

namespace {

// M_PI is POSIX, not C++: MinGW-w64's <cmath> leaves it out.
constexpr double kPi = 3.14159265358979323846;

// The taps' response, in double, at f cycles per input pixel.
double response(const std::vector<float>& taps, double f)
{
    const int32_t reach = static_cast<int32_t>(taps.size() / 2);
    double sum = 0.0;
    for (int32_t k = -reach; k <= reach; ++k) {
        sum += static_cast<double>(taps[static_cast<std::size_t>(k + reach)]) * std::cos(2.0 * kPi * f * k);
    }
    return sum;
}

std::vector<float> as_natural(const_image_view view)
{
    std::vector<float> pixels(static_cast<std::size_t>(view.width) * view.height);
    for (int32_t y = 0; y < view.height; ++y) {
        for (int32_t x = 0; x < view.width; ++x) pixels[static_cast<std::size_t>(y) * view.width + x] = view.at(x, y);
    }
    return pixels;
}

// The band the goals ask of the shrink s: kept to 0.4 times the new Nyquist
// frequency, gone from 1.6 times it to the input's Nyquist frequency. The
// filter alone keeps well inside the bounds, leaving room for the method.
TEST(AntialiasFilter, TapsKeepThePassbandAndStopTheRest)
{
    for (const double s : {1.01, 1.5, 2.0, 3.0, 4.0, 7.5, 13.3}) {
        const std::vector<float> taps = antialias_taps(s);
        const int32_t reach = static_cast<int32_t>(std::floor(kAntialiasReach * s));
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(2 * reach + 1)) << s;
        for (std::size_t k = 0; k < taps.size(); ++k) {
            EXPECT_EQ(taps[k], taps[taps.size() - 1 - k]) << s;
        }
        const double nyquist = 0.5 / s;
        EXPECT_NEAR(response(taps, 0.0), 1.0, 1e-6) << s;
        for (double f = 0.0; f <= 0.4 * nyquist; f += nyquist / 50.0) {
            EXPECT_GE(response(taps, f), 0.99) << "s " << s << " f " << f;
        }
        for (double f = 1.6 * nyquist; f <= 0.5; f += nyquist / 50.0) {
            EXPECT_LE(std::fabs(response(taps, f)), 0.005) << "s " << s << " f " << f;
        }
    }
    for (const double s : {1.0, 0.5, -2.0, std::nan(""), static_cast<double>(INFINITY)}) {
        EXPECT_THROW(antialias_taps(s), std::invalid_argument) << s;
    }
}

// Every vector build against the plain passes, bit for bit: widths with and
// without a partial vector, either axis alone and both, every mode, inputs
// and outputs in either memory order.
TEST(AntialiasFilter, EveryVectorTargetMatchesThePlainPasses)
{
    const std::vector<float> keep{1.0f};
    const std::vector<float> short_taps = antialias_taps(1.7);
    const std::vector<float> long_taps = antialias_taps(4.5);
    struct Axes {
        const std::vector<float>* x;
        const std::vector<float>* y;
    };
    const Axes axes[] = {{&short_taps, &keep}, {&keep, &long_taps}, {&long_taps, &short_taps}};
    const boundary_mode modes[] = {boundary_mode::kFill, boundary_mode::kReplicate, boundary_mode::kSymmetric,
        boundary_mode::kMirror, boundary_mode::kCircular};
    const int32_t sizes[][2] = {{1, 1}, {7, 3}, {37, 29}, {64, 5}, {48, 1}, {1, 9}};
    for (const auto& size : sizes) {
        const int32_t width = size[0];
        const int32_t height = size[1];
        // Room for columns one element apart more than their height: a
        // padded column-major input, read into a natural output (one row
        // there is contiguous along neither of the output's lines).
        const std::vector<float> pixels = noise(static_cast<std::size_t>(width) * (height + 1), 11u + width);
        for (const int layout : {0, 1, 2}) {
            const bool column_major = layout == 1;
            const const_image_view input = layout == 1 ? const_image_view{pixels.data(), width, height, height, 1}
                : layout == 2                          ? const_image_view{pixels.data(), width, height, height + 1, 1}
                                                       : natural_view(pixels.data(), width, height);
            for (const Axes& a : axes) {
                for (const boundary_mode mode : modes) {
                    // The plain passes on the natural layout are the yardstick
                    // for both layouts: the layout changes no bit.
                    std::vector<float> expected(static_cast<std::size_t>(width) * height);
                    const std::vector<float> natural_pixels = as_natural(input);
                    antialias_image_plain(natural_view(natural_pixels.data(), width, height), *a.x, *a.y, mode,
                        17.0f, natural_view(expected.data(), width, height));
                    for_each_vector_target([&](int64_t, const char* name) {
                        std::vector<float> got(expected.size(), -1.0f);
                        const image_view out = column_major ? image_view{got.data(), width, height, height, 1}
                                                            : natural_view(got.data(), width, height);
                        antialias_image(input, *a.x, *a.y, mode, 17.0f, out);
                        EXPECT_TRUE(same_bits(as_natural(out), expected)) << name << " " << width << "x" << height
                                                                          << " mode " << static_cast<int>(mode) << " taps " << a.x->size() << "," << a.y->size()
                                                                          << " layout " << layout;
                    });
                }
            }
        }
    }
}

// A flat image continued by a mode stays flat: what each output sums is
// the one value, under weights summing to 1 within rounding.
TEST(AntialiasFilter, FlatImageStaysFlatUnderEveryMode)
{
    const std::vector<float> pixels(40 * 30, 100.0f);
    const std::vector<float> taps = antialias_taps(3.0);
    for (const boundary_mode mode : {boundary_mode::kReplicate, boundary_mode::kSymmetric, boundary_mode::kMirror,
             boundary_mode::kCircular}) {
        std::vector<float> out(pixels.size());
        antialias_image(natural_view(pixels.data(), 40, 30), taps, taps, mode, 0.0f, natural_view(out.data(), 40, 30));
        for (const float v : out) ASSERT_NEAR(v, 100.0f, 1e-3f) << static_cast<int>(mode);
    }
}

resample_request sampling_request(float x1, float y1, float x2, float y2, float x3, float y3, int32_t order)
{
    resample_request request{};
    request.frame.x[0] = x1;
    request.frame.y[0] = y1;
    request.frame.x[1] = x2;
    request.frame.y[1] = y2;
    request.frame.x[2] = x3;
    request.frame.y[2] = y3;
    request.order = order;
    request.keys_a = -0.5f;
    request.background = 5.0f;
    return request;
}

// Through the engine: a frame that shrinks no axis gives the bits of no
// antialiasing; one that shrinks gives the plain scans' bits on every
// target, at every method, and differs from no antialiasing.
TEST(AntialiasFilter, EngineFramesAndMethods)
{
    const int32_t width = 45;
    const int32_t height = 38;
    const std::vector<float> pixels = noise(static_cast<std::size_t>(width) * height, 5u);
    const const_image_view input = natural_view(pixels.data(), width, height);
    const auto run = [&](resample_request request, bool antialias, bool plain, int32_t ow, int32_t oh) {
        request.antialias = antialias;
        std::vector<float> out(static_cast<std::size_t>(ow) * oh, -7.0f);
        if (plain) {
            projective_resample_plain_view(input, natural_view(out.data(), ow, oh), request);
        } else {
            projective_resample_view(input, natural_view(out.data(), ow, oh), request);
        }
        return out;
    };
    for (const int32_t order : {0, 1, -3, 3, 5, 11}) {
        for (const boundary_mode mode : {boundary_mode::kFill, boundary_mode::kSymmetric}) {
            // Sampling frames over the input: enlarged, kept, mirrored and kept.
            resample_request keeps[] = {sampling_request(0, 0, 45, 0, 0, 38, order),
                sampling_request(3, 2, 20, 2, 3, 30, order), sampling_request(45, 0, 0, 0, 45, 38, order)};
            for (resample_request& request : keeps) {
                request.boundary = mode;
                EXPECT_TRUE(same_bits(run(request, true, false, 45, 38), run(request, false, false, 45, 38))) << order;
            }
            // Shrunk 3 along x, 2.5 along y, and along y alone.
            resample_request shrinks[] = {sampling_request(0, 0, 45, 0, 0, 38, order),
                sampling_request(0, 0, 45, 0, 0, 38, order)};
            const int32_t shrink_sizes[][2] = {{15, 15}, {45, 15}};
            for (int k = 0; k < 2; ++k) {
                resample_request& request = shrinks[k];
                request.boundary = mode;
                const int32_t ow = shrink_sizes[k][0];
                const int32_t oh = shrink_sizes[k][1];
                const std::vector<float> expected = run(request, true, true, ow, oh);
                EXPECT_FALSE(same_bits(expected, run(request, false, true, ow, oh))) << order;
                for_each_vector_target([&](int64_t, const char* name) {
                    EXPECT_TRUE(same_bits(run(request, true, false, ow, oh), expected)) << name << " order " << order;
                });
            }
        }
    }
}

}  // namespace
