#include "common/exact_arithmetic.h"
#include "spinwarp/rotate_bilinear_reference.h"

#include <cmath>

#include "spinwarp/bilinear_blend.h"
#include "spinwarp/rotation_frame.h"

namespace {

// Column by column, every neighbour of every pixel tested on its own.
void scan_columns(const_image_view in, image_view out, const rotation_frame& frame, float background)
{
    const float c = frame.c, s = frame.s;
    // A neighbour is read only once its own column and row are inside.
    auto pixel = [&](int64_t i, int64_t j) {
        return (i >= 0 && i < in.width && j >= 0 && j < in.height)
            ? in.at(static_cast<int32_t>(i), static_cast<int32_t>(j))
            : background;
    };
    for (int32_t X = 0; X < out.width; ++X) {
        const float x = static_cast<float>(int64_t{frame.x_min} + X);
        for (int32_t Y = 0; Y < out.height; ++Y) {
            const float y = static_cast<float>(int64_t{frame.y_min} + Y);
            const float u = static_cast<float>(static_cast<float>(x * c) - static_cast<float>(y * s)) + frame.off_x;
            const float v = static_cast<float>(static_cast<float>(y * c) + static_cast<float>(x * s)) + frame.off_y;
            // Kept in 64 bits: far outside the input a floor may not fit in 32.
            const int64_t i = static_cast<int64_t>(std::floor(u));
            const int64_t j = static_cast<int64_t>(std::floor(v));
            const float fu = u - static_cast<float>(i);
            const float fv = v - static_cast<float>(j);
            out.at(X, Y) = bilinear_blend(
                pixel(i, j), pixel(i + 1, j), pixel(i, j + 1), pixel(i + 1, j + 1), fu, fv);
        }
    }
}

}  // namespace

void rotate_bilinear_reference(const PixelBuffer& input, PixelBuffer& output, int32_t width, int32_t height,
    int32_t* out_width, int32_t* out_height, const float* angle, const float* background, const void* keep_size)
{
    turn_buffers(input, output, width, height, out_width, out_height, angle, background, keep_size, scan_columns);
}
