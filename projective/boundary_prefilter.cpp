#include "common/exact_arithmetic.h"
#include "projective/boundary_prefilter.h"

#include <algorithm>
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
// gain one exponential per pole (exponential_tail).

namespace {

// symmetric, c b a | a b c d | d c b: the continuation has period 2n, and
// past the end x[n - 1 + j] = x[n - j], so T = z y[n - 1]:
//   y[0] = x[0] + z (G + z^n H) / (1 - z^2n),  c[n - 1] = -z / (1 - z) y[n - 1]
// with G = sum z^m x[m] and H = sum z^(n - 1 - m) x[m] over the line. The
// sums stop where the power of z has underflowed to 0 (every later term is
// then 0 in double; a non-finite sample spreads over the line through the
// recursions all the same), and H is wanted only while z^n is not 0: a line
// costs at most the few hundred terms the largest pole's power takes to
// vanish, not its length. zn is z^n, correctly rounded.
void symmetric_pole(double* line, int32_t n, double z, double zn)
{
    double g = 0.0;
    double power = 1.0;
    for (int32_t m = 0; m < n && power != 0.0; ++m) {
        g = g + power * line[m];
        power = power * z;
    }
    double h = 0.0;
    if (zn != 0.0) {
        for (int32_t m = 0; m < n; ++m) {
            h = h * z + line[m];
        }
    }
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
// m = 1 .. n - 1; both sums stop where the power of z has underflowed to 0
// (G from the start, H1 from the end, whose weights fall the other way), as
// the symmetric ones do. zn is z^n, correctly rounded.
void circular_pole(double* line, int32_t n, double z, double zn)
{
    double g = line[0];
    double power = z;
    int32_t reach = 1;  // the terms of G taken: z^reach is the first power 0, or reach = n
    for (; reach < n && power != 0.0; ++reach) {
        g = g + power * line[reach];
        power = power * z;
    }
    double h1 = 0.0;
    for (int32_t m = reach < n ? n - reach : 1; m < n; ++m) {
        h1 = h1 * z + line[m];
    }
    const double period_sum = 1.0 - zn;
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
double tail_sum(const exponential_tail& tail, const double* poles, int32_t count, double z)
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
void advance_tail(exponential_tail* tail, const double* poles, int32_t count, double z,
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
    line_tails* tails)
{
    line_tails t{};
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

// z_k^n for every pole of a line length, correctly rounded: one pass over
// lines of one length takes them once.
struct line_powers {
    double zn[kMaxPoles];
};

line_powers powers_of_length(const double* poles, int32_t pole_count, int32_t n)
{
    line_powers p{};
    for (int32_t k = 0; k < pole_count; ++k) {
        p.zn[k] = correctly_rounded_power(poles[k], n);
    }
    return p;
}

void filter_line(double* line, int32_t n, const double* poles, int32_t pole_count,
    boundary_mode mode, const line_powers& powers, line_tails* tails)
{
    if (mode == boundary_mode::kFill || mode == boundary_mode::kMirror) {
        prefilter_line(line, n, poles, pole_count);
        return;
    }
    if (n < 1) {
        return;
    }
    if (n == 1) {
        // Every mode continues one sample into a constant line.
        if (mode == boundary_mode::kReplicate && tails != nullptr) {
            *tails = line_tails{};
            tails->left.constant = line[0];
            tails->right.constant = line[0];
        }
        return;
    }
    const double gain = line_gain(poles, pole_count);
    for (int32_t i = 0; i < n; ++i) {
        line[i] = line[i] * gain;
    }
    if (mode == boundary_mode::kReplicate) {
        replicate_poles(line, n, poles, pole_count, tails);
        return;
    }
    for (int32_t k = 0; k < pole_count; ++k) {
        if (mode == boundary_mode::kSymmetric) {
            symmetric_pole(line, n, poles[k], powers.zn[k]);
        } else {
            circular_pole(line, n, poles[k], powers.zn[k]);
        }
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

double tail_coefficient(const exponential_tail& tail, const double* poles,
    int32_t pole_count, int32_t j)
{
    double c = tail.constant;
    for (int32_t k = 0; k < pole_count; ++k) {
        c = c + tail.weight[k] * correctly_rounded_power(poles[k], j);
    }
    return c;
}

void prefilter_line_bounded(double* line, int32_t n, const double* poles,
    int32_t pole_count, boundary_mode mode, line_tails* tails)
{
    const bool powers_read = mode == boundary_mode::kSymmetric || mode == boundary_mode::kCircular;
    const line_powers powers = powers_read && n > 1 ? powers_of_length(poles, pole_count, n) : line_powers{};
    filter_line(line, n, poles, pole_count, mode, powers, tails);
}

namespace {

// z_k^j for j = 0 .. pad, every pole, at k * (pad + 1) + j: the tails'
// powers, taken once for the image.
std::vector<double> tail_powers(const double* poles, int32_t pole_count, int32_t pad)
{
    const size_t row = static_cast<size_t>(pad) + 1;
    std::vector<double> table(static_cast<size_t>(pole_count) * row);
    for (int32_t k = 0; k < pole_count; ++k) {
        for (int32_t j = 0; j <= pad; ++j) {
            table[k * row + j] = correctly_rounded_power(poles[k], j);
        }
    }
    return table;
}

// tail_coefficient with the powers from the table.
double tabled_tail(const exponential_tail& tail, const std::vector<double>& powers, int32_t pole_count,
    int32_t pad, int32_t j)
{
    const size_t row = static_cast<size_t>(pad) + 1;
    double c = tail.constant;
    for (int32_t k = 0; k < pole_count; ++k) {
        c = c + tail.weight[k] * powers[k * row + j];
    }
    return c;
}

// A filtered line of n coefficients at line[(pad .. pad + n) * step]
// continued over the pad on both sides.
void pad_line(double* line, int32_t n, int32_t pad, const std::vector<double>& powers, int32_t pole_count,
    boundary_mode mode, const line_tails& tails, std::ptrdiff_t step = 1)
{
    const auto c = [line, pad, step](int64_t i) -> double& { return line[(pad + i) * step]; };
    for (int32_t j = 1; j <= pad; ++j) {
        double before = 0.0;
        double after = 0.0;
        if (mode == boundary_mode::kReplicate) {
            before = tabled_tail(tails.left, powers, pole_count, pad, j);
            after = tabled_tail(tails.right, powers, pole_count, pad, j);
        } else if (mode != boundary_mode::kFill) {
            before = c(extended_index(-static_cast<int64_t>(j), n, mode));
            after = c(extended_index(static_cast<int64_t>(n) - 1 + j, n, mode));
        }
        c(-j) = before;
        c(static_cast<int64_t>(n) - 1 + j) = after;
    }
}

// kBlock lines of n samples side by side, sample i of line l at
// b[i * kBlock + l], filtered in lockstep: each line takes the operations
// filter_line gives it, in the same order (its bits), while the
// recursions of the block's lines, which do not wait on each other, run
// together. tails gets every line's replicate tails.
constexpr int32_t kBlock = 16;

void filter_block(double* b, int32_t n, const double* poles, int32_t pole_count, boundary_mode mode,
    const line_powers& powers, line_tails* tails)
{
    const auto at = [b](int64_t i, int32_t l) -> double& { return b[i * kBlock + l]; };
    if (mode == boundary_mode::kFill || mode == boundary_mode::kMirror || n < 2) {
        std::vector<double> line(static_cast<size_t>(n > 0 ? n : 0));
        for (int32_t l = 0; l < kBlock; ++l) {
            for (int32_t i = 0; i < n; ++i) line[i] = at(i, l);
            filter_line(line.data(), n, poles, pole_count, mode, powers, &tails[l]);
            for (int32_t i = 0; i < n; ++i) at(i, l) = line[i];
        }
        return;
    }
    const double gain = line_gain(poles, pole_count);
    for (int64_t i = 0; i < static_cast<int64_t>(n) * kBlock; ++i) {
        b[i] = b[i] * gain;
    }
    if (mode == boundary_mode::kReplicate) {
        for (int32_t l = 0; l < kBlock; ++l) {
            tails[l] = line_tails{};
            tails[l].left.constant = at(0, l);
            tails[l].right.constant = at(n - 1, l);
        }
    }
    for (int32_t k = 0; k < pole_count; ++k) {
        const double z = poles[k];
        // The starting values, line by line, as the pole functions above
        // form them; then the recursions of all the lines together.
        double right[kBlock];
        for (int32_t l = 0; l < kBlock; ++l) {
            if (mode == boundary_mode::kReplicate) {
                right[l] = tail_sum(tails[l].right, poles, k, z);
                at(0, l) = at(0, l) + tail_sum(tails[l].left, poles, k, z);
                continue;
            }
            const double zn = powers.zn[k];
            if (mode == boundary_mode::kSymmetric) {
                double g = 0.0;
                double power = 1.0;
                for (int32_t m = 0; m < n && power != 0.0; ++m) {
                    g = g + power * at(m, l);
                    power = power * z;
                }
                double h = 0.0;
                if (zn != 0.0) {
                    for (int32_t m = 0; m < n; ++m) h = h * z + at(m, l);
                }
                at(0, l) = at(0, l) + z * ((g + zn * h) / (1.0 - zn * zn));
            } else {
                double g = at(0, l);
                double power = z;
                int32_t reach = 1;
                for (; reach < n && power != 0.0; ++reach) {
                    g = g + power * at(reach, l);
                    power = power * z;
                }
                double h1 = 0.0;
                for (int32_t m = reach < n ? n - reach : 1; m < n; ++m) h1 = h1 * z + at(m, l);
                const double period_sum = 1.0 - zn;
                right[l] = z * g / period_sum;
                at(0, l) = (at(0, l) + z * h1) / period_sum;
            }
        }
        for (int64_t i = 1; i < n; ++i) {
            for (int32_t l = 0; l < kBlock; ++l) {
                at(i, l) = at(i - 1, l) * z + at(i, l);
            }
        }
        for (int32_t l = 0; l < kBlock; ++l) {
            if (mode == boundary_mode::kSymmetric) {
                at(n - 1, l) = (-z / (1.0 - z)) * at(n - 1, l);
            } else {
                at(n - 1, l) = (-z / (1.0 - z * z)) * (at(n - 1, l) + right[l]);
            }
        }
        for (int64_t i = static_cast<int64_t>(n) - 2; i >= 0; --i) {
            for (int32_t l = 0; l < kBlock; ++l) {
                at(i, l) = (at(i + 1, l) - at(i, l)) * z;
            }
        }
        if (mode == boundary_mode::kReplicate) {
            for (int32_t l = 0; l < kBlock; ++l) {
                advance_tail(&tails[l].left, poles, k, z, at(0, l));
                advance_tail(&tails[l].right, poles, k, z, at(n - 1, l));
            }
        }
    }
}

}  // namespace

void prefilter_image_bounded_plain(const_image_view input, int32_t order,
    boundary_mode mode, int32_t pad, image_view output)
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
    const std::vector<double> powers = mode == boundary_mode::kReplicate
        ? tail_powers(poles, pole_count, pad)
        : std::vector<double>();
    const bool powers_read = mode == boundary_mode::kSymmetric || mode == boundary_mode::kCircular;
    const line_powers row_powers = powers_read ? powers_of_length(poles, pole_count, width) : line_powers{};
    const line_powers column_powers = powers_read ? powers_of_length(poles, pole_count, height) : line_powers{};
    // kBlock lines at a time, side by side (filter_block): the rows from
    // either layout of the input, the columns from the rows' results, so
    // each pass reads and writes runs of neighbours.
    std::vector<double> rows(w * static_cast<size_t>(height));
    std::vector<double> block(static_cast<size_t>(output.width > output.height ? output.width : output.height)
        * kBlock);
    line_tails tails[kBlock];
    for (int32_t y0 = 0; y0 < height; y0 += kBlock) {
        const int32_t count = height - y0 < kBlock ? height - y0 : kBlock;
        std::fill(block.begin(), block.end(), 0.0);
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t l = 0; l < count; ++l) {
                block[static_cast<size_t>(x) * kBlock + l] = static_cast<double>(input.at(x, y0 + l));
            }
        }
        filter_block(block.data(), width, poles, pole_count, mode, row_powers, tails);
        for (int32_t l = 0; l < count; ++l) {
            double* row = rows.data() + static_cast<size_t>(y0 + l) * w;
            for (int32_t x = 0; x < width; ++x) {
                row[pad + x] = block[static_cast<size_t>(x) * kBlock + l];
            }
            pad_line(row, width, pad, powers, pole_count, mode, tails[l]);
        }
    }
    for (int32_t x0 = 0; x0 < padded_width; x0 += kBlock) {
        const int32_t count = padded_width - x0 < kBlock ? padded_width - x0 : kBlock;
        std::fill(block.begin(), block.end(), 0.0);
        double* inner = block.data() + static_cast<size_t>(pad) * kBlock;
        for (int32_t y = 0; y < height; ++y) {
            const double* row = rows.data() + static_cast<size_t>(y) * w + static_cast<size_t>(x0);
            for (int32_t l = 0; l < count; ++l) {
                inner[static_cast<size_t>(y) * kBlock + l] = row[l];
            }
        }
        filter_block(inner, height, poles, pole_count, mode, column_powers, tails);
        for (int32_t l = 0; l < count; ++l) {
            pad_line(block.data() + l, height, pad, powers, pole_count, mode, tails[l], kBlock);
        }
        for (int32_t y = 0; y < output.height; ++y) {
            for (int32_t l = 0; l < count; ++l) {
                output.at(x0 + l, y) = static_cast<float>(block[static_cast<size_t>(y) * kBlock + l]);
            }
        }
    }
}
