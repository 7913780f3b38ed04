#include "common/exact_arithmetic.h"

// The line kernel of antialias_image on Highway, built for every
// instruction set the library targets (projective/vector_targets.h); the
// taps' design and the scales of a frame beside it.

#include "projective/antialias_filter.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "projective/antialias_passes.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "projective/antialias_filter.cpp"
#include "projective/vector_targets.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace warp_antialias {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Each lane is one x, with the operations of weigh_lines_plain in its
// order (the centre tap, then each pair summed, weighed and added); the
// last partial vector by that code itself.
void weigh_lines(const float* const* lines, const float* taps, int32_t count, int32_t width, float* out)
{
    const hn::ScalableTag<float> d;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
    const int32_t reach = count / 2;
    int32_t x = 0;
    for (; x + lanes <= width; x += lanes) {
        auto sum = hn::Mul(hn::Set(d, taps[reach]), hn::LoadU(d, lines[reach] + x));
        for (int32_t k = 1; k <= reach; ++k) {
            const auto pair = hn::Add(hn::LoadU(d, lines[reach - k] + x), hn::LoadU(d, lines[reach + k] + x));
            sum = hn::Add(sum, hn::Mul(hn::Set(d, taps[reach + k]), pair));
        }
        hn::StoreU(sum, d, out + x);
    }
    if (x < width) {
        std::vector<const float*> rest(static_cast<std::size_t>(count));
        for (int32_t k = 0; k < count; ++k) rest[static_cast<std::size_t>(k)] = lines[k] + x;
        weigh_lines_plain(rest.data(), taps, count, width - x, out + x);
    }
}

int64_t dispatched_target()
{
    return HWY_TARGET;
}

}  // namespace HWY_NAMESPACE
}  // namespace warp_antialias
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace warp_antialias {
HWY_EXPORT(weigh_lines);
HWY_EXPORT(dispatched_target);
}  // namespace warp_antialias

// Unqualified, as from inside the kernels' namespace: where the baseline is
// the only target the dispatch becomes a direct call into its namespace.
using namespace warp_antialias;

void antialias_scales(const projective_frame& f, double* x_scale, double* y_scale)
{
    // A sampling frame steps ux, vy input pixels per output pixel; an output
    // frame puts ux, vy output pixels on each input pixel.
    const double ux = std::fabs(static_cast<double>(f.ux));
    const double vy = std::fabs(static_cast<double>(f.vy));
    *x_scale = f.in_output ? 1.0 / ux : ux;
    *y_scale = f.in_output ? 1.0 / vy : vy;
}

namespace {

// I0, the modified Bessel function of the first kind, by its power series,
// which converges for every argument the window takes (at most beta).
double bessel_i0(double x)
{
    const double q = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 60; ++k) {
        term = term * q / (static_cast<double>(k) * static_cast<double>(k));
        sum = sum + term;
    }
    return sum;
}

// The Kaiser-windowed sinc cut at 1 / (2 period) cycles per sample, the
// window (shape beta) reaching span samples to either side: taps at the
// whole samples within it, normalised to sum 1 in double, each rounded once
// to single.
std::vector<float> windowed_sinc_taps(double period, double span, double beta)
{
    const int32_t reach = static_cast<int32_t>(std::floor(span));
    const double pi = 3.14159265358979323846;
    std::vector<double> exact(static_cast<std::size_t>(2 * reach + 1));
    double total = 0.0;
    for (int32_t k = -reach; k <= reach; ++k) {
        const double x = static_cast<double>(k) / period;
        const double sinc = k == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
        const double r = static_cast<double>(k) / span;
        const double window = bessel_i0(beta * std::sqrt(1.0 - r * r)) / bessel_i0(beta);
        exact[static_cast<std::size_t>(k + reach)] = sinc * window;
        total = total + sinc * window;
    }
    std::vector<float> taps(exact.size());
    // The two halves are rounded from the same doubles, so the filter stays
    // symmetric and moves no feature.
    for (int32_t k = 0; k <= reach; ++k) {
        const float tap = static_cast<float>(exact[static_cast<std::size_t>(reach + k)] / total);
        taps[static_cast<std::size_t>(reach + k)] = tap;
        taps[static_cast<std::size_t>(reach - k)] = tap;
    }
    return taps;
}

}  // namespace

std::vector<float> antialias_taps(double scale)
{
    if (!(scale > 1.0) || !std::isfinite(scale)) {
        throw std::invalid_argument("antialias_taps: the shrink must be finite and above 1");
    }
    const double span = kAntialiasReach * scale;
    if (span > 1.0e6) {
        throw std::length_error("antialias_taps: the filter would be too long");
    }
    return windowed_sinc_taps(scale, span, kAntialiasBeta);
}

std::vector<float> footprint_taps(int32_t k)
{
    if (k < 2) {
        throw std::invalid_argument("footprint_taps: the grid must be finer than the output's");
    }
    if (k > kFootprintLargestFactor) {
        throw std::length_error("footprint_taps: the filter would be too long");
    }
    const double samples = static_cast<double>(k);
    return windowed_sinc_taps(samples * 0.5 / kFootprintCut, kFootprintReach * samples, kFootprintBeta);
}

void antialias_weigh_lines(const float* const* lines, const float* taps, int32_t count, int32_t length, float* out)
{
    HWY_DYNAMIC_DISPATCH(weigh_lines)(lines, taps, count, length, out);
}

void antialias_image(const_image_view input, const std::vector<float>& x_taps,
    const std::vector<float>& y_taps, boundary_mode mode, float background, image_view output)
{
    antialias_passes(input, x_taps, y_taps, mode, background, output,
        [](const float* const* lines, const float* taps, int32_t count, int32_t width, float* out) {
            HWY_DYNAMIC_DISPATCH(weigh_lines)(lines, taps, count, width, out);
        });
}

void antialias_image_plain(const_image_view input, const std::vector<float>& x_taps,
    const std::vector<float>& y_taps, boundary_mode mode, float background, image_view output)
{
    antialias_passes(input, x_taps, y_taps, mode, background, output, weigh_lines_plain);
}

int64_t antialias_dispatched_target()
{
    return HWY_DYNAMIC_DISPATCH(dispatched_target)();
}
#endif  // HWY_ONCE
