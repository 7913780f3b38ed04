#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/column_bands.h"
#include "common/pixel_buffer.h"
#include "common/image_view.h"
#include "projective/boundary_mode.h"

// Resamples the image to the same number of columns and
// trunc(float(height) * (1 / tilt)) rows with cubic B-splines, background 0.
PixelBuffer tilt_resample(const PixelBuffer& input, int32_t width, int32_t height,
    float tilt, int32_t* out_width, int32_t* out_height);

// The result size of tilt_resample, refused (std::length_error) where it
// cannot be represented.
void tilt_output_size(int32_t width, int32_t height, float tilt,
    int32_t* out_width, int32_t* out_height);
// tilt_resample over views: output must have the size tilt_output_size gives.
// boundary: how the image is continued past its edges (fill: by 0, the
// coefficients 0 beyond them; see projective/boundary_mode.h). work: the
// threads the call may start and its interrupt (common/call_work.h); the
// same bits for every thread count. antialias: where the tilt shrinks the
// rows (tilt > 1), they are low-passed first (projective/antialias_filter.h);
// else the same bits as without.
void tilt_resample_view(const_image_view input, float tilt, image_view output,
    boundary_mode boundary = boundary_mode::kFill, const call_work& work = call_work{}, bool antialias = false);
// tilt_resample_view into a result of the size tilt_output_size gives, made
// band by band through the sink (common/column_bands.h): the same bits.
void tilt_resample_bands(const_image_view input, float tilt, const column_band_sink& sink,
    boundary_mode boundary = boundary_mode::kFill, const call_work& work = call_work{}, bool antialias = false);
