#include "common/exact_arithmetic.h"
#include "projwarp/projwarp_frame.h"

#include <cmath>

#include "projective/projective_frame.h"
#include "projective/projective_resample.h"
#include "projective/resample_request.h"

namespace {

// The engine's frame from the points the host gave.
frame_points frame_points_of(const projwarp_points& points, bool in_output)
{
    frame_points f{};
    f.in_output = in_output;
    f.has_fourth = points.has_fourth;
    for (int k = 0; k < (points.has_fourth ? 4 : 3); ++k) {
        f.x[k] = points.x[k];
        f.y[k] = points.y[k];
    }
    return f;
}

}  // namespace

bool read_projwarp_points(const double* values, int64_t rows, int64_t columns,
    projwarp_points* points, call_error* error)
{
    if (!((rows == 3 || rows == 4) && columns == 2)) {
        set_call_error(error, "projwarp:badPoints",
            "the points must be a 3 x 2 or 4 x 2 matrix of [x y] rows; got %lld x %lld",
            static_cast<long long>(rows), static_cast<long long>(columns));
        return false;
    }
    // Values are stored column by column: all x first, then all y. With rows = 3, the second point
    // is values[1] and values[4].
    for (int64_t r = 0; r < rows; ++r) {
        const float x = static_cast<float>(values[r]);
        const float y = static_cast<float>(values[r + rows]);
        // Tested after narrowing, so a finite double such as 1e39, which overflows to infinity in
        // single precision, is refused too. Rows before the bad one have already been written to
        // points by then.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            set_call_error(error, "projwarp:badPoints",
                "the points must be finite in single precision (row %lld)",
                static_cast<long long>(r + 1));
            return false;
        }
        points->x[r] = x;
        points->y[r] = y;
    }
    points->has_fourth = rows == 4;
    return true;
}

bool read_output_size(const double* values, int64_t count, int32_t* out_rows,
    int32_t* out_columns, call_error* error)
{
    if (count != 2) {
        set_call_error(error, "projwarp:badSize",
            "the output size must be [rows cols]; got %lld elements", static_cast<long long>(count));
        return false;
    }
    // Both sides are held here until they pass, so a bad second side leaves the caller's outputs
    // untouched.
    int32_t sides[2];
    for (int k = 0; k < 2; ++k) {
        const double side = values[k];
        // The negated comparison also refuses NaN. Infinity equals its own floor and gets past
        // this test, to be caught by the upper limit below; zero is accepted.
        if (!(side >= 0.0) || side != std::floor(side)) {
            set_call_error(error, "projwarp:badSize",
                "the output size must be two non-negative whole numbers");
            return false;
        }
        if (side > 2147483647.0) {
            set_call_error(error, "projwarp:tooLarge",
                "an output side beyond 2^31 - 1 was asked for");
            return false;
        }
        sides[k] = static_cast<int32_t>(side);
    }
    *out_rows = sides[0];
    *out_columns = sides[1];
    return true;
}

namespace {

// a + b as the pair (sum, err) with sum = fl(a + b) and sum + err exactly
// a + b (Knuth's two-sum; exact in double for any two finite singles).
struct exact_sum {
    double sum;
    double err;
};

exact_sum two_sum(double a, double b)
{
    const double sum = a + b;
    const double b_part = sum - a;
    const double err = (a - (sum - b_part)) + (b - b_part);
    return {sum, err};
}

// Whether 1 + a + b > 0 exactly for singles a and b. Rounding to nearest
// is monotone and -1 is a double, so the rounded sum decides unless it is
// -1 itself; then the sign of its error does.
bool one_plus_sum_positive(float a, float b)
{
    const exact_sum s = two_sum(a, b);
    return s.sum > -1.0 || (s.sum == -1.0 && s.err > 0.0);
}

// Whether a + b == c + d exactly for singles: two-sum's pair is unique for
// each exact sum.
bool sums_equal(float a, float b, float c, float d)
{
    const exact_sum left = two_sum(a, b);
    const exact_sum right = two_sum(c, d);
    return left.sum == right.sum && left.err == right.err;
}

projective_frame frame_of(const projwarp_points& points, int32_t width, int32_t height,
    bool in_output)
{
    return make_projective_frame(width, height, 1, 1, frame_points_of(points, in_output));
}

bool projective_part_finite(const projective_frame& f)
{
    return std::isfinite(f.ga) && std::isfinite(f.gb);
}

}  // namespace

