#include <benchmark/benchmark.h>

#include <cstdint>

#include "spinwarp/rotate_bilinear.h"
#include "spinwarp/rotate_bilinear_reference.h"

namespace {

using RotateFunction = decltype(&rotate_bilinear);

// Turns a 2048 x 2048 image by range(0) degrees onto its enlarged canvas,
// reusing one output buffer; ns_per_pixel is the time per output pixel.
void turn_2048(benchmark::State& state, RotateFunction rotate)
{
    const int32_t n = 2048;
    PixelBuffer input(static_cast<size_t>(n) * n);
    for (size_t k = 0; k < input.size(); ++k) {
        input[k] = static_cast<float>((k * 2654435761u) % 1000u);
    }
    PixelBuffer output;
    const float angle = static_cast<float>(state.range(0));
    const float background = 128.0f;
    int32_t out_width = 0, out_height = 0;
    for (auto _ : state) {
        rotate(input, output, n, n, &out_width, &out_height, &angle, &background, nullptr);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(out_width) * out_height;
    state.counters["out_pixels"] = pixels;
    state.counters["ns_per_pixel"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_rotate_bilinear(benchmark::State& state) { turn_2048(state, rotate_bilinear); }
void BM_rotate_bilinear_reference(benchmark::State& state) { turn_2048(state, rotate_bilinear_reference); }

}  // namespace

BENCHMARK(BM_rotate_bilinear)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rotate_bilinear_reference)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);
