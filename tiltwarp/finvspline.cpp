#include "tiltwarp/finvspline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "common/element_count.h"

namespace {

// Poles of each order, largest magnitude first (the order they are applied
// in). The values are the stored ones the coefficients are defined with:
// eight decimals for orders 2 and 3, six significant digits above.
constexpr int32_t kMaxPoles = 5;
constexpr double kPoles[10][kMaxPoles] = {
    {-0.17157288},
    {-0.26794919},
    {-0.361341, -0.0137254},
    {-0.430575, -0.0430963},
    {-0.488295, -0.0816793, -0.00141415},
    {-0.53528, -0.122555, -0.00914869},
    {-0.574687, -0.163035, -0.0236323, -0.000153821},
    {-0.607997, -0.201751, -0.0432226, -0.00212131},
    {-0.636551, -0.238183, -0.065727, -0.00752819, -0.0000169828},
    {-0.661266, -0.27218, -0.0897596, -0.0166696, -0.000510558},
};

// Gain prod (1 - z)(1 - 1/z), taken from the last pole to the first; it makes
// the recursions leave a constant line unchanged.
double line_gain(const double* poles, int32_t pole_count)
{
    double gain = 1.0;
    for (int32_t k = pole_count - 1; k >= 0; --k) {
        const double z = poles[k];
        gain = gain * ((1.0 - 1.0 / z) * (1.0 - z));
    }
    return gain;
}

}  // namespace

double causal_init(const double* line, int32_t n, double z)
{
    if (n <= 0) {
        return 0.0;
    }
    if (n == 1) {
        // A one-sample line mirrors into a constant one: sum of z^k * c[0].
        return line[0] / (1.0 - z);
    }
    const double p = std::pow(z, static_cast<double>(n - 1));
    const double r = 1.0 / z;
    double u = p * p * r;
    double v = z;
    double s = p * line[n - 1] + line[0];
    for (int32_t k = 1; k <= n - 2; ++k) {
        s = s + (u + v) * line[k];
        u = u * r;
        v = v * z;
    }
    return s / (1.0 - v * v);
}

void prefilter_line(double* line, int32_t n, const double* poles, int32_t pole_count)
{
    // A single sample is its own coefficient (a mirrored constant line), and
    // the recursions below need two samples to start.
    if (n < 2) {
        return;
    }
    const double gain = line_gain(poles, pole_count);
    for (int32_t i = 0; i < n; ++i) {
        line[i] = line[i] * gain;
    }
    for (int32_t k = 0; k < pole_count; ++k) {
        const double z = poles[k];
        line[0] = causal_init(line, n, z);
        for (int32_t i = 1; i < n; ++i) {
            line[i] = line[i - 1] * z + line[i];
        }
        line[n - 1] = (z / (z * z - 1.0)) * (z * line[n - 2] + line[n - 1]);
        for (int32_t i = n - 2; i >= 0; --i) {
            line[i] = (line[i + 1] - line[i]) * z;
        }
    }
}

