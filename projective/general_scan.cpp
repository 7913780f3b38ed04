#include "common/exact_arithmetic.h"
// The general scan: the per-pixel values of the scalar part, the vector
// scan's dispatch by order, and the call. Highway compiles this file once
// per vector target (foreach_target.h includes it again for each); the
// scalar part is compiled once. Its parts hold the algorithm:
//   general_lanes-inl.h      the lanes and their conversions
//   general_positions-inl.h  the input positions of a stretch of a line
//   general_weights-inl.h    the interpolation weights, lane by lane
//   general_folds-inl.h      the taps' indices under a boundary mode
//   general_taps-inl.h       the values at a vector of positions
//   general_prefetch-inl.h   the next tile's input, asked for ahead of time
//   general_walk-inl.h       the walk over lines, tiles and stretches
//   general_scan_tuning.h    their tuning constants
#ifndef WARP_GENERAL_SCAN_SCALAR_PART
#define WARP_GENERAL_SCAN_SCALAR_PART

#include "projective/general_scan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "projective/spline_weights.h"
#include "projective/tap_sums.h"

// The vector scan computes, lane by lane, exactly what the per-pixel scan
// computes for one pixel: the same single and double steps in the same order
// (single steps in float lanes, double steps in double lanes made by
// promoting the float lanes and demoted where the per-pixel code rounds to
// single), the same outside test, floors and weights, and the tap sum
// (wy * wx) * c, rows outer, columns inner, added in single. Multiplies and
// adds stay separate operations: a fused multiply-add would round once where
// the defined arithmetic rounds twice. Under fill, pixels whose support
// leaves the input go to the per-pixel code, one lane at a time; under a
// boundary mode the lanes fold each tap's index by the mode, and only
// pixels whose floors lie beyond 2^30 (or NaN) take the per-pixel code.
//
// One exception keeps the bits: a double step of two floats whose result is
// rounded to single (x + 0.5, s + 1, 1 - t, ...) is taken in float lanes.
// A double carries at least twice the float's 24 bits plus two, so for a
// sum, difference, product or quotient of two floats, rounding first to
// double and then to single ends on the float that rounding once gives
// (S. A. Figueroa, "When is double rounding innocuous?", ACM SIGNUM
// Newsletter 30(3), 1995). That spares two conversions per step.
//
// A vector holds as many pixels as the target has double lanes (4 for AVX2,
// 8 for AVX-512): every pixel needs double steps, and keeping the float lanes
// of a pixel beside its double lanes spares the halving and joining of
// registers.

namespace {

// The taps of an input read as zero-extended (outside it: the background).
struct plain_taps {
    const_image_view source;
    float background;

    float nearest(float xpos, float ypos) const { return nearest_at(source, background, xpos, ypos); }

    template <int Taps, typename FillWeights>
    float interpolate(float xpos, float ypos, const FillWeights& fill) const
    {
        return interpolate_at<Taps>(source, background, xpos, ypos, fill);
    }
};

// The taps of an input read under a boundary mode.
struct mode_taps {
    const bounded_source& bounds;
    float background;

    float nearest(float xpos, float ypos) const
    {
        return bounded_nearest_at(bounds.source, bounds.ax.mode, background, xpos, ypos);
    }

    template <int Taps, typename FillWeights>
    float interpolate(float xpos, float ypos, const FillWeights& fill) const
    {
        return bounded_interpolate_at<Taps>(bounds, background, xpos, ypos, fill);
    }
};

// The pixel at (xpos, ypos) under the job's order, from the taps `at` reads.
template <class TapReader>
float scan_pixel(const general_scan_job& job, const TapReader& at, float xpos, float ypos)
{
    switch (job.order) {
    case 0:
        return at.nearest(xpos, ypos);
    case 1:
        return at.template interpolate<2>(xpos, ypos, [](float* w, float t) { linear_weights(w, t); });
    case -3: {
        const float a = job.keys_a;
        return at.template interpolate<4>(xpos, ypos, [a](float* w, float t) { keys_weights(w, t, a); });
    }
    case 3:
        return at.template interpolate<4>(xpos, ypos, [](float* w, float t) { cubic_spline_weights(w, t); });
    default:
        break;
    }
    const double* table = job.table;
    const int32_t n = job.order;
    const auto fill = [table, n](float* w, float t) { spline_weights(w, t, table, n); };
    switch (n) {
    case 5: return at.template interpolate<6>(xpos, ypos, fill);
    case 7: return at.template interpolate<8>(xpos, ypos, fill);
    case 9: return at.template interpolate<10>(xpos, ypos, fill);
    default: return at.template interpolate<12>(xpos, ypos, fill);
    }
}

}  // namespace

float general_scan_pixel(const general_scan_job& job, float xpos, float ypos)
{
    if (job.bounds != nullptr) {
        return scan_pixel(job, mode_taps{*job.bounds, job.background}, xpos, ypos);
    }
    return scan_pixel(job, plain_taps{job.source, job.background}, xpos, ypos);
}

