// The plain per-pixel resampler under a boundary mode, for
// scripts/compare_boundary_with_scipy.py: reads one call from standard input
// and writes the result to standard output, all little-endian binary:
//   int32 width, height, out_width, out_height, order, mode (0 fill ..
//   4 circular); float p1x, p1y, p2x, p2y, p3x, p3y (a sampling frame);
//   width * height floats, x fastest
// and out_width * out_height floats back, x fastest.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/image_view.h"
#include "projective/projective_resample_plain.h"

namespace {

template <typename T>
bool read_all(T* data, size_t count)
{
    return std::fread(data, sizeof(T), count, stdin) == count;
}

}  // namespace

int main()
{
    int32_t head[6];
    float points[6];
    if (!read_all(head, 6) || !read_all(points, 6)) {
        std::fprintf(stderr, "bounded_resample_driver: short header\n");
        return 2;
    }
    const int32_t width = head[0], height = head[1], out_width = head[2], out_height = head[3];
    if (width < 0 || height < 0 || out_width < 0 || out_height < 0 || head[5] < 0 || head[5] > 4) {
        std::fprintf(stderr, "bounded_resample_driver: bad header\n");
        return 2;
    }
    std::vector<float> input(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!read_all(input.data(), input.size())) {
        std::fprintf(stderr, "bounded_resample_driver: short image\n");
        return 2;
    }
    resample_request r{};
    r.order = head[4];
    r.keys_a = -0.5f;
    r.background = 0.0f;
    r.frame.in_output = false;
    r.frame.has_fourth = false;
    for (int k = 0; k < 3; ++k) {
        r.frame.x[k] = points[2 * k];
        r.frame.y[k] = points[2 * k + 1];
    }
    std::vector<float> output(static_cast<size_t>(out_width) * static_cast<size_t>(out_height));
    projective_resample_plain_bounded(natural_view(input.data(), width, height),
        natural_view(output.data(), out_width, out_height), r, static_cast<boundary_mode>(head[5]));
    std::fwrite(output.data(), sizeof(float), output.size(), stdout);
    return 0;
}
