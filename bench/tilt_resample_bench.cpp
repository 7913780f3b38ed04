#include <benchmark/benchmark.h>

#include <cstdint>

#include "common/image_view.h"
#include "tiltwarp/tilt_resample.h"

namespace {

const int32_t kSize = 2048;

PixelBuffer test_image()
{
    PixelBuffer input(static_cast<size_t>(kSize) * kSize);
    for (size_t k = 0; k < input.size(); ++k) {
        input[k] = static_cast<float>((k * 2654435761u) % 256u);
    }
    return input;
}

void report_per_pixel(benchmark::State& state, int32_t out_width, int32_t out_height)
{
    const double pixels = static_cast<double>(out_width) * out_height;
    state.counters["ns_per_pixel"] = benchmark::Counter(pixels,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole tilt core (output buffer, prefilter, scan) on 2048 x 2048 with the
// tilt factor range(0) / 100; reports nanoseconds per output pixel.
void BM_tilt_resample_2048(benchmark::State& state)
{
    const PixelBuffer input = test_image();
    const float tilt = static_cast<float>(state.range(0)) / 100.0f;
    int32_t out_width = 0, out_height = 0;
    for (auto _ : state) {
        PixelBuffer output = tilt_resample(input, kSize, kSize, tilt, &out_width, &out_height);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    report_per_pixel(state, out_width, out_height);
}
BENCHMARK(BM_tilt_resample_2048)->Arg(200)->Arg(50)->Unit(benchmark::kMillisecond);

// The view entry point into a result made once, as the host's result array
// is: args (tilt factor * 100, layout), layout 0 natural and 1 the host's
// column-major one for input and output alike.
void BM_tilt_resample_view_2048(benchmark::State& state)
{
    const PixelBuffer input = test_image();
    const float tilt = static_cast<float>(state.range(0)) / 100.0f;
    int32_t out_width = 0, out_height = 0;
    tilt_output_size(kSize, kSize, tilt, &out_width, &out_height);
    PixelBuffer output(static_cast<size_t>(out_width) * out_height, 0.0f);
    const bool transposed = state.range(1) != 0;
    const const_image_view in = transposed ? host_page_view(input.data(), kSize, kSize)
                                           : natural_view(input.data(), kSize, kSize);
    const image_view out = transposed ? host_page_view(output.data(), out_height, out_width)
                                      : natural_view(output.data(), out_width, out_height);
    for (auto _ : state) {
        tilt_resample_view(in, tilt, out);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    report_per_pixel(state, out_width, out_height);
}
BENCHMARK(BM_tilt_resample_view_2048)->ArgsProduct({{200, 50}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