void general_scan_pixels(const general_scan_job& job, int32_t line, int32_t from)
{
    image_view out = job.output;
    const bool columns_inner = out.y_step == 1 && out.x_step != 1;
    const int32_t length = columns_inner ? out.height : out.width;
    for (int32_t k = from; k < length; ++k) {
        const int32_t i = columns_inner ? line : k;
        const int32_t j = columns_inner ? k : line;
        float xpos, ypos;
        frame_position(*job.frame, job.x_offset + i, job.y_offset + j, xpos, ypos);
        out.at(i, j) = general_scan_pixel(job, xpos, ypos);
    }
}

#endif  // WARP_GENERAL_SCAN_SCALAR_PART

#include "projective/vector_targets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "projective/general_scan.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include "hwy/highway.h"
#include "projective/lane_helpers-inl.h"

// The vector scan's parts, each building on those before it. A target
// without double lanes takes the per-pixel scan instead (scan_target below).
#if HWY_HAVE_FLOAT64
#include "projective/general_lanes-inl.h"
#include "projective/general_weights-inl.h"
#include "projective/general_positions-inl.h"
#include "projective/general_folds-inl.h"
#include "projective/general_taps-inl.h"
#include "projective/general_prefetch-inl.h"
#include "projective/general_walk-inl.h"
#endif

HWY_BEFORE_NAMESPACE();
namespace warp_general_scan {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_HAVE_FLOAT64

void scan_target(const general_scan_job* job_pointer)
{
    const general_scan_job& job = *job_pointer;
    switch (job.order) {
    case 0: walk_lines(job, nearest_chunk{job}); return;
    case 1: walk_lines(job, tap_chunk<linear_lanes>(job, linear_lanes{})); return;
    case -3: walk_lines(job, tap_chunk<keys_lanes>(job, keys_lanes{job.keys_a})); return;
    case 3: walk_lines(job, tap_chunk<cubic_spline_lanes>(job, cubic_spline_lanes{})); return;
    case 5: walk_lines(job, tap_chunk<spline_lanes<6>>(job, spline_lanes<6>{job.table})); return;
    case 7: walk_lines(job, tap_chunk<spline_lanes<8>>(job, spline_lanes<8>{job.table})); return;
    case 9: walk_lines(job, tap_chunk<spline_lanes<10>>(job, spline_lanes<10>{job.table})); return;
    default: walk_lines(job, tap_chunk<spline_lanes<12>>(job, spline_lanes<12>{job.table})); return;
    }
}

#else  // no double lanes on this target: the per-pixel scan

void scan_target(const general_scan_job* job_pointer)
{
    const general_scan_job& job = *job_pointer;
    const image_view out = job.output;
    const bool columns_inner = out.y_step == 1 && out.x_step != 1;
    const int32_t lines = columns_inner ? out.width : out.height;
    for (int32_t line = 0; line < lines; ++line) {
        general_scan_pixels(job, line, 0);
    }
}

#endif  // HWY_HAVE_FLOAT64

}  // namespace HWY_NAMESPACE
}  // namespace warp_general_scan
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace warp_general_scan {
HWY_EXPORT(scan_target);
}  // namespace warp_general_scan

// The dispatch names the kernel unqualified, as from inside its namespace:
// where only one target is built (a -march build whose baseline is the best
// target) it names the target's namespace in place, which a qualified name
// would break.
using namespace warp_general_scan;

namespace {

// Whether every element of the view lies within int32_t of its first, the
// reach of the tap offsets.
bool offsets_fit_int32(const_image_view v)
{
    if (v.width <= 0 || v.height <= 0) {
        return true;
    }
    const int64_t reach = static_cast<int64_t>(v.width - 1) * std::llabs(static_cast<long long>(v.x_step))
        + static_cast<int64_t>(v.height - 1) * std::llabs(static_cast<long long>(v.y_step));
    return reach <= INT32_MAX;
}

// Whether the lanes can fold the taps of a mode: offsets within int32_t
// in what the mode reads, and axes short enough that a period (twice an
// axis) and the folded floors' taps stay within it.
bool folds_fit_int32(const bounded_source* bounds)
{
    if (bounds == nullptr) {
        return true;
    }
    constexpr int32_t kLongestAxis = 1 << 29;
    return offsets_fit_int32(bounds->source) && bounds->ax.size <= kLongestAxis && bounds->ay.size <= kLongestAxis
        && bounds->ax.offset <= kLongestAxis && bounds->ay.offset <= kLongestAxis;
}

}  // namespace

bool general_scan(const general_scan_job& job)
{
    if (!offsets_fit_int32(job.source) || !folds_fit_int32(job.bounds)) {
        return false;
    }
    HWY_DYNAMIC_DISPATCH(scan_target)(&job);
    return true;
}

#endif  // HWY_ONCE
