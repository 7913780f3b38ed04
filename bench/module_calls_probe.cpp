// Helper module for bench/module_calls.m: the figures a module call is
// compared with, measured in the same host process.
//
//   [seconds, faults] = warp_bench_probe('tilt' | 'spin', IMAGE, PARAMETER)
//       the core alone through its PixelBuffer entry point (tilt_resample,
//       rotate_bilinear), on a natural copy of the single IMAGE made before
//       the clock starts; the core makes its own output, as it does there.
//   [seconds, faults] = warp_bench_probe('tilt_view' | 'spin_view', IMAGE, PARAMETER)
//       the core's view entry point reading IMAGE in place and writing a
//       buffer of the result's size, allocated and touched beforehand.
//       faults: the page faults of the timed part alone (its scratch).
//   bytes = warp_bench_probe('tilt_memory' | 'spin_memory', IMAGE, PARAMETER)
//       the peak memory the view entry point takes beyond its input and
//       output (both in place before the mark is set), from the process's
//       high-water mark; meant for a fresh process.
//   RESULT = warp_bench_probe('floor' | 'floor_4k', ROWS, COLUMNS)
//       the host's floor for returning a result: an uninitialised single
//       matrix, one element written per memory page, returned. 'floor'
//       asks for huge pages first as the gateways do for their results
//       (common/fresh_pages.h), so that it stands for the same memory;
//       'floor_4k' leaves the host's small pages.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mex.h"

#include "common/fresh_pages.h"
#include "common/image_view.h"
#include "common/pixel_buffer.h"
#include "spinwarp/rotate_bilinear.h"
#include "tiltwarp/tilt_resample.h"

namespace {

const float spin_background = 128.0f;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

PixelBuffer natural_copy(const_image_view image)
{
    PixelBuffer pixels(static_cast<size_t>(image.width) * image.height);
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            pixels[x + static_cast<size_t>(image.width) * y] = image.at(x, y);
        }
    }
    return pixels;
}

// Linux sets the high-water mark back to the resident size when asked, so
// that the mark after a call is that call's own peak.
void reset_high_water_mark()
{
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

long resident_kb()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(file);
    }
    return resident * 4;  // 4 kB pages
}

long minor_faults()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long peak_kb()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double time_core(const std::string& op, const_image_view image, float parameter, long* faults)
{
    if (op == "tilt" || op == "spin") {
        const PixelBuffer input = natural_copy(image);
        int32_t ow = 0;
        int32_t oh = 0;
        PixelBuffer output;
        const long faults_before = minor_faults();
        const auto start = std::chrono::steady_clock::now();
        if (op == "tilt") {
            output = tilt_resample(input, image.width, image.height, parameter, &ow, &oh);
        } else {
            rotate_bilinear(input, output, image.width, image.height, &ow, &oh, &parameter,
                &spin_background, nullptr);
        }
        const double seconds = seconds_since(start);
        *faults = minor_faults() - faults_before;
        return seconds;
    }
    int32_t ow = 0;
    int32_t oh = 0;
    const bool tilt = op == "tilt_view" || op == "tilt_memory";
    if (tilt) {
        tilt_output_size(image.width, image.height, parameter, &ow, &oh);
    } else {
        rotation_canvas(image.width, image.height, &parameter, nullptr, &ow, &oh);
    }
    const size_t count = static_cast<size_t>(ow) * oh;
    std::unique_ptr<float[]> output(new float[count]);
    std::memset(output.get(), 0, count * sizeof(float));
    const image_view out = host_page_view(output.get(), oh, ow);
    const bool memory = op == "tilt_memory" || op == "spin_memory";
    if (memory) {
        reset_high_water_mark();
    }
    const long before_kb = resident_kb();
    const long faults_before = minor_faults();
    const auto start = std::chrono::steady_clock::now();
    if (tilt) {
        tilt_resample_view(image, parameter, out);
    } else {
        rotate_bilinear_view(image, out, &parameter, &spin_background, nullptr);
    }
    const double seconds = seconds_since(start);
    *faults = minor_faults() - faults_before;
    return memory ? 1024.0 * static_cast<double>(peak_kb() - before_kb) : seconds;
}

mxArray* host_floor(mwSize rows, mwSize columns, bool huge_pages)
{
    mxArray* result = mxCreateUninitNumericMatrix(rows, columns, mxSINGLE_CLASS, mxREAL);
    float* data = mxGetSingles(result);
    const size_t count = static_cast<size_t>(rows) * columns;
    if (huge_pages) {
        advise_huge_pages(data, count * sizeof(float));
    }
    const size_t page_floats = 4096 / sizeof(float);
    for (size_t i = 0; i < count; i += page_floats) {
        data[i] = 0.0f;
    }
    return result;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[],
    int nrhs, const mxArray* prhs[])
{
    if (nrhs != 3 || !mxIsChar(prhs[0])) {
        mexErrMsgIdAndTxt("warp_bench_probe:usage", "warp_bench_probe(OP, A, B)");
    }
    char op_text[16] = {0};
    mxGetString(prhs[0], op_text, sizeof op_text);
    const std::string op = op_text;
    if (op == "floor" || op == "floor_4k") {
        plhs[0] = host_floor(static_cast<mwSize>(mxGetScalar(prhs[1])),
            static_cast<mwSize>(mxGetScalar(prhs[2])), op == "floor");
        return;
    }
    if (!mxIsSingle(prhs[1])
        || (op != "tilt" && op != "spin" && op != "tilt_view" && op != "spin_view"
            && op != "tilt_memory" && op != "spin_memory")) {
        mexErrMsgIdAndTxt("warp_bench_probe:usage", "unknown op or not a single matrix");
    }
    // Read as the modules read their image: through mxGetData, which gives
    // Octave's compact matrices (single(eye(n)), a range) as the full ones
    // they stand for where mxGetSingles would abort, and before the shape is
    // asked for (common/mex_arguments.h says why).
    const float* pixels = static_cast<const float*>(mxGetData(prhs[1]));
    if (mxGetNumberOfDimensions(prhs[1]) != 2) {
        mexErrMsgIdAndTxt("warp_bench_probe:usage", "unknown op or not a single matrix");
    }
    const const_image_view image = host_page_view(pixels, static_cast<int32_t>(mxGetM(prhs[1])),
        static_cast<int32_t>(mxGetN(prhs[1])));
    long faults = 0;
    const double seconds = time_core(op, image, static_cast<float>(mxGetScalar(prhs[2])), &faults);
    plhs[0] = mxCreateDoubleScalar(seconds);
    if (nlhs > 1) {
        plhs[1] = mxCreateDoubleScalar(static_cast<double>(faults));
    }
}
