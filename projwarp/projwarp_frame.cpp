/*
 * Turns raw double arrays into validated warp arguments and passes them to the projective
 * resampler. The two readers check shape and range, narrow the values, and on failure fill the
 * error and return false. The invertibility test builds a frame from the points already read and
 * judges its terms, without touching pixels. The resampling call does no checking of its own, so
 * reading and testing have to come before it.
 */
#include "common/exact_arithmetic.h"
#include "projwarp/projwarp_frame.h"

#include <cmath>

#include "projective/projective_frame.h"
#include "projective/projective_resample.h"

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

bool output_frame_invertible(const projwarp_points& points, int32_t width, int32_t height)
{
    // An empty input is sampled nowhere, but the frame is still judged on a
    // size that divides.
    const int32_t w = width > 0 ? width : 1;
    const int32_t h = height > 0 ? height : 1;
    // Always set here, whatever the settings say, so the answer concerns the output-frame case
    // only.
    const int frame_in_output = 1;
    const ProjectiveFrame f = make_projective_frame(w, h, 1, 1, &frame_in_output,
        points.x[0], points.y[0], points.x[1], points.y[1], points.x[2], points.y[2],
        points.has_fourth ? &points.x[3] : nullptr, points.has_fourth ? &points.y[3] : nullptr);
    // Collinear points can leave a tiny non-zero det after the divisions by
    // the sizes are rounded, so their cross product is tested as well, in
    // double, where it is exactly 0 for points on one line with small
    // coordinates.
    const double ax = static_cast<double>(points.x[1]) - points.x[0];
    const double ay = static_cast<double>(points.y[1]) - points.y[0];
    const double bx = static_cast<double>(points.x[2]) - points.x[0];
    const double by = static_cast<double>(points.y[2]) - points.y[0];
    // For (0,0), (1,1), (2,2) the cross product is 1 * 2 - 1 * 2 = 0, so the points are refused
    // even if rounding left det non-zero.
    const bool affine_ok = std::isfinite(f.det) && f.det != 0.0f && ax * by - ay * bx != 0.0;
    const bool projective_ok = std::isfinite(f.ga) && std::isfinite(f.gb)
        && f.ga != -1.0f && f.gb != -1.0f && std::isfinite(f.ga_ratio) && std::isfinite(f.gb_ratio);
    return affine_ok && projective_ok;
}

void projwarp_resample_view(const_image_view input, image_view output,
    const projwarp_points& points, const projwarp_settings& settings)
{
    // Needs a named variable because the flag is passed by address, with null when the setting is
    // off. The fourth point follows the same pattern.
    const int frame_in_output = 1;
    projective_resample_view(input, output, &settings.background, &settings.order,
        &settings.keys_a, settings.frame_in_output ? &frame_in_output : nullptr,
        points.x[0], points.y[0], points.x[1], points.y[1], points.x[2], points.y[2],
        points.has_fourth ? &points.x[3] : nullptr, points.has_fourth ? &points.y[3] : nullptr);
}
