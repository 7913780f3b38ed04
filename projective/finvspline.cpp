#include "common/exact_arithmetic.h"
#include "projective/finvspline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "common/correctly_rounded_power.h"
#include "common/element_count.h"
#include "projective/boundary_prefilter.h"
#include "projective/prefilter_lanes.h"
#include "projective/spline_poles.h"

// B-spline coefficients by recursive filtering: the inverse of the sampled
// B-spline kernel of order 2k or 2k + 1 factors into k pairs of first-order
// recursions, one causal and one anti-causal for each pole z, with the
// mirror-symmetric start values used here. Method: M. Unser, A. Aldroubi,
// M. Eden, "B-spline signal processing: Part II - Efficient design and
// applications", IEEE Trans. Signal Processing 41(2), 834-848, 1993. Pole
// values and the in-place form of the recursions: P. Thevenaz, T. Blu,
// M. Unser, "Interpolation revisited", IEEE Trans. Medical Imaging 19(7),
// 739-758, 2000.

// The gain makes the recursions leave a constant line unchanged.
double line_gain(const double* poles, int32_t pole_count)
{
    double gain = 1.0;
    for (int32_t k = pole_count - 1; k >= 0; --k) {
        const double z = poles[k];
        gain = gain * ((1.0 - 1.0 / z) * (1.0 - z));
    }
    return gain;
}

double causal_init(const double* line, int32_t n, double z)
{
    if (n <= 0) {
        return 0.0;
    }
    if (n == 1) {
        // A one-sample line mirrors into a constant one: sum of z^k * c[0].
        return line[0] / (1.0 - z);
    }
    const double p = correctly_rounded_power(z, n - 1);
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
        double previous = line[0];
        for (int32_t i = 1; i < n; ++i) {
            previous = previous * z + line[i];
            line[i] = previous;
        }
        const double last = (z / (z * z - 1.0)) * (z * line[n - 2] + line[n - 1]);
        line[n - 1] = last;
        double next = last;
        for (int32_t i = n - 2; i >= 0; --i) {
            next = (next - line[i]) * z;
            line[i] = next;
        }
    }
}

namespace {

// The poles of an order in 2..11; any other order ends the process before
// anything is allocated.
const double* poles_of_order(int32_t order)
{
    if (order < 2 || order > 11) {
        std::printf("finvspline: order should be in 2..11.\n");
        std::fflush(stdout);
        std::exit(-1);
    }
    return kSplinePoles[order - 2];
}

}  // namespace

void finvspline(const PixelBuffer& input, int32_t order, PixelBuffer& output,
    int32_t width, int32_t height)
{
    poles_of_order(order);
    const int32_t count = element_count(width, height);
    if (input.size() < static_cast<size_t>(count)) {
        throw std::invalid_argument("finvspline: input holds fewer than width * height samples");
    }
    if (output.size() < static_cast<size_t>(count)) {
        throw std::invalid_argument("finvspline: output holds fewer than width * height elements");
    }
    finvspline_view(natural_view(input.data(), width, height), order,
        natural_view(output.data(), width, height));
}

void finvspline_view(const_image_view input, int32_t order, image_view output, const call_work& work,
    boundary_mode mode)
{
    const double* poles = poles_of_order(order);
    const int32_t pole_count = order / 2;
    if (output.width != input.width || output.height != input.height) {
        throw std::invalid_argument("finvspline_view: output size differs from the input's");
    }
    element_count(input.width, input.height);
    if (input.width <= 0 || input.height <= 0) {
        return;
    }
    prefilter_image_lanes(input, output, poles, pole_count, work, mode);
}

void prefilter_image_plain(const_image_view input, image_view output,
    const double* poles, int32_t pole_count, boundary_mode mode)
{
    const int32_t width = input.width;
    const int32_t height = input.height;
    const size_t w = static_cast<size_t>(width);
    // Every sample is read before the first coefficient is written, so the
    // output may be the input itself.
    std::vector<double> rows(w * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        double* row = rows.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < width; ++x) {
            row[x] = static_cast<double>(input.at(x, y));
        }
        prefilter_line_bounded(row, width, poles, pole_count, mode, nullptr);
    }
    std::vector<double> column(static_cast<size_t>(height));
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            column[y] = rows[static_cast<size_t>(y) * w + x];
        }
        prefilter_line_bounded(column.data(), height, poles, pole_count, mode, nullptr);
        for (int32_t y = 0; y < height; ++y) {
            output.at(x, y) = static_cast<float>(column[y]);
        }
    }
}
