#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/call_error.h"
#include "common/column_bands.h"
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

// Why an output frame cannot serve for a width x height input, or null when
// it can. The output-frame mode inverts the map, so p1, p2 and p3 must not
// lie on one line and the map's determinant must be finite and non-zero in
// single precision. With a fourth point the map is projective, and its
// denominator D(u, v) = 1 + ga u / width + gb v / height (the stored ga, gb)
// must stay positive over the whole input, the closed rectangle
// [0, width] x [0, height] that sampling reaches: where D reaches zero the
// input runs through infinity, and where it is negative the inverse reads
// the input for result pixels on the far side of the horizon. D is 1 at the
// origin and affine, so it is positive over the rectangle exactly when it
// is positive at the three other corners, 1 + ga, 1 + gb and 1 + ga + gb;
// these signs are decided exactly. Result pixels beyond the horizon of a
// frame that passes this test map back outside the input and take the
// background, as they should.
const char* output_frame_refusal(const projwarp_points& points, int32_t width, int32_t height);

// Why a sampling frame is refused, or null when it is taken. A four-point
// frame is exactly affine when p4 = p2 + p3 - p1; where such a frame is
// degenerate (p1, p2, p3 on one line, or coincident) its projective
// coefficients are not finite, and it is replaced by its three-point form,
// which reads along the line. Any other four points whose projective
// coefficients are not finite in single precision describe no map and are
// refused.
const char* settle_sampling_frame(projwarp_points* points);

// One page: the input view resampled into the output view, whose size is the
// result's, through the points with the settings. work: the threads the
// page may start (the gateway's from settings.threads) and its interrupt
// (common/call_work.h); the same bits for every thread count.
void projwarp_resample_view(const_image_view input, image_view output,
    const projwarp_points& points, const projwarp_settings& settings,
    const call_work& work = call_work{});

// projwarp_resample_view into an out_width x out_height result made band by
// band through the sink (common/column_bands.h), the same bits.
void projwarp_resample_bands(const_image_view input, int32_t out_width, int32_t out_height,
    const column_band_sink& sink, const projwarp_points& points, const projwarp_settings& settings,
    const call_work& work = call_work{});