const char* output_frame_refusal(const projwarp_points& points, int32_t width, int32_t height)
{
    // An empty input is sampled nowhere, but the frame is still judged on a
    // size that divides.
    const projective_frame f = frame_of(points, width > 0 ? width : 1, height > 0 ? height : 1, true);
    // Collinear points can leave a tiny non-zero det after the divisions by
    // the sizes are rounded, so their cross product is tested as well, in
    // double, where it is exactly 0 for points on one line with small
    // coordinates.
    const double ax = static_cast<double>(points.x[1]) - points.x[0];
    const double ay = static_cast<double>(points.y[1]) - points.y[0];
    const double bx = static_cast<double>(points.x[2]) - points.x[0];
    const double by = static_cast<double>(points.y[2]) - points.y[0];
    if (ax * by - ay * bx == 0.0) {
        return "the points give an output frame that cannot be inverted: p1, p2 and p3 lie on "
               "one line (or coincide)";
    }
    // Points apart, but by spans whose products leave single precision.
    if (!std::isfinite(f.det)) {
        return "the points give an output frame too large to invert in single precision: its "
               "map's determinant overflows";
    }
    if (f.det == 0.0f) {
        return "the points give an output frame too small or too flat to invert in single "
               "precision: its map's determinant is 0";
    }
    if (!points.has_fourth) {
        return nullptr;
    }
    if (!projective_part_finite(f)) {
        return "the points give no projective output frame in single precision: p4 lies on the "
               "line through p2 and p3, or the points are too far apart or too close";
    }
    if (!(f.ga > -1.0f && f.gb > -1.0f && one_plus_sum_positive(f.ga, f.gb))
        || !std::isfinite(f.ga_ratio) || !std::isfinite(f.gb_ratio)) {
        return "the output frame passes through infinity: its projective denominator reaches "
               "zero or changes sign over the image (p1, p2, p4, p3 in this order are not the "
               "corners of a convex quadrilateral)";
    }
    return nullptr;
}

const char* settle_sampling_frame(projwarp_points* points)
{
    if (!points->has_fourth || projective_part_finite(frame_of(*points, 1, 1, false))) {
        return nullptr;
    }
    const float* x = points->x;
    const float* y = points->y;
    if (sums_equal(x[3], x[0], x[1], x[2]) && sums_equal(y[3], y[0], y[1], y[2])) {
        points->has_fourth = false;
        return nullptr;
    }
    return "the points give no projective sampling frame in single precision: p1, p2 and p3 "
           "lie on one line, p4 on the line through p2 and p3, or the points are too far apart "
           "or too close";
}

namespace {

resample_request request_of(const projwarp_points& points, const projwarp_settings& settings,
    const call_work& work)
{
    resample_request request{};
    request.work = work;
    request.frame = frame_points_of(points, settings.frame_in_output);
    request.order = settings.order;
    request.keys_a = settings.order == -3 ? settings.keys_a : 0.0f;
    request.background = settings.background;
    request.boundary = settings.boundary;
    request.antialias = settings.antialias;
    return request;
}

}  // namespace

void projwarp_resample_view(const_image_view input, image_view output,
    const projwarp_points& points, const projwarp_settings& settings,
    const call_work& work)
{
    projective_resample_view(input, output, request_of(points, settings, work));
}

void projwarp_resample_bands(const_image_view input, int32_t out_width, int32_t out_height,
    const column_band_sink& sink, const projwarp_points& points, const projwarp_settings& settings,
    const call_work& work)
{
    projective_resample_bands(input, out_width, out_height, request_of(points, settings, work), sink);
}
