#include <benchmark/benchmark.h>

#include <cstdint>

#include "common/image_view.h"
#include "projective/projective_resample.h"

namespace {

constexpr int32_t kSize = 2048;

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

// Layout of the view cases: 0 natural (x fastest), 1 transposed (the host's
// column-major layout, y fastest) for input and output alike.
const_image_view input_view(const PixelBuffer& pixels, int32_t width, int32_t height, int64_t layout)
{
    return layout == 0 ? natural_view(pixels.data(), width, height)
                       : host_page_view(pixels.data(), height, width);
}
image_view output_view(PixelBuffer& pixels, int32_t width, int32_t height, int64_t layout)
{
    return layout == 0 ? natural_view(pixels.data(), width, height)
                       : host_page_view(pixels.data(), height, width);
}

// The tilt module's configuration: order 3, output frame on the output's
// corners, a vertical scale to range(0) / 2 of the height. Includes the prefilter.
void BM_projective_tilt_order3_2048(benchmark::State& state)
{
    const PixelBuffer input = test_image();
    const int32_t out_width = kSize;
    const int32_t out_height = static_cast<int32_t>(kSize * state.range(0) / 2);
    PixelBuffer output(static_cast<size_t>(out_width) * out_height, 0.0f);
    const float background = 0.0f;
    const int32_t order = 3;
    const int marker = 1;
    for (auto _ : state) {
        projective_resample(input, output, kSize, kSize, &out_width, &out_height, &background,
            &order, nullptr, &marker, 0.0f, 0.0f, static_cast<float>(out_width), 0.0f, 0.0f,
            static_cast<float>(out_height), nullptr, nullptr);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    report_per_pixel(state, out_width, out_height);
}
BENCHMARK(BM_projective_tilt_order3_2048)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The same through the view entry point, natural against transposed views:
// args (scale, input layout, output layout). A natural input with a
// transposed output isolates the scan's part from the prefilter's.
void BM_projective_tilt_order3_view_2048(benchmark::State& state)
{
    const PixelBuffer input = test_image();
    const int32_t out_width = kSize;
    const int32_t out_height = static_cast<int32_t>(kSize * state.range(0) / 2);
    PixelBuffer output(static_cast<size_t>(out_width) * out_height, 0.0f);
    const const_image_view in = input_view(input, kSize, kSize, state.range(1));
    const image_view out = output_view(output, out_width, out_height, state.range(2));
    const float background = 0.0f;
    const int32_t order = 3;
    const int marker = 1;
    for (auto _ : state) {
        projective_resample_view(in, out, &background, &order, nullptr, &marker,
            0.0f, 0.0f, static_cast<float>(out_width), 0.0f, 0.0f,
            static_cast<float>(out_height), nullptr, nullptr);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    report_per_pixel(state, out_width, out_height);
}
BENCHMARK(BM_projective_tilt_order3_view_2048)->ArgsProduct({{1, 4}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The tilt frame at order -3: the separable scan over the input itself,
// with no prefilter in the figure. Args (scale, input layout, output layout).
void BM_projective_tilt_keys_view_2048(benchmark::State& state)
{
    const PixelBuffer input = test_image();
    const int32_t out_width = kSize;
    const int32_t out_height = static_cast<int32_t>(kSize * state.range(0) / 2);
    PixelBuffer output(static_cast<size_t>(out_width) * out_height, 0.0f);
    const const_image_view in = input_view(input, kSize, kSize, state.range(1));
    const image_view out = output_view(output, out_width, out_height, state.range(2));
    const float background = 0.0f;
    const int32_t order = -3;
    const float keys_a = -0.5f;
    const int marker = 1;
    for (auto _ : state) {
        projective_resample_view(in, out, &background, &order, &keys_a, &marker,
            0.0f, 0.0f, static_cast<float>(out_width), 0.0f, 0.0f,
            static_cast<float>(out_height), nullptr, nullptr);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    report_per_pixel(state, out_width, out_height);
}
BENCHMARK(BM_projective_tilt_keys_view_2048)->ArgsProduct({{1, 4}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// A general affine sampling frame (turned by about 17 degrees, scaled by 0.9,
// partly outside the input) at the order range(0), 2048 x 2048 output.
void BM_projective_affine_2048(benchmark::State& state)
{
    const PixelBuffer input = test_image();
    const int32_t out_width = kSize;
    const int32_t out_height = kSize;
    PixelBuffer output(static_cast<size_t>(out_width) * out_height, 0.0f);
    const float background = 10.0f;
    const int32_t order = static_cast<int32_t>(state.range(0));
    const float keys_a = -0.5f;
    for (auto _ : state) {
        projective_resample(input, output, kSize, kSize, &out_width, &out_height, &background,
            &order, &keys_a, nullptr, 300.0f, -200.0f, 2062.0f, 338.0f, -238.0f, 1562.0f,
            nullptr, nullptr);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    report_per_pixel(state, out_width, out_height);
}
BENCHMARK(BM_projective_affine_2048)->Arg(0)->Arg(1)->Arg(-3)->Arg(5)->Unit(benchmark::kMillisecond);

// The same frame through the view entry point: args (order, layout).
void BM_projective_affine_view_2048(benchmark::State& state)
{
    const PixelBuffer input = test_image();
    const int32_t out_width = kSize;
    const int32_t out_height = kSize;
    PixelBuffer output(static_cast<size_t>(out_width) * out_height, 0.0f);
    const const_image_view in = input_view(input, kSize, kSize, state.range(1));
    const image_view out = output_view(output, out_width, out_height, state.range(1));
    const float background = 10.0f;
    const int32_t order = static_cast<int32_t>(state.range(0));
    const float keys_a = -0.5f;
    for (auto _ : state) {
        projective_resample_view(in, out, &background, &order, &keys_a, nullptr,
            300.0f, -200.0f, 2062.0f, 338.0f, -238.0f, 1562.0f, nullptr, nullptr);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    report_per_pixel(state, out_width, out_height);
}
BENCHMARK(BM_projective_affine_view_2048)->ArgsProduct({{0, 1, -3, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
