#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/fresh_pages.h"
#include "common/scratch_array.h"
#include "common/image_view.h"
#include "projective/finvspline.h"
#include "projective/separable_scan.h"
#include "tiltwarp/tilt_resample.h"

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

// A result array as the host hands it to the gateway: advised into huge
// pages before its first touch (common/fresh_pages.h), so that the walk down
// the columns of a column-major result is not timed against 4 KiB pages the
// modules do not have, and starting 16 bytes past a cache line, where
// Octave's large arrays start.
class huge_page_floats {
public:
    static constexpr size_t kHostOffset = 16 / sizeof(float);
    explicit huge_page_floats(size_t count)
        : bytes(((count + kHostOffset) * sizeof(float) + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes)
        , memory(static_cast<float*>(std::aligned_alloc(kHugePageBytes, bytes)))
    {
        advise_huge_pages(memory, bytes);
        std::fill(memory, memory + count + kHostOffset, 0.0f);
    }
    huge_page_floats(const huge_page_floats&) = delete;
    huge_page_floats& operator=(const huge_page_floats&) = delete;
    ~huge_page_floats() { std::free(memory); }
    float* data() const { return memory + kHostOffset; }

private:
    size_t bytes;
    float* memory;
};

// One call's time in ns, added to `into`.
template <typename Call>
void time_call(std::vector<double>& into, const Call& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    benchmark::ClobberMemory();
    into.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
}

// The middle of a run of timings: robust to the calls another process slowed.
double median_of(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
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
BENCHMARK(BM_tilt_resample_view_2048)->ArgsProduct({{200, 50}, {0, 1}})->Unit(benchmark::kMillisecond);

// Natural and host-layout (column-major) tilts timed call by call in turn,
// so that both see the same machine, beside the prefilter each one runs
// (its input in the call's layout, coefficients natural): medians in ns per
// output pixel, and the ratios. What is left after the prefilter is the
// scan's share, where the layouts differ in how the output is written.
void BM_tilt_view_transposed_vs_natural(benchmark::State& state)
{
    const PixelBuffer input = test_image();
    const float tilt = static_cast<float>(state.range(0)) / 100.0f;
    int32_t out_width = 0, out_height = 0;
    tilt_output_size(kSize, kSize, tilt, &out_width, &out_height);
    const huge_page_floats output(static_cast<size_t>(out_width) * out_height);
    // The coefficients go where the resampler puts its own: a scratch array.
    const scratch_array<float> coefficients = make_scratch_array<float>(input.size());
    const const_image_view natural_in = natural_view(input.data(), kSize, kSize);
    const const_image_view host_in = host_page_view(input.data(), kSize, kSize);
    const image_view natural_out = natural_view(output.data(), out_width, out_height);
    const image_view host_out = host_page_view(output.data(), out_height, out_width);
    const image_view scratch = natural_view(coefficients.get(), kSize, kSize);
    std::vector<double> times[4];
    for (auto _ : state) {
        time_call(times[0], [&] { tilt_resample_view(natural_in, tilt, natural_out); });
        time_call(times[1], [&] { tilt_resample_view(host_in, tilt, host_out); });
        time_call(times[2], [&] { finvspline_view(natural_in, 3, scratch); });
        time_call(times[3], [&] { finvspline_view(host_in, 3, scratch); });
    }
    double median[4];
    for (int k = 0; k < 4; ++k) median[k] = median_of(times[k]);
    const double pixels = static_cast<double>(out_width) * out_height;
    state.counters["natural_ns_per_pixel"] = median[0] / pixels;
    state.counters["transposed_ns_per_pixel"] = median[1] / pixels;
    state.counters["transposed_over_natural"] = median[1] / median[0];
    state.counters["prefilter_transposed_over_natural"] = median[3] / median[2];
    state.counters["scan_transposed_over_natural"] = (median[1] - median[3]) / (median[0] - median[2]);
    state.counters["natural_scan_ns_per_pixel"] = (median[0] - median[2]) / pixels;
    state.counters["transposed_scan_ns_per_pixel"] = (median[1] - median[3]) / pixels;
}
// The column store alone: 64 x 128 tiles (the scan's) written down the
// columns of a 2048 x 4096 host-layout result, band by band as the scan
// does, plain and streamed, beside a copy of as many bytes into a natural
// one (the floor for writing the result): medians in ns per output pixel.
void BM_column_store_vs_copy(benchmark::State& state)
{
    constexpr int32_t kWidth = 2048, kHeight = 4096, kTileRows = 64, kTileColumns = 128;
    const huge_page_floats output(static_cast<size_t>(kWidth) * kHeight);
    const huge_page_floats copy(static_cast<size_t>(kWidth) * kHeight);
    const PixelBuffer source = test_image();
    std::vector<float> tile(source.begin(), source.begin() + kTileRows * kTileColumns);
    std::vector<double> times[3];
    const auto store_all = [&](bool stream) {
        // The first band ends on a line boundary, as the scan's streamed
        // bands do.
        int32_t rows = kTileRows - static_cast<int32_t>(huge_page_floats::kHostOffset);
        for (int32_t j0 = 0; j0 < kHeight; j0 += rows, rows = std::min(kTileRows, kHeight - j0)) {
            for (int32_t i0 = 0; i0 < kWidth; i0 += kTileColumns) {
                separable_store_columns(tile.data(), kTileColumns, kTileColumns, rows,
                    output.data() + static_cast<size_t>(i0) * kHeight + j0, kHeight, stream);
            }
        }
        separable_fence_streams();
    };
    for (auto _ : state) {
        time_call(times[0], [&] { store_all(false); });
        time_call(times[1], [&] { store_all(true); });
        time_call(times[2], [&] {
            for (int32_t y = 0; y < kHeight; ++y) {
                std::memcpy(copy.data() + static_cast<size_t>(y) * kWidth, source.data() + (y % 2048) * 2048,
                    kWidth * sizeof(float));
            }
        });
    }
    double median[3];
    for (int k = 0; k < 3; ++k) median[k] = median_of(times[k]);
    const double pixels = static_cast<double>(kWidth) * kHeight;
    state.counters["plain_ns_per_pixel"] = median[0] / pixels;
    state.counters["streamed_ns_per_pixel"] = median[1] / pixels;
    state.counters["copy_ns_per_pixel"] = median[2] / pixels;
    state.counters["streamed_over_copy"] = median[1] / median[2];
}
BENCHMARK(BM_column_store_vs_copy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK(BM_tilt_view_transposed_vs_natural)->Arg(200)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
