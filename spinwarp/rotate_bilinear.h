#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/column_bands.h"
#include "common/pixel_buffer.h"
#include "common/image_view.h"

// Turns the image by *angle degrees (counterclockwise on screen, y down) with
// bilinear interpolation; neighbours outside the input take *background.
// keep_size null: the canvas is the whole-pixel bounding box of the turned
// corners; non-null: the input's size, turned about its centre.
// out_width and out_height are written before output is replaced.
void rotate_bilinear(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t* out_width, int32_t* out_height,
    const float* angle, const float* background,
    const void* keep_size);

// The canvas rotate_bilinear makes for this input size and angle, with the
// same refusals (non-finite angle, sizes beyond int32_t).
void rotation_canvas(int32_t width, int32_t height, const float* angle,
    const void* keep_size, int32_t* out_width, int32_t* out_height);
// rotate_bilinear over views of any memory order, read and written in place;
// rotate_bilinear is this on natural views. output must have the size
// rotation_canvas gives (std::invalid_argument otherwise, before anything is
// written) and must not overlap input. Same bits for every layout and,
// work giving the threads the call may start and its interrupt
// (common/call_work.h), for every thread count.
void rotate_bilinear_view(const_image_view input, image_view output,
    const float* angle, const float* background, const void* keep_size,
    const call_work& work = call_work{});

// rotate_bilinear_view into a result of the size rotation_canvas gives, made
// band by band through the sink (common/column_bands.h): the same bits, each
// band handed on as soon as it is made.
void rotate_bilinear_bands(const_image_view input, const column_band_sink& sink,
    const float* angle, const float* background, const void* keep_size,
    const call_work& work = call_work{});
