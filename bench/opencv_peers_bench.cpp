// The project's kernels beside OpenCV's on the same workloads, in one
// process, single thread. Each iteration times one call of each, in turn
// (which goes first alternates, so a drift of the machine's speed hits both
// alike); a case reports the medians of both sides, in milliseconds and in
// nanoseconds per output pixel, and "ratio", the median of the per-pair
// ratios project / OpenCV. "mean_abs_diff" compares the two results once,
// to show that both sides did the same geometric work (the interpolators
// differ, so it is small but not zero).
//
// Layouts: "natural" runs the project on row-major views, as OpenCV's
// matrices are; "transposed" runs it on the host's column-major views of the
// same picture, against the same OpenCV call.
//
// --threads=N (default 1) runs both sides on N threads: the project's calls
// with 'Threads' N, OpenCV under cv::setNumThreads(N). --side=S (default
// 2048) is the side of the square pictures of the tilt, frame and boundary
// cases. Both are taken off the command line before Google Benchmark reads
// its own flags.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/call_work.h"
#include "common/image_view.h"
#include "common/pixel_buffer.h"
#include "projective/boundary_mode.h"
#include "projective/projective_resample.h"
#include "projective/resample_request.h"
#include "spinwarp/rotate_bilinear.h"
#include "tiltwarp/tilt_resample.h"

namespace {

int32_t side = 2048;
call_work work;  // the threads of the project's calls

// An image in a layout, the view on it, and the same picture whichever the
// layout.
struct laid_out_picture {
    std::vector<float> memory;
    image_view view;
};

laid_out_picture make_picture(int32_t width, int32_t height, bool transposed)
{
    laid_out_picture p;
    p.memory.assign(static_cast<size_t>(width) * height, 0.0f);
    p.view = transposed ? host_page_view(p.memory.data(), height, width)
                        : natural_view(p.memory.data(), width, height);
    return p;
}

// Smooth waves and a little noise: smooth enough that different
// interpolators agree closely where they sample the same place, so
// mean_abs_diff shows whether both sides did the same geometric work.
laid_out_picture wave_picture(int32_t width, int32_t height, bool transposed)
{
    laid_out_picture p = make_picture(width, height, transposed);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const size_t k = static_cast<size_t>(x) + static_cast<size_t>(width) * y;
            const double wave = 300.0 * std::sin(0.031 * x) * std::cos(0.017 * y) + 200.0 * std::sin(0.011 * (x + y));
            p.view.at(x, y) = static_cast<float>(500.0 + wave + static_cast<double>((k * 2654435761u) % 8u));
        }
    }
    return p;
}

// OpenCV's header on the natural memory of a picture (no copy).
cv::Mat as_mat(laid_out_picture& p)
{
    return cv::Mat(p.view.height, p.view.width, CV_32F, p.memory.data());
}

double mean_abs_diff(const laid_out_picture& ours, const cv::Mat& theirs)
{
    double sum = 0.0;
    for (int32_t y = 0; y < ours.view.height; ++y) {
        const float* row = theirs.ptr<float>(y);
        for (int32_t x = 0; x < ours.view.width; ++x) {
            sum += std::abs(static_cast<double>(ours.view.at(x, y)) - static_cast<double>(row[x]));
        }
    }
    return sum / (static_cast<double>(ours.view.width) * ours.view.height);
}

