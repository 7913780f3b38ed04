#include "common/exact_arithmetic.h"
#include "projective/boundary_prefilter.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "common/correctly_rounded_power.h"
#include "common/element_count.h"
#include "projective/finvspline.h"

// Each pole z's pair of recursions, the causal y[i] = x[i] + z y[i - 1] and
// the anti-causal c[i] = z (c[i + 1] - y[i]), is exact on the infinite
// continuation of the line when
//   y[0]     = sum over j >= 0 of z^j x[-j]
//   c[n - 1] = -z / (1 - z^2) (y[n - 1] + T),  T = sum over j >= 1 of z^j x[n - 1 + j]
// (the second sums the causal output past the end, whose terms are those
// of y[n - 1] and of x beyond it). Each mode's continuation gives both sums
// closed forms. The pair is the symmetric filter
//   F(u) = -z u / ((u - z)(1 - z u)),
// so under symmetric and circular its output is continued as its input was
// and the next pole's forms are the same ones; under replicate the tails
// gain one exponential per pole (ExponentialTail).

namespace {

// symmetric, c b a | a b c d | d c b: the continuation has period 2n, and
// past the end x[n - 1 + j] = x[n - j], so T = z y[n - 1]:
//   y[0] = x[0] + z (G + z^n H) / (1 - z^2n),  c[n - 1] = -z / (1 - z) y[n - 1]
// with G = sum z^m x[m] and H = sum z^(n - 1 - m) x[m] over the line.
void symmetric_pole(double* line, int32_t n, double z)
{
    double g = 0.0;
    double h = 0.0;
    double power = 1.0;
    for (int32_t m = 0; m < n; ++m) {
        g = g + power * line[m];
        h = h * z + line[m];
        power = power * z;
    }
    const double zn = correctly_rounded_power(z, n);
    line[0] = line[0] + z * ((g + zn * h) / (1.0 - zn * zn));
    for (int32_t i = 1; i < n; ++i) {
        line[i] = line[i - 1] * z + line[i];
    }
    line[n - 1] = (-z / (1.0 - z)) * line[n - 1];
    for (int32_t i = n - 2; i >= 0; --i) {
        line[i] = (line[i + 1] - line[i]) * z;
    }
}

// circular, period n:
//   y[0] = (x[0] + z H1) / (1 - z^n),  T = z G / (1 - z^n)
// with G = sum z^m x[m] over the line and H1 = sum z^(n - 1 - m) x[m] over
// m = 1 .. n - 1.
void circular_pole(double* line, int32_t n, double z)
{
    double g = line[0];
    double h1 = 0.0;
    double power = z;
    for (int32_t m = 1; m < n; ++m) {
        g = g + power * line[m];
        h1 = h1 * z + line[m];
        power = power * z;
    }
    const double period_sum = 1.0 - correctly_rounded_power(z, n);
    const double t = z * g / period_sum;
    line[0] = (line[0] + z * h1) / period_sum;
    for (int32_t i = 1; i < n; ++i) {
        line[i] = line[i - 1] * z + line[i];
    }
    line[n - 1] = (-z / (1.0 - z * z)) * (line[n - 1] + t);
    for (int32_t i = n - 2; i >= 0; --i) {
        line[i] = (line[i + 1] - line[i]) * z;
    }
}

// The sum over j >= 1 of z^j times a tail's coefficient j steps out, the
// tail holding the exponentials of the first `count` poles.
double tail_sum(const ExponentialTail& tail, const double* poles, int32_t count, double z)
{
    double s = tail.constant / (1.0 - z);
    for (int32_t k = 0; k < count; ++k) {
        s = s + tail.weight[k] * (poles[k] / (1.0 - z * poles[k]));
    }
    return z * s;
}

// The tail of the pole's output, from its input's tail and the end
// coefficient: each exponential u^j of the input leaves F(u) u^j, and the
// anti-causal recursion's own solution adds z^j with the weight that makes
// j = 0 the end coefficient.
void advance_tail(ExponentialTail* tail, const double* poles, int32_t count, double z,
    double end_coefficient)
{
    tail->constant = tail->constant * (-z / ((1.0 - z) * (1.0 - z)));
    double rest = end_coefficient - tail->constant;
    for (int32_t k = 0; k < count; ++k) {
        const double u = poles[k];
        tail->weight[k] = tail->weight[k] * ((-z * u) / ((u - z) * (1.0 - z * u)));
        rest = rest - tail->weight[k];
    }
    tail->weight[count] = rest;
}

// replicate, a a a | a b c d | d d d: the tails start as constants and
// gain one exponential per pole.
void replicate_poles(double* line, int32_t n, const double* poles, int32_t pole_count,
    LineTails* tails)
{
    LineTails t{};
    t.left.constant = line[0];
    t.right.constant = line[n - 1];
    for (int32_t k = 0; k < pole_count; ++k) {
        const double z = poles[k];
        const double right_sum = tail_sum(t.right, poles, k, z);
        line[0] = line[0] + tail_sum(t.left, poles, k, z);
        for (int32_t i = 1; i < n; ++i) {
            line[i] = line[i - 1] * z + line[i];
        }
        line[n - 1] = (-z / (1.0 - z * z)) * (line[n - 1] + right_sum);
        for (int32_t i = n - 2; i >= 0; --i) {
            line[i] = (line[i + 1] - line[i]) * z;
        }
        advance_tail(&t.left, poles, k, z, line[0]);
        advance_tail(&t.right, poles, k, z, line[n - 1]);
    }
    if (tails != nullptr) {
        *tails = t;
    }
}

}  // namespace

