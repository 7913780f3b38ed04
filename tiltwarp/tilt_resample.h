#pragma once

#include <cstdint>

#include "common/pixel_buffer.h"

// Resamples the image to the same number of columns and
// trunc(float(height) * (1 / tilt)) rows with cubic B-splines, background 0.
PixelBuffer tilt_resample(const PixelBuffer& input, int32_t width, int32_t height,
    float tilt, int32_t* out_width, int32_t* out_height);
