#include <benchmark/benchmark.h>

#include <cstdint>

#include "projective/finvspline.h"

// Order-3 prefilter of a 2048 x 2048 image, the size the tilt module is
// tuned for; the counter reports nanoseconds per pixel.
static void BM_finvspline_order3_2048(benchmark::State& state)
{
    const int32_t width = 2048;
    const int32_t height = 2048;
    PixelBuffer input(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<float>((i * 2654435761u) % 256u);
    }
    PixelBuffer output(input.size(), 0.0f);
    for (auto _ : state) {
        finvspline(input, 3, output, width, height);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(width) * height;
    state.counters["ns_per_pixel"] = benchmark::Counter(pixels,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_finvspline_order3_2048)->Unit(benchmark::kMillisecond)->MinTime(2.0);
