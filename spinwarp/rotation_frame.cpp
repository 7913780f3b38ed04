/*
 * Both entry points get their frame from prepare_rotation, but turn_buffers then sizes the output
 * and runs the given scan, while frame_onto_view only checks the output's size and turns nothing.
 */
#include "common/exact_arithmetic.h"
#include "spinwarp/rotation_frame.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "spinwarp/rotation_geometry.h"

void turn_buffers(const PixelBuffer& input, PixelBuffer& output, int32_t width, int32_t height,
    int32_t* out_width, int32_t* out_height, const float* angle, const float* background, const void* keep_size,
    view_turn turn)
{
    const rotation_frame f = prepare_rotation(input.size(), width, height, *angle, keep_size != nullptr, out_width, out_height);
    // Must follow prepare_rotation, which writes both sides and refuses products above INT32_MAX.
    output.assign(static_cast<size_t>(*out_width) * static_cast<size_t>(*out_height), 0.0f);
    turn(natural_view(input.data(), width, height), natural_view(output.data(), *out_width, *out_height), f,
        *background);
}

rotation_frame frame_onto_view(const_image_view input, image_view output, float angle, bool keep_size)
{
    int32_t width = 0, height = 0;
    // SIZE_MAX makes the pixel-count test pass for any size; the other refusals still apply.
    const rotation_frame f = prepare_rotation(SIZE_MAX, input.width, input.height, angle, keep_size, &width, &height);
    if (width != output.width || height != output.height) {
        throw std::invalid_argument("rotate_bilinear_view: output size differs from the canvas");
    }
    return f;
}