int32_t replicate_coefficient_pad(int32_t order)
{
    if (order < 2 || order > 11) {
        throw std::invalid_argument("replicate_coefficient_pad: order outside 2..11");
    }
    const double* poles = kSplinePoles[order - 2];
    double gain = 1.0;
    for (int32_t k = 0; k < order / 2; ++k) {
        const double a = -poles[k];
        const double g = (1.0 + a) / (1.0 - a);
        gain = gain * (g * g);
    }
    // 2 L^2 |z_1|^pad <= 2^-24, walked in double from pad 0.
    const double z1 = -poles[0];
    double reach = 2.0 * gain * gain;
    int32_t pad = 0;
    while (reach > 5.9604644775390625e-8) {
        reach = reach * z1;
        ++pad;
    }
    return pad;
}

double tail_coefficient(const ExponentialTail& tail, const double* poles,
    int32_t pole_count, int32_t j)
{
    double c = tail.constant;
    for (int32_t k = 0; k < pole_count; ++k) {
        c = c + tail.weight[k] * correctly_rounded_power(poles[k], j);
    }
    return c;
}

void prefilter_line_bounded(double* line, int32_t n, const double* poles,
    int32_t pole_count, BoundaryMode mode, LineTails* tails)
{
    if (mode == BoundaryMode::fill || mode == BoundaryMode::mirror) {
        prefilter_line(line, n, poles, pole_count);
        return;
    }
    if (n < 1) {
        return;
    }
    if (n == 1) {
        // Every mode continues one sample into a constant line.
        if (mode == BoundaryMode::replicate && tails != nullptr) {
            *tails = LineTails{};
            tails->left.constant = line[0];
            tails->right.constant = line[0];
        }
        return;
    }
    const double gain = line_gain(poles, pole_count);
    for (int32_t i = 0; i < n; ++i) {
        line[i] = line[i] * gain;
    }
    if (mode == BoundaryMode::replicate) {
        replicate_poles(line, n, poles, pole_count, tails);
        return;
    }
    for (int32_t k = 0; k < pole_count; ++k) {
        if (mode == BoundaryMode::symmetric) {
            symmetric_pole(line, n, poles[k]);
        } else {
            circular_pole(line, n, poles[k]);
        }
    }
}

namespace {

// A filtered line of n coefficients at line[pad .. pad + n) continued over
// the pad on both sides.
void pad_line(double* line, int32_t n, int32_t pad, const double* poles, int32_t pole_count,
    BoundaryMode mode, const LineTails& tails)
{
    double* c = line + pad;
    for (int32_t j = 1; j <= pad; ++j) {
        double before = 0.0;
        double after = 0.0;
        if (mode == BoundaryMode::replicate) {
            before = tail_coefficient(tails.left, poles, pole_count, j);
            after = tail_coefficient(tails.right, poles, pole_count, j);
        } else if (mode != BoundaryMode::fill) {
            before = c[extended_index(-static_cast<int64_t>(j), n, mode)];
            after = c[extended_index(static_cast<int64_t>(n) - 1 + j, n, mode)];
        }
        c[-j] = before;
        c[n - 1 + j] = after;
    }
}

}  // namespace

void prefilter_image_bounded_plain(const_image_view input, int32_t order,
    BoundaryMode mode, int32_t pad, image_view output)
{
    if (order < 2 || order > 11) {
        throw std::invalid_argument("prefilter_image_bounded_plain: order outside 2..11");
    }
    if (pad < 0) {
        throw std::invalid_argument("prefilter_image_bounded_plain: negative pad");
    }
    const int32_t width = input.width;
    const int32_t height = input.height;
    if (output.width != width + 2 * pad || output.height != height + 2 * pad) {
        throw std::invalid_argument("prefilter_image_bounded_plain: output is not the padded size");
    }
    element_count(output.width, output.height);
    if (width <= 0 || height <= 0) {
        return;
    }
    const double* poles = kSplinePoles[order - 2];
    const int32_t pole_count = order / 2;
    const int32_t padded_width = output.width;
    const size_t w = static_cast<size_t>(padded_width);
    std::vector<double> rows(w * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        double* row = rows.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < width; ++x) {
            row[pad + x] = static_cast<double>(input.at(x, y));
        }
        LineTails tails{};
        prefilter_line_bounded(row + pad, width, poles, pole_count, mode, &tails);
        pad_line(row, width, pad, poles, pole_count, mode, tails);
    }
    std::vector<double> column(static_cast<size_t>(output.height));
    for (int32_t x = 0; x < padded_width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            column[pad + y] = rows[static_cast<size_t>(y) * w + x];
        }
        LineTails tails{};
        prefilter_line_bounded(column.data() + pad, height, poles, pole_count, mode, &tails);
        pad_line(column.data(), height, pad, poles, pole_count, mode, tails);
        for (int32_t y = 0; y < output.height; ++y) {
            output.at(x, y) = static_cast<float>(column[y]);
        }
    }
}
