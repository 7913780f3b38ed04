#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/image_view.h"
#include "common/scratch_array.h"
#include "projective/finvspline.h"

// Order-3 prefilter of a 2048 x 2048 image, the size the tilt module is
// tuned for; the counter reports nanoseconds per pixel.
namespace {

constexpr int32_t kSide = 2048;

void fill_pixels(PixelBuffer& pixels)
{
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<float>((i * 2654435761u) % 256u);
    }
}

void report_pixels(benchmark::State& state)
{
    const double pixels = static_cast<double>(kSide) * kSide;
    state.counters["ns_per_pixel"] = benchmark::Counter(pixels,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// How the input and the output lie in memory: natural (x fastest), the
// host's column-major page (y fastest), either with rows (or columns) padded
// by a few elements.
enum image_layout {
    kNatural,
    kTransposed,
    kPaddedNatural,
    kPaddedTransposed
};

constexpr std::ptrdiff_t kPad = 24;

template <typename View, typename Pixel>
View layout_view(Pixel* data, image_layout layout)
{
    switch (layout) {
    case kNatural: return {data, kSide, kSide, 1, kSide};
    case kTransposed: return {data, kSide, kSide, kSide, 1};
    case kPaddedNatural: return {data, kSide, kSide, 1, kSide + kPad};
    case kPaddedTransposed: return {data, kSide, kSide, kSide + kPad, 1};
    }
    return {};
}

size_t layout_size(image_layout layout)
{
    const bool padded = layout == kPaddedNatural || layout == kPaddedTransposed;
    return static_cast<size_t>(kSide + (padded ? kPad : 0)) * kSide;
}

}  // namespace

static void BM_finvspline_order3_2048(benchmark::State& state)
{
    PixelBuffer input(static_cast<size_t>(kSide) * kSide);
    fill_pixels(input);
    PixelBuffer output(input.size(), 0.0f);
    for (auto _ : state) {
        finvspline(input, 3, output, kSide, kSide);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    report_pixels(state);
}
BENCHMARK(BM_finvspline_order3_2048)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// finvspline_view with input layout range(0) and output layout range(1).
// The pairs to compare side by side: natural/natural against
// transposed/natural (the resampler's case: a host page in, scratch
// coefficients out) and transposed/transposed.
static void BM_finvspline_view_order3_2048(benchmark::State& state)
{
    const image_layout in_layout = static_cast<image_layout>(state.range(0));
    const image_layout out_layout = static_cast<image_layout>(state.range(1));
    PixelBuffer input(layout_size(in_layout));
    fill_pixels(input);
    PixelBuffer output(layout_size(out_layout), 0.0f);
    const const_image_view in = layout_view<const_image_view>(input.data(), in_layout);
    const image_view out = layout_view<image_view>(output.data(), out_layout);
    for (auto _ : state) {
        finvspline_view(in, 3, out);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    report_pixels(state);
}
BENCHMARK(BM_finvspline_view_order3_2048)
    ->ArgNames({"in", "out"})
    ->Args({kNatural, kNatural})
    ->Args({kTransposed, kNatural})
    ->Args({kTransposed, kTransposed})
    ->Args({kNatural, kTransposed})
    ->Args({kPaddedNatural, kPaddedNatural})
    ->Args({kPaddedTransposed, kNatural})
    ->Args({kPaddedTransposed, kPaddedTransposed})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Natural and transposed input timed call by call in turn, so that both see
// the same machine: counters give each one's ns per pixel and their ratio.
// The transposed call writes its coefficients in layout range(0).
static void BM_finvspline_view_transposed_vs_natural(benchmark::State& state)
{
    const image_layout out_layout = static_cast<image_layout>(state.range(0));
    PixelBuffer natural_input(layout_size(kNatural));
    PixelBuffer transposed_input(layout_size(kTransposed));
    fill_pixels(natural_input);
    fill_pixels(transposed_input);
    PixelBuffer natural_output(layout_size(kNatural), 0.0f);
    PixelBuffer transposed_output(layout_size(out_layout), 0.0f);
    const auto time_call = [](const_image_view in, image_view out) {
        const auto start = std::chrono::steady_clock::now();
        finvspline_view(in, 3, out);
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    };
    double natural_ns = 0;
    double transposed_ns = 0;
    for (auto _ : state) {
        natural_ns += time_call(layout_view<const_image_view>(natural_input.data(), kNatural),
            layout_view<image_view>(natural_output.data(), kNatural));
        transposed_ns += time_call(layout_view<const_image_view>(transposed_input.data(), kTransposed),
            layout_view<image_view>(transposed_output.data(), out_layout));
    }
    const double calls_pixels = static_cast<double>(state.iterations()) * kSide * kSide;
    state.counters["natural_ns_per_pixel"] = natural_ns / calls_pixels;
    state.counters["transposed_ns_per_pixel"] = transposed_ns / calls_pixels;
    state.counters["transposed_over_natural"] = transposed_ns / natural_ns;
}
BENCHMARK(BM_finvspline_view_transposed_vs_natural)
    ->ArgNames({"out"})
    ->Arg(kNatural)
    ->Arg(kTransposed)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0);

// The prefilter against a copy of the same image, timed call by call in turn
// in one process so that both see the same machine (shared and noisy):
// medians of the interleaved calls, in ns per pixel, and their ratio. Side
// range(0) from 512 to 4096 shows whether the cost per pixel stays flat;
// range(1) is natural (0) or transposed (1) input; range(2) an output in the
// input's layout (0) or the resampler's natural scratch (1).
static void BM_finvspline_vs_copy(benchmark::State& state)
{
    const int32_t side = static_cast<int32_t>(state.range(0));
    const bool transposed = state.range(1) != 0;
    const bool into_scratch = state.range(2) != 0;
    const size_t count = static_cast<size_t>(side) * static_cast<size_t>(side);
    PixelBuffer input(count);
    fill_pixels(input);
    PixelBuffer output(count, 0.0f);
    PixelBuffer copy(count, 0.0f);
    const std::ptrdiff_t x_step = transposed ? side : 1;
    const std::ptrdiff_t y_step = transposed ? 1 : side;
    const const_image_view in{input.data(), side, side, x_step, y_step};
    // Into the input's layout in a plain buffer (16 bytes past a cache line,
    // as large allocations are), or as the resampler prefilters: into a
    // natural scratch array of its own.
    const scratch_array<float> scratch = make_scratch_array<float>(into_scratch ? count : 0);
    const image_view out = into_scratch ? natural_view(scratch.get(), side, side)
                                        : image_view{output.data(), side, side, x_step, y_step};
    std::vector<double> copy_ns;
    std::vector<double> filter_ns;
    const auto elapsed = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - since).count();
    };
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), input.data(), count * sizeof(float));
        benchmark::ClobberMemory();
        copy_ns.push_back(elapsed(start));
        start = std::chrono::steady_clock::now();
        finvspline_view(in, 3, out);
        benchmark::ClobberMemory();
        filter_ns.push_back(elapsed(start));
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double copy_median = median(copy_ns);
    const double filter_median = median(filter_ns);
    state.counters["ns_per_pixel"] = filter_median / static_cast<double>(count);
    state.counters["copy_ns_per_pixel"] = copy_median / static_cast<double>(count);
    state.counters["over_copy"] = filter_median / copy_median;
}
BENCHMARK(BM_finvspline_vs_copy)
    ->ArgNames({"side", "transposed", "scratch"})
    ->ArgsProduct({{512, 1024, 2048, 4096}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
