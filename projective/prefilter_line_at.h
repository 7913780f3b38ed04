#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>
#include <vector>

#include "common/correctly_rounded_power.h"
#include "projective/boundary_mode.h"
#include "projective/boundary_prefilter.h"

// prefilter_line and causal_init over a line held anywhere: line.get(i) and
// line.set(i, v) read and write sample i. The same operations in the same
// order as on an array, so the same bits wherever the samples live; the
// array forms are these on a pointer. The prefilter uses them to filter the
// lines of thin images where their samples wait between the passes, in the
// output's own pixels and its panels, with no line-sized buffer besides.

// Sample i of an array.
struct array_line {
    double* samples;
    double get(int32_t i) const { return samples[i]; }
    void set(int32_t i, double value) const { samples[i] = value; }
};

// Sample i of an array that is only read.
struct read_only_line {
    const double* samples;
    double get(int32_t i) const { return samples[i]; }
};

double line_gain(const double* poles, int32_t pole_count);

template <class Line>
double causal_init_at(const Line& line, int32_t n, double z)
{
    if (n <= 0) {
        return 0.0;
    }
    if (n == 1) {
        // A one-sample line mirrors into a constant one: sum of z^k * c[0].
        return line.get(0) / (1.0 - z);
    }
    const double p = correctly_rounded_power(z, n - 1);
    const double r = 1.0 / z;
    double u = p * p * r;
    double v = z;
    double s = p * line.get(n - 1) + line.get(0);
    for (int32_t k = 1; k <= n - 2; ++k) {
        s = s + (u + v) * line.get(k);
        u = u * r;
        v = v * z;
    }
    return s / (1.0 - v * v);
}

template <class Line>
void prefilter_line_at(const Line& line, int32_t n, const double* poles, int32_t pole_count)
{
    // A single sample is its own coefficient (a mirrored constant line), and
    // the recursions below need two samples to start.
    if (n < 2) {
        return;
    }
    const double gain = line_gain(poles, pole_count);
    for (int32_t i = 0; i < n; ++i) {
        line.set(i, line.get(i) * gain);
    }
    for (int32_t k = 0; k < pole_count; ++k) {
        const double z = poles[k];
        line.set(0, causal_init_at(line, n, z));
        double previous = line.get(0);
        for (int32_t i = 1; i < n; ++i) {
            previous = previous * z + line.get(i);
            line.set(i, previous);
        }
        const double last = (z / (z * z - 1.0)) * (z * line.get(n - 2) + line.get(n - 1));
        line.set(n - 1, last);
        double next = last;
        for (int32_t i = n - 2; i >= 0; --i) {
            next = (next - line.get(i)) * z;
            line.set(i, next);
        }
    }
}

// A line of the lane pass filtered alone under a mode: fill and mirror are
// prefilter_line's, symmetric and circular prefilter_line_bounded's, whose
// start sums read the line in both directions; a line held anywhere is
// copied out for them (one line of doubles).
inline void prefilter_line_moded(double* line, int32_t n, const double* poles, int32_t pole_count,
    boundary_mode mode)
{
    prefilter_line_bounded(line, n, poles, pole_count, mode, nullptr);
}

template <class Line>
void prefilter_line_moded_at(const Line& line, int32_t n, const double* poles, int32_t pole_count,
    boundary_mode mode)
{
    if (mode == boundary_mode::kFill || mode == boundary_mode::kMirror) {
        prefilter_line_at(line, n, poles, pole_count);
        return;
    }
    std::vector<double> samples(static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; ++i) samples[i] = line.get(i);
    prefilter_line_bounded(samples.data(), n, poles, pole_count, mode, nullptr);
    for (int32_t i = 0; i < n; ++i) line.set(i, samples[i]);
}
