/*
 * Turns an image by inverse mapping: each output pixel is carried back to a source position and
 * blended from the four input pixels around it. The geometry comes first, since the canvas, the
 * rounded cosine and sine and the offsets drive both loops. Neighbours outside the input count as
 * background, so edges blend into it.
 */
#include "common/exact_arithmetic.h"
#include "spinwarp/rotate_bilinear_reference.h"

#include <cmath>

#include "spinwarp/bilinear_blend.h"
#include "spinwarp/rotation_geometry.h"

void rotate_bilinear_reference(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t* out_width, int32_t* out_height,
    const float* angle, const float* background,
    const void* keep_size)
{
    float c, s, off_x, off_y;
    int32_t x_min, y_min, count;
    prepare_rotation(input.size(), width, height, *angle, keep_size != nullptr, &c, &s,
        &x_min, &y_min, &off_x, &off_y, out_width, out_height, &count);
    // Sized only once the canvas is accepted, so a refusal leaves the old output untouched.
    output.assign(static_cast<size_t>(count), 0.0f);

    const int64_t ow = *out_width;
    const int64_t oh = *out_height;
    const float bg = *background;
    // A neighbour is read only once its own column and row are inside.
    auto pixel = [&](int64_t i, int64_t j) {
        return (i >= 0 && i < width && j >= 0 && j < height) ? input[i + width * j] : bg;
    };
    for (int64_t X = 0; X < ow; ++X) {
        const float x = static_cast<float>(x_min + X);
        for (int64_t Y = 0; Y < oh; ++Y) {
            const float y = static_cast<float>(y_min + Y);
            // Undoes the corner turn of prepare_rotation. Each product is rounded to float before
            // the sum; a fused multiply-add could change the last bits.
            const float u = static_cast<float>(static_cast<float>(x * c) - static_cast<float>(y * s)) + off_x;
            const float v = static_cast<float>(static_cast<float>(y * c) + static_cast<float>(x * s)) + off_y;
            // Kept in 64 bits: far outside the input a floor may not fit in 32.
            const int64_t i = static_cast<int64_t>(std::floor(u));
            const int64_t j = static_cast<int64_t>(std::floor(v));
            // For u = -0.25 the floor is -1 and fu is 0.75; truncating to 0 would make the
            // fraction negative.
            const float fu = u - static_cast<float>(i);
            const float fv = v - static_cast<float>(j);
            output[X + ow * Y] = bilinear_blend(
                pixel(i, j), pixel(i + 1, j), pixel(i, j + 1), pixel(i + 1, j + 1), fu, fv);
        }
    }
}
