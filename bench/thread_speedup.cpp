// The cores' speed-up on threads: each workload of `module_calls.sh`'s
// thread table on 1 and on N threads, in interleaved pairs (which goes first
// alternates), medians of the pairs, on the host's column-major layout, and
// each single-thread time in copies of the input (a memcpy timed in the same
// run). Usage: thread_speedup [SIDE [N [PAIRS [WORKLOAD]]]], default 4096, 8,
// 7, every workload (WORKLOAD: the start of one's name, e.g. "tilt", to
// time or profile only those).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "common/call_work.h"
#include "projective/projective_resample.h"
#include "spinwarp/rotate_bilinear.h"
#include "tiltwarp/tilt_resample.h"

namespace {

// Runs the call once and returns its wall time in seconds. The steady clock never steps backwards,
// so a clock adjustment during a run cannot distort the figure.
double seconds(const std::function<void()>& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's samples in run order. At least one value is
// required, as the middle element is read unconditionally; an even count gives the upper middle,
// so 4 values yield the third smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int32_t side = argc > 1 ? std::atoi(argv[1]) : 4096;
    const int32_t threads = argc > 2 ? std::atoi(argv[2]) : 8;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 7;
    const char* only = argc > 4 ? argv[4] : "";
    std::vector<float> image(static_cast<size_t>(side) * side);
    for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<float>((k * 2654435761u) % 251u);
    // Column-major: a step in x moves by a whole column of side floats and a step in y by one, so
    // pixel (x, y) is at x * side + y.
    const const_image_view input{image.data(), side, side, side, 1};
    std::vector<float> copy(image.size());
    std::vector<double> copies;
    for (int r = 0; r < pairs; ++r) {
        copies.push_back(seconds([&] { std::memcpy(copy.data(), image.data(), image.size() * sizeof(float)); }));
    }
    const double copy_time = median(copies);
    std::printf("side %d, %d threads against 1, medians of %d interleaved pairs; a copy of the input %.2f ms\n",
        side, threads, pairs, copy_time * 1e3);
    std::printf("%-16s %10s %10s %8s %12s\n", "workload", "1 (ms)", "N (ms)", "speed-up", "1 in copies");

    const double radians = 30.0 * 3.141592653589793 / 180.0;
    const float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
    const float o = side / 2.0f;
    // Builds the sampling frame by turning three corners of the image, (0, 0), (side, 0) and (0,
    // side), by 30 degrees about its centre. With side 4096 the first corner goes to about (1298,
    // -750), so part of the frame samples outside the input.
    const auto turned = [&](int32_t order) {
        resample_request r{};
        const float xs[3] = {0.0f, static_cast<float>(side), 0.0f}, ys[3] = {0.0f, 0.0f, static_cast<float>(side)};
        for (int k = 0; k < 3; ++k) {
            r.frame.x[k] = (xs[k] - o) * c - (ys[k] - o) * s + o;
            r.frame.y[k] = (xs[k] - o) * s + (ys[k] - o) * c + o;
        }
        r.order = order;
        r.keys_a = -0.5f;
        return r;
    };
    struct workload {
        const char* name;
        std::function<void(const call_work&)> call;
    };
    std::vector<float> out;
    const float angle = 30.0f, background = 128.0f;
    int32_t spin_w = 0, spin_h = 0;
    rotation_canvas(side, side, &angle, nullptr, &spin_w, &spin_h);
    // One buffer serves every workload, so it must hold the largest output; a workload with a
    // bigger result needs this raised.
    const size_t largest = std::max(static_cast<size_t>(spin_w) * spin_h, image.size() * 2);
    // Filling the buffer touches its pages here, before any timed call writes to it.
    out.assign(largest, 0.0f);
    const auto tilt = [&](float t) {
        // The factor is captured by value because the returned lambda outlives this parameter; the
        // references are to locals of main, which last until the end.
        return [&, t](const call_work& work) {
            int32_t ow = 0, oh = 0;
            tilt_output_size(side, side, t, &ow, &oh);
            tilt_resample_view(input, t, image_view{out.data(), ow, oh, oh, 1}, boundary_mode::kFill, work);
        };
    };
    const auto general = [&](int32_t order) {
        return [&, order](const call_work& work) {
            resample_request r = turned(order);
            r.work = work;
            projective_resample_view(input, image_view{out.data(), side, side, side, 1}, r);
        };
    };
    const workload workloads[] = {
        {"tilt t = 2", tilt(2.0f)},
        {"tilt t = 0.5", tilt(0.5f)},
        {"spin 30", [&](const call_work& work) {
             rotate_bilinear_view(input, image_view{out.data(), spin_w, spin_h, spin_h, 1}, &angle, &background,
                 nullptr, work);
         }},
        {"affine Keys", general(-3)},
        {"affine order 7", general(7)},
    };
    for (const workload& w : workloads) {
        // Compares only as many characters as were given, so "tilt" selects both tilt rows.
        if (std::strncmp(w.name, only, std::strlen(only)) != 0) {
            continue;
        }
        call_work one, many;
        many.threads = threads;
        // One untimed call of each kind keeps first-call costs out of the first pair.
        w.call(one);
        w.call(many);
        std::vector<double> a, b, ratio;
        for (int r = 0; r < pairs; ++r) {
            double ta, tb;
            if (r % 2 == 0) {
                ta = seconds([&] { w.call(one); });
                tb = seconds([&] { w.call(many); });
            } else {
                tb = seconds([&] { w.call(many); });
                ta = seconds([&] { w.call(one); });
            }
            a.push_back(ta);
            b.push_back(tb);
            // The speed-up is taken within each pair and its median printed, so it can differ from
            // the quotient of the two time columns: pairs 100/20, 120/40 and 90/30 give 3.00,
            // while the medians give 100/30 = 3.33.
            ratio.push_back(ta / tb);
        }
        std::printf("%-16s %10.2f %10.2f %8.2f %12.1f\n", w.name, median(a) * 1e3, median(b) * 1e3, median(ratio),
            median(a) / copy_time);
    }
    return 0;
}
