#include "common/exact_arithmetic.h"
#include "spinwarp/rotate_bilinear.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "spinwarp/band_walk.h"
#include "spinwarp/rotation_frame.h"
#include "spinwarp/rotation_geometry.h"
#include "spinwarp/turn_plan.h"

namespace {

// The canvas is made in blocks of at most kBlockSide columns by as many
// rows, each with the products of its own columns and rows (8 B apiece): a
// long thin canvas would otherwise need tables as long as its long side, two
// thirds of its own size again. A pixel's value depends on its frame point
// alone, so the blocks give the bits of one walk over the whole canvas.
constexpr int32_t kBlockSide = 65536;

// Fills every pixel of out (whose size is the canvas) from in, block by
// block: each block's walk is planned, then carried out.
void turn_view(const_image_view in, image_view out, const rotation_frame& frame, float background)
{
    for (int32_t Y0 = 0; Y0 < out.height; Y0 = block_end(Y0, out.height, kBlockSide)) {
        const int32_t rows = block_end(Y0, out.height, kBlockSide) - Y0;
        for (int32_t X0 = 0; X0 < out.width; X0 = block_end(X0, out.width, kBlockSide)) {
            const int32_t columns = block_end(X0, out.width, kBlockSide) - X0;
            const image_view block{&out.at(X0, Y0), columns, rows, out.x_step, out.y_step};
            rotation_frame block_frame = frame;
            block_frame.x_min = frame.x_min + X0;
            block_frame.y_min = frame.y_min + Y0;
            walk_bands(plan_turn(in, block, block_frame, background), block);
        }
    }
}

// The same pixels with x and y swapped.
image_view swapped(image_view view)
{
    return {view.data, view.height, view.width, view.y_step, view.x_step};
}

// turn_view over tiles (common/column_bands.h), spread as work allows: a
// tile at column x_offset is the canvas from frame column x_min + x_offset,
// by the same rule as the blocks. An output whose contiguous lines are rows
// is tiled by rows instead (column tiles of the swapped view), so that the
// walk's lines stay whole: tiles of columns cut every row into pieces of an
// eighth of the width or less, each piece split into runs and filled on its
// own, which made a turn of 512 x 512 by 30 degrees 1.6 times as slow on one
// thread. A sink's bands are columns.
void turn_tiles(const_image_view in, image_view out, const column_band_sink* sink,
    const rotation_frame& frame, float background, const call_work& work)
{
    if (sink == nullptr && std::abs(out.x_step) < std::abs(out.y_step)) {
        make_column_tiles(swapped(out), nullptr, work, [&](image_view band, int32_t y_offset) {
            rotation_frame band_frame = frame;
            band_frame.y_min = frame.y_min + y_offset;
            turn_view(in, swapped(band), band_frame, background);
        });
        return;
    }
    make_column_tiles(out, sink, work, [&](image_view band, int32_t x_offset) {
        rotation_frame band_frame = frame;
        band_frame.x_min = frame.x_min + x_offset;
        turn_view(in, band, band_frame, background);
    });
}

}  // namespace

void rotate_bilinear(const PixelBuffer& input, PixelBuffer& output, int32_t width, int32_t height,
    int32_t* out_width, int32_t* out_height, const float* angle, const float* background, const void* keep_size)
{
    turn_buffers(input, output, width, height, out_width, out_height, angle, background, keep_size, turn_view);
}

void rotation_canvas(int32_t width, int32_t height, const float* angle,
    const void* keep_size, int32_t* out_width, int32_t* out_height)
{
    // The canvas depends on the sizes alone: no pixels to check against them.
    prepare_rotation(SIZE_MAX, width, height, *angle, keep_size != nullptr, out_width, out_height);
}

void rotate_bilinear_view(const_image_view input, image_view output,
    const float* angle, const float* background, const void* keep_size, const call_work& work)
{
    const rotation_frame frame = frame_onto_view(input, output, *angle, keep_size != nullptr);
    turn_tiles(input, output, nullptr, frame, *background, work);
}

void rotate_bilinear_bands(const_image_view input, const column_band_sink& sink,
    const float* angle, const float* background, const void* keep_size, const call_work& work)
{
    int32_t ow = 0, oh = 0;
    const rotation_frame frame = prepare_rotation(SIZE_MAX, input.width, input.height, *angle, keep_size != nullptr, &ow, &oh);
    const image_view size_only{nullptr, ow, oh, oh, 1};
    turn_tiles(input, size_only, &sink, frame, *background, work);
}
