#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "common/image_view.h"
#include "spinwarp/rotate_bilinear.h"
#include "spinwarp/rotate_bilinear_reference.h"

namespace {

constexpr int32_t kSide = 2048;

// A 2048 x 2048 image with scattered values; its pixel k is the same in
// every layout, so the layouts turn the same picture.
PixelBuffer test_image()
{
    PixelBuffer input(static_cast<size_t>(kSide) * kSide);
    for (size_t k = 0; k < input.size(); ++k) {
        input[k] = static_cast<float>((k * 2654435761u) % 1000u);
    }
    return input;
}

void count_pixels(benchmark::State& state, int32_t out_width, int32_t out_height)
{
    const double pixels = static_cast<double>(out_width) * out_height;
    state.counters["out_pixels"] = pixels;
    state.counters["ns_per_pixel"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2]
                                : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

using rotate_function = decltype(&rotate_bilinear);

// Turns the image by range(0) degrees onto its enlarged canvas, reusing one
// output buffer; ns_per_pixel is the time per output pixel.
void turn_2048(benchmark::State& state, rotate_function rotate)
{
    const PixelBuffer input = test_image();
    PixelBuffer output;
    const float angle = static_cast<float>(state.range(0));
    const float background = 128.0f;
    int32_t out_width = 0, out_height = 0;
    for (auto _ : state) {
        rotate(input, output, kSide, kSide, &out_width, &out_height, &angle, &background, nullptr);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    count_pixels(state, out_width, out_height);
}

// The view entry point, input and output both natural (x_step 1) or both
// transposed (y_step 1, the host's column-major layout). The two run kSide by
// kSide in one process, so their ratio is the cost of the layout.
void turn_2048_view(benchmark::State& state, bool transposed)
{
    PixelBuffer input = test_image();
    const float angle = static_cast<float>(state.range(0));
    const float background = 128.0f;
    int32_t out_width = 0, out_height = 0;
    rotation_canvas(kSide, kSide, &angle, nullptr, &out_width, &out_height);
    PixelBuffer output(static_cast<size_t>(out_width) * out_height);
    const const_image_view in = transposed ? host_page_view(input.data(), kSide, kSide)
                                           : natural_view(input.data(), kSide, kSide);
    const image_view out = transposed ? host_page_view(output.data(), out_height, out_width)
                                      : natural_view(output.data(), out_width, out_height);
    for (auto _ : state) {
        rotate_bilinear_view(in, out, &angle, &background, nullptr);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    count_pixels(state, out_width, out_height);
}

// Natural and transposed views in interleaved pairs (which goes first
// alternates), so that a drift of the machine's speed hits both alike:
// "ratio" is the median of the per-pair ratios transposed / natural, and
// the medians of both sides are printed in nanoseconds per output pixel.
void BM_rotate_view_layouts(benchmark::State& state)
{
    PixelBuffer input = test_image();
    PixelBuffer transposed_input(input.size());
    // The same picture in the host's column-major layout.
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            transposed_input[static_cast<size_t>(x) * kSide + y] = input[static_cast<size_t>(y) * kSide + x];
        }
    }
    const float angle = static_cast<float>(state.range(0));
    const float background = 128.0f;
    int32_t out_width = 0, out_height = 0;
    rotation_canvas(kSide, kSide, &angle, nullptr, &out_width, &out_height);
    PixelBuffer natural_output(static_cast<size_t>(out_width) * out_height);
    PixelBuffer transposed_output(natural_output.size());
    const const_image_view natural_in = natural_view(input.data(), kSide, kSide);
    const const_image_view transposed_in = host_page_view(transposed_input.data(), kSide, kSide);
    const image_view natural_out = natural_view(natural_output.data(), out_width, out_height);
    const image_view transposed_out = host_page_view(transposed_output.data(), out_height, out_width);
    auto seconds_of = [&](const_image_view in, image_view out) {
        const auto start = std::chrono::steady_clock::now();
        rotate_bilinear_view(in, out, &angle, &background, nullptr);
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    seconds_of(natural_in, natural_out);
    seconds_of(transposed_in, transposed_out);
    std::vector<double> natural, transposed, ratio;
    bool natural_first = true;
    for (auto _ : state) {
        double tn, tt;
        if (natural_first) {
            tn = seconds_of(natural_in, natural_out);
            tt = seconds_of(transposed_in, transposed_out);
        } else {
            tt = seconds_of(transposed_in, transposed_out);
            tn = seconds_of(natural_in, natural_out);
        }
        natural_first = !natural_first;
        natural.push_back(tn);
        transposed.push_back(tt);
        ratio.push_back(tt / tn);
        state.SetIterationTime(tn + tt);
    }
    const double pixels = static_cast<double>(out_width) * out_height;
    state.counters["natural_ns_px"] = median(natural) * 1e9 / pixels;
    state.counters["transposed_ns_px"] = median(transposed) * 1e9 / pixels;
    state.counters["ratio"] = median(ratio);
}

void BM_rotate_bilinear(benchmark::State& state) { turn_2048(state, rotate_bilinear); }
void BM_rotate_bilinear_reference(benchmark::State& state) { turn_2048(state, rotate_bilinear_reference); }
void BM_rotate_view_natural(benchmark::State& state) { turn_2048_view(state, false); }
void BM_rotate_view_transposed(benchmark::State& state) { turn_2048_view(state, true); }

}  // namespace

BENCHMARK(BM_rotate_bilinear)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rotate_bilinear_reference)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rotate_view_natural)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rotate_view_transposed)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rotate_view_layouts)
    ->Arg(30)
    ->Arg(60)
    ->Arg(90)
    ->Arg(135)
    ->Arg(200)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
