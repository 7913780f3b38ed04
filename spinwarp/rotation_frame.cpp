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
    rotation_frame f{};
    int32_t count = 0;
    prepare_rotation(input.size(), width, height, *angle, keep_size != nullptr, &f.c, &f.s, &f.x_min, &f.y_min,
        &f.off_x, &f.off_y, out_width, out_height, &count);
    output.assign(static_cast<size_t>(count), 0.0f);
    turn(natural_view(input.data(), width, height), natural_view(output.data(), *out_width, *out_height), f,
        *background);
}

rotation_frame frame_onto_view(const_image_view input, image_view output, float angle, bool keep_size)
{
    rotation_frame f{};
    int32_t width = 0, height = 0, count = 0;
    prepare_rotation(SIZE_MAX, input.width, input.height, angle, keep_size, &f.c, &f.s, &f.x_min, &f.y_min,
        &f.off_x, &f.off_y, &width, &height, &count);
    if (width != output.width || height != output.height) {
        throw std::invalid_argument("rotate_bilinear_view: output size differs from the canvas");
    }
    return f;
}
