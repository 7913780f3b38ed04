#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/image_view.h"
#include "common/pixel_buffer.h"

// Where a turn's canvas lies and where its pixels read: output pixel (X, Y)
// is the frame point (x, y) = (x_min + X, y_min + Y), whose source position
// is u = (x*c - y*s) + off_x, v = (y*c + x*s) + off_y in the input.
struct rotation_frame {
    float c;
    float s;
    int32_t x_min;
    int32_t y_min;
    float off_x;
    float off_y;
};

// A turn of in onto out, whose size is the canvas of frame: the fast walk or
// the plain scan.
using view_turn = void (*)(const_image_view in, image_view out, const rotation_frame& frame, float background);

// The buffer entry points' contract (rotate_bilinear.h) around a turn of
// views: prepare_rotation's refusals, then the canvas's size written to
// *out_width and *out_height, then output made the canvas's size, then the
// natural views turned.
void turn_buffers(const PixelBuffer& input, PixelBuffer& output, int32_t width, int32_t height,
    int32_t* out_width, int32_t* out_height, const float* angle, const float* background, const void* keep_size,
    view_turn turn);

// The frame of a turn between views, with prepare_rotation's refusals on the
// sizes (a view carries no length of its own), and std::invalid_argument
// where output does not have the canvas's size.
rotation_frame frame_onto_view(const_image_view input, image_view output, float angle, bool keep_size);