template <class Call>
double seconds_of(Call& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void per_pixel_counters(benchmark::State& state, const char* who, double seconds, double out_pixels)
{
    state.counters[std::string(who) + "_ms"] = seconds * 1e3;
    state.counters[std::string(who) + "_ns_px"] = seconds * 1e9 / out_pixels;
}

// Interleaved pairs of ours() and theirs(); see the top of the file.
template <class Ours, class Theirs>
void run_pairs(benchmark::State& state, double out_pixels, Ours ours, Theirs theirs)
{
    ours();
    theirs();
    std::vector<double> a, b, ratio;
    bool ours_first = true;
    for (auto _ : state) {
        double ta, tb;
        if (ours_first) {
            ta = seconds_of(ours);
            tb = seconds_of(theirs);
        } else {
            tb = seconds_of(theirs);
            ta = seconds_of(ours);
        }
        ours_first = !ours_first;
        a.push_back(ta);
        b.push_back(tb);
        ratio.push_back(ta / tb);
        state.SetIterationTime(ta + tb);
    }
    per_pixel_counters(state, "project", median(a), out_pixels);
    per_pixel_counters(state, "opencv", median(b), out_pixels);
    state.counters["ratio"] = median(ratio);
}

// The project alone, where OpenCV has no peer.
template <class Ours>
void run_alone(benchmark::State& state, double out_pixels, Ours ours)
{
    ours();
    std::vector<double> a;
    for (auto _ : state) {
        const double ta = seconds_of(ours);
        a.push_back(ta);
        state.SetIterationTime(ta);
    }
    per_pixel_counters(state, "project", median(a), out_pixels);
}

// tilt_resample with factor range(0) / 100 against cv::resize INTER_CUBIC to
// the same size.
void BM_tilt_vs_resize_cubic(benchmark::State& state, bool transposed)
{
    const float tilt = static_cast<float>(state.range(0)) / 100.0f;
    laid_out_picture input = wave_picture(side, side, transposed);
    laid_out_picture natural_input = wave_picture(side, side, false);
    int32_t ow = 0, oh = 0;
    tilt_output_size(side, side, tilt, &ow, &oh);
    laid_out_picture output = make_picture(ow, oh, transposed);
    cv::Mat theirs;
    const cv::Mat source = as_mat(natural_input);
    auto ours = [&] { tilt_resample_view(input.view, tilt, output.view, boundary_mode::kFill, work); };
    auto peer = [&] { cv::resize(source, theirs, cv::Size(ow, oh), 0, 0, cv::INTER_CUBIC); };
    run_pairs(state, static_cast<double>(ow) * oh, ours, peer);
    state.counters["mean_abs_diff"] = mean_abs_diff(output, theirs);
}

// rotate_bilinear by 30 degrees onto its canvas against cv::warpAffine
// INTER_LINEAR onto the same canvas with the same inverse map (the turn puts
// input pixel values on integer points, so no half-pixel shift). range(0) is
// the side of the square input, 0 that of --side.
void BM_rotate_vs_warp_affine_linear(benchmark::State& state, bool transposed)
{
    const int32_t n = state.range(0) > 0 ? static_cast<int32_t>(state.range(0)) : side;
    const float angle = 30.0f, background = 128.0f;
    laid_out_picture input = wave_picture(n, n, transposed);
    laid_out_picture natural_input = wave_picture(n, n, false);
    int32_t ow = 0, oh = 0;
    rotation_canvas(n, n, &angle, nullptr, &ow, &oh);
    laid_out_picture output = make_picture(ow, oh, transposed);

    // Output pixel (X, Y) samples the input at u = x c - y s, v = y c + x s,
    // with (x, y) = (X + x_min, Y + y_min): corner (0, 0) stays put, so the
    // canvas starts at the lowest turned corner.
    const double radians = 30.0 * 3.141592653589793 / 180.0;
    const double c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
    const double x_min = 0.0, y_min = std::floor(-(n - 1) * s);
    const cv::Mat inverse = (cv::Mat_<double>(2, 3) << c, -s, c * x_min - s * y_min,
        s, c, s * x_min + c * y_min);
    const cv::Mat source = as_mat(natural_input);
    cv::Mat theirs;
    auto ours = [&] { rotate_bilinear_view(input.view, output.view, &angle, &background, nullptr, work); };
    auto peer = [&] {
        cv::warpAffine(source, theirs, inverse, cv::Size(ow, oh), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
            cv::BORDER_CONSTANT, cv::Scalar(background));
    };
    run_pairs(state, static_cast<double>(ow) * oh, ours, peer);
    state.counters["mean_abs_diff"] = mean_abs_diff(output, theirs);
}

// A sampling frame turned by 30 degrees about the centre of the input, with
// an output of the input's size; `projective` moves the fourth corner in
// from where the affine frame puts it.
struct corner_positions {
    float p[4][2];  // input positions of the output corners (0,0), (w,0), (0,h), (w,h)
};

corner_positions turned_frame(bool projective)
{
    const double radians = 30.0 * 3.141592653589793 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians), centre = side / 2.0;
    const double n = side;
    const double corners[4][2] = {{0, 0}, {n, 0}, {0, n}, {n, n}};
    corner_positions f;
    for (int k = 0; k < 4; ++k) {
        const double dx = corners[k][0] - centre, dy = corners[k][1] - centre;
        f.p[k][0] = static_cast<float>(centre + c * dx - s * dy);
        f.p[k][1] = static_cast<float>(centre + s * dx + c * dy);
    }
    if (projective) {
        f.p[3][0] -= 300.0f;
        f.p[3][1] -= 200.0f;
    }
    return f;
}

