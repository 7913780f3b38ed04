#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "projective/projective_positions.h"
#include "projective/resample_request.h"

// The frame's quantities from its points, for an input of width x height
// and an output of out_width x out_height.
projective_frame make_projective_frame(int32_t width, int32_t height,
    int32_t out_width, int32_t out_height, const frame_points& points);

// Input position of output pixel (i, j) in the frame's mode.
inline void frame_position(const projective_frame& f, int32_t i, int32_t j,
    float& xpos, float& ypos)
{
    if (f.in_output) {
        output_frame_position(f, i, j, xpos, ypos);
    } else {
        sampling_frame_position(f, i, j, xpos, ypos);
    }
}
