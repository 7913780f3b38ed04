/*
 * Moves pixels between a view with arbitrary steps and a contiguous buffer with x fastest, one
 * element at a time.
 */
#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <stdexcept>

#include "common/element_count.h"
#include "common/image_view.h"
#include "common/pixel_buffer.h"

// Copies between a view and a PixelBuffer in natural order.
inline PixelBuffer gather_view(const_image_view view)
{
    PixelBuffer pixels(static_cast<std::size_t>(element_count(view.width, view.height)));
    for (int32_t y = 0; y < view.height; ++y) {
        for (int32_t x = 0; x < view.width; ++x) {
            // Widened before multiplying, so the index is formed in size_t: with width 3, pixel
            // (1, 2) is element 1 + 3 * 2 = 7.
            pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(view.width) * y] = view.at(x, y);
        }
    }
    return pixels;
}

// The caller must supply at least view.width * view.height elements, packed at the view's own
// width.
inline void scatter_view(const PixelBuffer& pixels, image_view view)
{
    for (int32_t y = 0; y < view.height; ++y) {
        for (int32_t x = 0; x < view.width; ++x) {
            view.at(x, y) = pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(view.width) * y];
        }
    }
}
