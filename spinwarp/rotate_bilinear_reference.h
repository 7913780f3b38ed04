#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/pixel_buffer.h"

// Same contract and same bits as rotate_bilinear, computed the plain way:
// column by column, every neighbour of every pixel tested on its own. Kept
// as the yardstick the fast scan is checked against.
void rotate_bilinear_reference(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t* out_width, int32_t* out_height,
    const float* angle, const float* background,
    const void* keep_size);