// OpenCV's inverse map of the frame: output pixel centre (i + 0.5, j + 0.5)
// maps to an input position whose pixel index is that position less 0.5.
cv::Mat frame_matrix(const corner_positions& f, bool projective)
{
    const float w = static_cast<float>(side) - 0.5f, lo = -0.5f;
    const cv::Point2f out_corners[4] = {{lo, lo}, {w, lo}, {lo, w}, {w, w}};
    cv::Point2f in_corners[4];
    for (int k = 0; k < 4; ++k) {
        in_corners[k] = {f.p[k][0] - 0.5f, f.p[k][1] - 0.5f};
    }
    return projective ? cv::getPerspectiveTransform(out_corners, in_corners)
                      : cv::getAffineTransform(out_corners, in_corners);
}

void resample_frame(const laid_out_picture& input, laid_out_picture& output, const corner_positions& f, bool projective,
    int32_t order, float background)
{
    const float keys_a = -0.5f;
    resample_request request = request_from_arguments(&background, &order, &keys_a, nullptr,
        f.p[0][0], f.p[0][1], f.p[1][0], f.p[1][1], f.p[2][0], f.p[2][1],
        projective ? &f.p[3][0] : nullptr, projective ? &f.p[3][1] : nullptr);
    request.work = work;
    projective_resample_view(input.view, output.view, request);
}

// projective_resample at order range(0) on the turned frame (affine or
// projective) against cv::warpAffine / cv::warpPerspective with the method
// of range(1); range(1) < 0: no peer (order 5).
void BM_frame_scan(benchmark::State& state, bool projective, bool transposed)
{
    const int32_t order = static_cast<int32_t>(state.range(0));
    const int method = static_cast<int>(state.range(1));
    const float background = 10.0f;
    laid_out_picture input = wave_picture(side, side, transposed);
    laid_out_picture natural_input = wave_picture(side, side, false);
    laid_out_picture output = make_picture(side, side, transposed);
    const corner_positions f = turned_frame(projective);
    auto ours = [&] { resample_frame(input, output, f, projective, order, background); };
    const double pixels = static_cast<double>(side) * side;
    if (method < 0) {
        run_alone(state, pixels, ours);
        return;
    }
    const cv::Mat map = frame_matrix(f, projective);
    const cv::Mat source = as_mat(natural_input);
    cv::Mat theirs;
    auto peer = [&] {
        const int flags = method | cv::WARP_INVERSE_MAP;
        if (projective) {
            cv::warpPerspective(source, theirs, map, cv::Size(side, side), flags, cv::BORDER_CONSTANT,
                cv::Scalar(background));
        } else {
            cv::warpAffine(source, theirs, map, cv::Size(side, side), flags, cv::BORDER_CONSTANT,
                cv::Scalar(background));
        }
    };
    run_pairs(state, pixels, ours, peer);
    state.counters["mean_abs_diff"] = mean_abs_diff(output, theirs);
}

void BM_affine_scan(benchmark::State& state, bool transposed) { BM_frame_scan(state, false, transposed); }
void BM_projective_scan(benchmark::State& state, bool transposed) { BM_frame_scan(state, true, transposed); }

