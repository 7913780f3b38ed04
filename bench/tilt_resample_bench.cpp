#include <benchmark/benchmark.h>

#include <cstdint>

#include "tiltwarp/tilt_resample.h"

namespace {

// The whole tilt core (output buffer, prefilter, scan) on 2048 x 2048 with the
// tilt factor range(0) / 100; reports nanoseconds per output pixel.
void BM_tilt_resample_2048(benchmark::State& state)
{
    const int32_t n = 2048;
    PixelBuffer input(static_cast<size_t>(n) * n);
    for (size_t k = 0; k < input.size(); ++k) {
        input[k] = static_cast<float>((k * 2654435761u) % 256u);
    }
    const float tilt = static_cast<float>(state.range(0)) / 100.0f;
    int32_t out_width = 0, out_height = 0;
    for (auto _ : state) {
        PixelBuffer output = tilt_resample(input, n, n, tilt, &out_width, &out_height);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(out_width) * out_height;
    state.counters["ns_per_pixel"] = benchmark::Counter(pixels,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_tilt_resample_2048)->Arg(200)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
