#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/image_view.h"
#include "projective/projective_resample.h"
#include "projective/projective_resample_plain.h"

// The general per-pixel scan: a size x size input sampled through a frame
// turned by 30 degrees about the centre (sampling-frame mode, size x size
// output), affine or made projective by moving the fourth corner. Each case
// prints nanoseconds per output pixel ("ns_per_pixel"); B-spline orders
// include the prefilter.

namespace {

struct turned_corners {
    float p[8];
};

turned_corners turned_frame(int32_t size, bool projective)
{
    const double c = std::cos(3.14159265358979323846 / 6.0);
    const double s = std::sin(3.14159265358979323846 / 6.0);
    const double centre = size / 2.0;
    turned_corners f;
    const double corners[4][2] = {{0, 0}, {double(size), 0}, {0, double(size)}, {double(size), double(size)}};
    for (int k = 0; k < 4; ++k) {
        const double dx = corners[k][0] - centre, dy = corners[k][1] - centre;
        f.p[2 * k] = static_cast<float>(centre + c * dx - s * dy);
        f.p[2 * k + 1] = static_cast<float>(centre + s * dx + c * dy);
    }
    if (projective) {
        f.p[6] += 0.05f * size;
        f.p[7] += 0.03f * size;
    }
    return f;
}

// One sampling-frame call (background 0, Keys a = -0.5), in ns; the fourth
// point only with has_p4.
double timed_resample(const_image_view in, image_view out, int32_t order, const turned_corners& f, bool has_p4)
{
    const float background = 0.0f;
    const float keys_a = -0.5f;
    const auto start = std::chrono::steady_clock::now();
    projective_resample_view(in, out, &background, &order, &keys_a, nullptr, f.p[0], f.p[1],
        f.p[2], f.p[3], f.p[4], f.p[5], has_p4 ? &f.p[6] : nullptr, has_p4 ? &f.p[7] : nullptr);
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// The middle of a run of timings: robust to the calls another process slowed.
double median_of(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

PixelBuffer picture(int32_t size)
{
    PixelBuffer input(static_cast<size_t>(size) * size);
    for (size_t k = 0; k < input.size(); ++k) {
        input[k] = static_cast<float>((k * 2654435761u) % 256u);
    }
    return input;
}

// A size x size image in natural order or as the host's column-major page.
template <typename Pixel>
auto square_view(Pixel* data, int32_t size, bool transposed)
{
    return transposed ? host_page_view(data, size, size) : natural_view(data, size, size);
}

// Args: order, projective (0 or 1), layout (0 natural, 1 transposed for input
// and output alike), size, plain (1: the per-pixel yardstick).
void BM_general_scan_turned(benchmark::State& state)
{
    const int32_t order = static_cast<int32_t>(state.range(0));
    const bool projective = state.range(1) != 0;
    const bool transposed = state.range(2) != 0;
    const int32_t size = static_cast<int32_t>(state.range(3));
    const bool plain = state.range(4) != 0;
    const PixelBuffer input = picture(size);
    PixelBuffer output(input.size(), 0.0f);
    const const_image_view in = square_view(input.data(), size, transposed);
    const image_view out = square_view(output.data(), size, transposed);
    const turned_corners f = turned_frame(size, projective);
    const float background = 0.0f;
    const float keys_a = -0.5f;
    const resample_request request = request_from_arguments(&background, &order, &keys_a, nullptr, f.p[0],
        f.p[1], f.p[2], f.p[3], f.p[4], f.p[5], projective ? &f.p[6] : nullptr, projective ? &f.p[7] : nullptr);
    const auto call = plain ? projective_resample_plain_view
                            : static_cast<void (*)(const_image_view, image_view, const resample_request&)>(
                                projective_resample_view);
    for (auto _ : state) {
        call(in, out, request);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(size) * size;
    state.counters["ns_per_pixel"] = benchmark::Counter(pixels,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Every order the goals name, affine and projective, both layouts.
BENCHMARK(BM_general_scan_turned)
    ->ArgsProduct({{0, 1, -3, 5, 7}, {0, 1}, {0, 1}, {2048}, {0}})
    ->Unit(benchmark::kMillisecond);
// Cost per pixel against size.
BENCHMARK(BM_general_scan_turned)
    ->ArgsProduct({{1, 7}, {0}, {0}, {512, 4096}, {0}})
    ->Unit(benchmark::kMillisecond);
// The per-pixel yardstick.
BENCHMARK(BM_general_scan_turned)
    ->ArgsProduct({{0, 1, -3, 5, 7}, {0}, {0}, {2048}, {1}})
    ->Unit(benchmark::kMillisecond);

// Natural and host-layout (column-major) input and output timed call by
// call in turn, so that both see the same machine: medians in ns per output
// pixel and their ratio. Args: order, projective (0 or 1).
void BM_general_scan_transposed_vs_natural(benchmark::State& state)
{
    const int32_t order = static_cast<int32_t>(state.range(0));
    const bool projective = state.range(1) != 0;
    constexpr int32_t kSize = 2048;
    const PixelBuffer input = picture(kSize);
    PixelBuffer transposed_input(input.size());
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            transposed_input[static_cast<size_t>(x) * kSize + y] = input[static_cast<size_t>(y) * kSize + x];
        }
    }
    PixelBuffer output(input.size(), 0.0f);
    const turned_corners f = turned_frame(kSize, projective);
    const auto timed = [&](const_image_view in, image_view out) {
        return timed_resample(in, out, order, f, projective);
    };
    std::vector<double> natural_ns, transposed_ns;
    for (auto _ : state) {
        natural_ns.push_back(timed(natural_view(input.data(), kSize, kSize), natural_view(output.data(), kSize, kSize)));
        transposed_ns.push_back(timed(host_page_view(transposed_input.data(), kSize, kSize),
            host_page_view(output.data(), kSize, kSize)));
    }
    const double pixels = static_cast<double>(kSize) * kSize;
    state.counters["natural_ns_per_pixel"] = median_of(natural_ns) / pixels;
    state.counters["transposed_ns_per_pixel"] = median_of(transposed_ns) / pixels;
    state.counters["transposed_over_natural"] = median_of(transposed_ns) / median_of(natural_ns);
}
BENCHMARK(BM_general_scan_transposed_vs_natural)
    ->ArgsProduct({{0, 1, -3, 3, 5, 7}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Affine and projective frames timed call by call in turn, so that both see
// the same machine: medians in ns per output pixel and their ratio. The
// projective frame moves the fourth corner out (as above) or in by about a
// seventh of the side (as the OpenCV peer case does at 2048). Args: order,
// layout (0 natural, 1 transposed), corner moved in (0 or 1).
void BM_general_scan_projective_vs_affine(benchmark::State& state)
{
    const int32_t order = static_cast<int32_t>(state.range(0));
    const bool transposed = state.range(1) != 0;
    const bool moved_in = state.range(2) != 0;
    constexpr int32_t kSize = 2048;
    const PixelBuffer input = picture(kSize);
    PixelBuffer output(input.size(), 0.0f);
    const const_image_view in = square_view(input.data(), kSize, transposed);
    const image_view out = square_view(output.data(), kSize, transposed);
    const turned_corners affine = turned_frame(kSize, false);
    turned_corners projective = turned_frame(kSize, !moved_in);
    if (moved_in) {
        projective.p[6] -= 300.0f;
        projective.p[7] -= 200.0f;
    }
    const auto timed = [&](const turned_corners& f, bool has_p4) { return timed_resample(in, out, order, f, has_p4); };
    std::vector<double> affine_ns, projective_ns;
    for (auto _ : state) {
        affine_ns.push_back(timed(affine, false));
        projective_ns.push_back(timed(projective, true));
    }
    const double pixels = static_cast<double>(kSize) * kSize;
    state.counters["affine_ns_per_pixel"] = median_of(affine_ns) / pixels;
    state.counters["projective_ns_per_pixel"] = median_of(projective_ns) / pixels;
    state.counters["projective_over_affine"] = median_of(projective_ns) / median_of(affine_ns);
}
BENCHMARK(BM_general_scan_projective_vs_affine)
    ->ArgsProduct({{0, 1, -3, 5, 7}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