namespace {

// Lines filtered side by side. Each line keeps exactly the arithmetic of
// prefilter_line; running several at once only lets the serial recursions of
// different lines overlap, and the lane loops compile to plain SIMD.
constexpr int32_t kLanes = 16;

// prefilter_line on kLanes interleaved lines of n >= 2 samples: sample i of
// lane l is block[i * kLanes + l].
void prefilter_lanes(double* block, int32_t n, const double* poles, int32_t pole_count, double gain)
{
    const size_t last = static_cast<size_t>(n - 1) * kLanes;
    for (int32_t k = 0; k < pole_count; ++k) {
        const double z = poles[k];
        const bool first_pole = k == 0;

        // Start values: causal_init on every lane; u and v are shared. The
        // gain is applied in the same sweep for the first pole: every value
        // is scaled before the sum reads it, as in prefilter_line.
        const double p = std::pow(z, static_cast<double>(n - 1));
        const double r = 1.0 / z;
        double u = p * p * r;
        double v = z;
        if (first_pole) {
            for (int32_t l = 0; l < kLanes; ++l) {
                block[l] = block[l] * gain;
                block[last + l] = block[last + l] * gain;
            }
        }
        double s[kLanes];
        for (int32_t l = 0; l < kLanes; ++l) {
            s[l] = p * block[last + l] + block[l];
        }
        for (int32_t i = 1; i <= n - 2; ++i) {
            const double weight = u + v;
            double* c = block + static_cast<size_t>(i) * kLanes;
            if (first_pole) {
                for (int32_t l = 0; l < kLanes; ++l) {
                    c[l] = c[l] * gain;
                }
            }
            for (int32_t l = 0; l < kLanes; ++l) {
                s[l] = s[l] + weight * c[l];
            }
            u = u * r;
            v = v * z;
        }
        const double denominator = 1.0 - v * v;
        for (int32_t l = 0; l < kLanes; ++l) {
            block[l] = s[l] / denominator;
        }

        for (int32_t i = 1; i < n; ++i) {
            double* c = block + static_cast<size_t>(i) * kLanes;
            for (int32_t l = 0; l < kLanes; ++l) {
                c[l] = c[l - kLanes] * z + c[l];
            }
        }
        const double end_factor = z / (z * z - 1.0);
        for (int32_t l = 0; l < kLanes; ++l) {
            block[last + l] = end_factor * (z * block[last - kLanes + l] + block[last + l]);
        }
        for (int32_t i = n - 2; i >= 0; --i) {
            double* c = block + static_cast<size_t>(i) * kLanes;
            for (int32_t l = 0; l < kLanes; ++l) {
                c[l] = (c[l + kLanes] - c[l]) * z;
            }
        }
    }
}

// The row pass result is kept in panels of kLanes columns: the panel of
// columns x0 .. x0 + pw - 1 (pw = kLanes except for the last one) starts at
// x0 * height and holds pw values per row. A panel is then a ready group of
// interleaved columns, read as one sequential run.
size_t panel_index(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t x0 = x - x % kLanes;
    const int32_t pw = width - x0 < kLanes ? width - x0 : kLanes;
    return static_cast<size_t>(x0) * height + static_cast<size_t>(y) * pw + (x - x0);
}

// Row pass. Groups of kLanes rows are transposed into `block` and filtered
// together; leftover rows go through prefilter_line one by one.
void filter_rows(const float* input, double* panels, double* block, int32_t width, int32_t height,
    const double* poles, int32_t pole_count, double gain)
{
    const size_t w = static_cast<size_t>(width);
    int32_t y = 0;
    if (width >= 2) {
        for (; y + kLanes <= height; y += kLanes) {
            const float* in = input + static_cast<size_t>(y) * w;
            for (size_t x = 0; x < w; ++x) {
                for (int32_t l = 0; l < kLanes; ++l) {
                    block[x * kLanes + l] = static_cast<double>(in[l * w + x]);
                }
            }
            prefilter_lanes(block, width, poles, pole_count, gain);
            for (int32_t x0 = 0; x0 < width; x0 += kLanes) {
                const int32_t pw = width - x0 < kLanes ? width - x0 : kLanes;
                double* out = panels + static_cast<size_t>(x0) * height + static_cast<size_t>(y) * pw;
                for (int32_t l = 0; l < kLanes; ++l) {
                    for (int32_t i = 0; i < pw; ++i) {
                        out[static_cast<size_t>(l) * pw + i] = block[static_cast<size_t>(x0 + i) * kLanes + l];
                    }
                }
            }
        }
    }
    for (; y < height; ++y) {
        const float* in = input + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) {
            block[x] = static_cast<double>(in[x]);
        }
        prefilter_line(block, width, poles, pole_count);
        for (int32_t x = 0; x < width; ++x) {
            panels[panel_index(x, y, width, height)] = block[x];
        }
    }
}

// Column pass from the panels into the output: full panels are filtered in
// place as kLanes interleaved lines, the last partial one column by column.
void filter_columns(double* panels, float* output, double* block, int32_t width, int32_t height,
    const double* poles, int32_t pole_count, double gain)
{
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    int32_t x0 = 0;
    if (height >= 2) {
        for (; x0 + kLanes <= width; x0 += kLanes) {
            double* panel = panels + static_cast<size_t>(x0) * h;
            prefilter_lanes(panel, height, poles, pole_count, gain);
            for (size_t y = 0; y < h; ++y) {
                float* out = output + y * w + x0;
                const double* in = panel + y * kLanes;
                for (int32_t l = 0; l < kLanes; ++l) {
                    out[l] = static_cast<float>(in[l]);
                }
            }
        }
    }
    for (int32_t x = x0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            block[y] = panels[panel_index(x, y, width, height)];
        }
        prefilter_line(block, height, poles, pole_count);
        for (size_t y = 0; y < h; ++y) {
            output[y * w + x] = static_cast<float>(block[y]);
        }
    }
}

}  // namespace

void finvspline(const PixelBuffer& input, int32_t order, PixelBuffer& output,
    int32_t width, int32_t height)
{
    if (order < 2 || order > 11) {
        std::printf("finvspline: order should be in 2..11.\n");
        std::fflush(stdout);
        std::exit(-1);
    }
    const double* poles = kPoles[order - 2];
    const int32_t pole_count = order / 2;

    const int32_t count = element_count(width, height);
    if (input.size() < static_cast<size_t>(count)) {
        throw std::invalid_argument("finvspline: input holds fewer than width * height samples");
    }
    if (output.size() < static_cast<size_t>(count)) {
        throw std::invalid_argument("finvspline: output holds fewer than width * height elements");
    }
    if (width <= 0 || height <= 0) {
        return;
    }

    // The row pass result in column panels, and one group of interleaved
    // lines. Both are fully written before they are read, so they are left
    // uninitialised rather than cleared first.
    const std::unique_ptr<double[]> panels(new double[static_cast<size_t>(count)]);
    const std::unique_ptr<double[]> block(
        new double[static_cast<size_t>(width > height ? width : height) * kLanes]);
    const double gain = line_gain(poles, pole_count);
    filter_rows(input.data(), panels.get(), block.get(), width, height, poles, pole_count, gain);
    filter_columns(panels.get(), output.data(), block.get(), width, height, poles, pole_count, gain);
}
