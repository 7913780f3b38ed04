#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/call_error.h"
#include "common/image_view.h"
#include "projwarp/projwarp_options.h"

// The frame points of a projwarp call, converted to single: p1, p2, p3 and,
// for four rows of P, p4.
struct projwarp_points {
    float x[4];
    float y[4];
    bool has_fourth;
};

// P as the host holds it: `rows` x `columns` doubles, column-major. It must
// be 3 x 2 or 4 x 2 with every value finite in single precision; false with
// "projwarp:badPoints" otherwise.
bool read_projwarp_points(const double* values, int64_t rows, int64_t columns,
    projwarp_points* points, call_error* error);

// [rows cols] of the result from `count` doubles: two non-negative whole
// numbers. False with "projwarp:badSize", or "projwarp:tooLarge" for a side
// beyond 2^31 - 1.
bool read_output_size(const double* values, int64_t count, int32_t* out_rows,
    int32_t* out_columns, call_error* error);

// Whether the map an output frame describes for a width x height input can be
// inverted, as the output-frame mode must: p1, p2, p3 not on one line, a
// non-zero, finite determinant and, with a fourth point, finite projective
// coefficients with g + 1 != 0.
bool output_frame_invertible(const projwarp_points& points, int32_t width, int32_t height);

// One page: the input view resampled into the output view, whose size is the
// result's, through the points with the settings.
void projwarp_resample_view(const_image_view input, image_view output,
    const projwarp_points& points, const projwarp_settings& settings);