// A boundary mode against fill on the same call: range(0) the order,
// range(1) the mode (1 replicate .. 4 circular), on the turned frame or its
// projective form (the general scan) or on a tilt-like squeeze by 2 (the
// separable scan). Here
// "project" is the mode, "opencv" the fill call, and "ratio" the median of
// mode / fill; mean_abs_diff how far the mode's result lies from fill's
// (the turn puts a quarter of the output outside the image).
void BM_boundary_vs_fill(benchmark::State& state, bool separable, bool projective = false)
{
    const int32_t order = static_cast<int32_t>(state.range(0));
    const boundary_mode mode = static_cast<boundary_mode>(state.range(1));
    laid_out_picture input = wave_picture(side, side, false);
    const int32_t oh = separable ? side / 2 : side;
    laid_out_picture filled = make_picture(side, oh, false);
    laid_out_picture output = make_picture(side, oh, false);
    resample_request request{};
    request.order = order;
    request.keys_a = order == -3 ? -0.5f : 0.0f;
    request.background = 10.0f;
    request.work = work;
    if (separable) {
        request.frame = {true, false, {0.0f, static_cast<float>(side), 0.0f, 0.0f},
            {0.0f, 0.0f, static_cast<float>(oh), 0.0f}};
    } else {
        const corner_positions f = turned_frame(projective);
        request.frame = {false, projective, {f.p[0][0], f.p[1][0], f.p[2][0], f.p[3][0]},
            {f.p[0][1], f.p[1][1], f.p[2][1], f.p[3][1]}};
    }
    resample_request bounded = request;
    bounded.boundary = mode;
    auto ours = [&] { projective_resample_view(input.view, output.view, bounded); };
    auto fill = [&] { projective_resample_view(input.view, filled.view, request); };
    run_pairs(state, static_cast<double>(side) * oh, ours, fill);
    state.counters["mean_abs_diff"] = mean_abs_diff(output, as_mat(filled));
}

void BM_boundary_turned(benchmark::State& state) { BM_boundary_vs_fill(state, false); }
void BM_boundary_tilted(benchmark::State& state) { BM_boundary_vs_fill(state, true); }
void BM_boundary_projective(benchmark::State& state) { BM_boundary_vs_fill(state, false, true); }

// Order and mode of the boundary cases.
void boundary_args(benchmark::internal::Benchmark* b)
{
    for (const int order : {1, 3}) {
        for (int mode = 1; mode <= 4; ++mode) b->Args({order, mode});
    }
    b->Args({0, 4})->Args({-3, 1})->Args({5, 1})->Args({11, 1})->Args({11, 2});
}

// Order, OpenCV method (-1: none).
void frame_args(benchmark::internal::Benchmark* b)
{
    b->Args({1, cv::INTER_LINEAR})->Args({-3, cv::INTER_CUBIC})->Args({7, cv::INTER_LANCZOS4})->Args({5, -1});
}

}  // namespace

#define PEER_CASE(name, layout, transposed) \
    BENCHMARK_CAPTURE(name, layout, transposed)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond)

PEER_CASE(BM_tilt_vs_resize_cubic, natural, false)->Arg(200)->Arg(50);
PEER_CASE(BM_tilt_vs_resize_cubic, transposed, true)->Arg(200)->Arg(50);
PEER_CASE(BM_rotate_vs_warp_affine_linear, natural, false)->Arg(2048)->Arg(512)->Arg(1024)->Arg(4096)->Arg(0);
PEER_CASE(BM_rotate_vs_warp_affine_linear, transposed, true)->Arg(2048)->Arg(512)->Arg(1024)->Arg(4096)->Arg(0);
PEER_CASE(BM_affine_scan, natural, false)->Apply(frame_args);
PEER_CASE(BM_affine_scan, transposed, true)->Apply(frame_args);
PEER_CASE(BM_projective_scan, natural, false)->Apply(frame_args);
PEER_CASE(BM_projective_scan, transposed, true)->Apply(frame_args);
BENCHMARK(BM_boundary_turned)->Apply(boundary_args)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_boundary_tilted)->Apply(boundary_args)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_boundary_projective)->Apply(boundary_args)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

// The project's flags off the command line, OpenCV's threads set, then
// Google Benchmark's own main.
int main(int argc, char** argv)
{
    int kept = 1;
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--threads=", 10) == 0) {
            work.threads = std::max(1, std::atoi(argv[k] + 10));
        } else if (std::strncmp(argv[k], "--side=", 7) == 0) {
            side = std::max(16, std::atoi(argv[k] + 7));
        } else {
            argv[kept++] = argv[k];
        }
    }
    argc = kept;
    cv::setNumThreads(work.threads);
    benchmark::AddCustomContext("threads", std::to_string(work.threads));
    benchmark::AddCustomContext("side", std::to_string(side));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
