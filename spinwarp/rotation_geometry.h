#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

#include "spinwarp/rotation_frame.h"

// Everything a rotation scan needs before its first output pixel, shared by
// the fast scan and the plain reference scan so that both see the same canvas.
//
// Refuses, before anything is written: a non-finite angle and an input
// of input_pixels holding fewer than width * height (std::invalid_argument); negative
// sizes, corners whose floors do not fit in int32_t and canvas sides that do
// not fit in int32_t (std::length_error). Then writes *out_width and
// *out_height, and only after that refuses a canvas whose element count does
// not fit in int32_t (std::length_error).
//
// Returns the frame: (c, s) the rounded cosine and sine, (x_min, y_min) the
// frame point of output pixel (0, 0), (off_x, off_y) the source offsets. The
// canvas holds *out_width * *out_height pixels, which fits in int32_t.
rotation_frame prepare_rotation(std::size_t input_pixels, int32_t width, int32_t height, float angle,
    bool keep_size, int32_t* out_width, int32_t* out_height);
