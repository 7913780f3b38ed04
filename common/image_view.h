#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

#include "common/pixel_buffer.h"

// A window on an image in any memory order: pixel (x, y) is
// data[x * x_step + y * y_step]. The cores read and write the host's arrays
// through views, so no layout is copied into another: a PixelBuffer is the
// view (1, width); a column-major host page of `rows` rows is (rows, 1).
template <typename Pixel>
struct basic_image_view {
    Pixel* data;
    int32_t width;
    int32_t height;
    std::ptrdiff_t x_step;
    std::ptrdiff_t y_step;

    Pixel& at(int32_t x, int32_t y) const
    {
        return data[static_cast<std::ptrdiff_t>(x) * x_step + static_cast<std::ptrdiff_t>(y) * y_step];
    }
    // A read-only view of the same pixels.
    operator basic_image_view<const Pixel>() const { return {data, width, height, x_step, y_step}; }
};

using image_view = basic_image_view<float>;
using const_image_view = basic_image_view<const float>;

// The natural layout of a PixelBuffer: x fastest.
inline image_view natural_view(float* data, int32_t width, int32_t height)
{
    return {data, width, height, 1, width};
}
inline const_image_view natural_view(const float* data, int32_t width, int32_t height)
{
    return {data, width, height, 1, width};
}

// A column-major host page of `rows` rows and `columns` columns: pixel (x, y)
// is host element (y + 1, x + 1).
inline image_view host_page_view(float* data, int32_t rows, int32_t columns)
{
    return {data, columns, rows, rows, 1};
}
inline const_image_view host_page_view(const float* data, int32_t rows, int32_t columns)
{
    return {data, columns, rows, rows, 1};
}
