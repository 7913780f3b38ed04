#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pixel_buffer.h"

// A natural width x height image that rises along both axes, with a ripple
// of `modulus` steps (x * column_mix + y * 3 mod modulus) so that no two
// neighbours differ alike: base + x / 4 + ripple / 8 + y / 2.
inline PixelBuffer ramp_image(int32_t width, int32_t height, float base, int32_t column_mix, int32_t modulus)
{
    PixelBuffer image(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            image[x + width * y] = base + 0.25f * x + 0.125f * ((x * column_mix + y * 3) % modulus) + 0.5f * y;
        }
    }
    return image;
}
