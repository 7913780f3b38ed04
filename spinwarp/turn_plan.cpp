/*
 * Works out how a turned canvas is walked: tabulates the coordinate products, picks the line
 * direction from the strides and the angle, then sizes the tiles and decides on buffering. The
 * tables get their full size before the line pointers are taken into them, as a later resize could
 * leave those dangling. The choice to transpose comes before the direction, tile sizes and
 * buffering, which depend on it.
 */
#include "common/exact_arithmetic.h"
#include "spinwarp/turn_plan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/cache_line.h"
#include "spinwarp/rotation_tuning.h"

int32_t turn_plan::band_end(int32_t L0) const
{
    // Shortens the first band so that later ones start on a cache line, given a band_lines that is
    // a multiple of kCacheLineFloats. With 16 floats to a line, phase 5 and 64 band lines, the
    // first band ends at 59, as 59 + 5 = 64, and the next runs its full 64.
    return block_end(L0, lines, transposing ? band_lines - (L0 + phase) % kCacheLineFloats : band_lines);
}

turn_plan plan_turn(const_image_view in, image_view out, const rotation_frame& frame, float background)
{
    turn_plan p;
    const int32_t ow = out.width;
    const int32_t oh = out.height;
    const float c = frame.c;
    const float s = frame.s;
    p.x_c.resize(static_cast<size_t>(ow));
    p.x_s.resize(static_cast<size_t>(ow));
    p.minus_y_s.resize(static_cast<size_t>(oh));
    p.y_c.resize(static_cast<size_t>(oh));
    for (int32_t X = 0; X < ow; ++X) {
        const float x = static_cast<float>(frame.x_min + X);
        p.x_c[X] = x * c;
        p.x_s[X] = x * s;
    }
    for (int32_t Y = 0; Y < oh; ++Y) {
        const float y = static_cast<float>(frame.y_min + Y);
        p.minus_y_s[Y] = -(y * s);
        p.y_c[Y] = y * c;
    }
    p.off_x = frame.off_x;
    p.off_y = frame.off_y;

    // The output's contiguous axis: columns when y_step is the shorter step,
    // rows otherwise. The source moves by (c, s) per pixel along an output
    // row, (-s, c) along a column; the input's lines run along its shorter
    // step, and `rate` is how many of them a step along an output line
    // crosses.
    const bool contiguous_columns = std::abs(out.y_step) < std::abs(out.x_step);
    const bool input_rows = std::abs(in.x_step) <= std::abs(in.y_step);
    // For a row-major input and output this is |s|: 0 without a turn, 1 at a quarter turn, where
    // an output row enters a new input row at each pixel.
    auto rate = [&](bool columns) { return std::abs(input_rows ? (columns ? c : s) : (columns ? s : c)); };
    const bool across = rate(contiguous_columns) >= kAcrossRate;
    const std::ptrdiff_t contiguous_step = contiguous_columns ? out.y_step : out.x_step;
    const std::ptrdiff_t contiguous_gap = contiguous_columns ? out.x_step : out.y_step;
    p.transposing = across && contiguous_step == 1 && contiguous_gap % kCacheLineFloats == 0;
    const bool along_columns = p.transposing ? !contiguous_columns : contiguous_columns;

    p.along = along_columns ? oh : ow;
    p.lines = along_columns ? ow : oh;
    p.along_step = along_columns ? out.y_step : out.x_step;
    p.line_step = along_columns ? out.x_step : out.y_step;
    p.u_along = along_columns ? p.minus_y_s.data() : p.x_c.data();
    p.v_along = along_columns ? p.y_c.data() : p.x_s.data();
    p.u_of_line = along_columns ? p.x_c.data() : p.minus_y_s.data();
    p.v_of_line = along_columns ? p.x_s.data() : p.y_c.data();

    p.band_lines = p.transposing ? kBandTransposed : across ? kBandAcross
                                                            : kBandAlong;
    p.piece_length = p.transposing ? kPieceTransposed : across ? kPieceAcross
                                                               : kPieceAlong;
    p.piece = std::min(p.along, p.piece_length);
    p.band = std::min(p.lines, p.band_lines);
    // The product is taken in 64 bits because two int32 sides can overflow 32.
    p.streamed = (p.along_step == 1 || p.transposing) && static_cast<int64_t>(ow) * oh >= kStreamedCanvas;
    p.buffered = (p.along_step != 1 && !p.transposing) || p.streamed;
    // Counted in floats: data 20 bytes past a cache line boundary gives phase 5.
    p.phase = static_cast<int32_t>((reinterpret_cast<uintptr_t>(out.data) / sizeof(float)) % kCacheLineFloats);
    p.fills = choose_fills(in, background);
    return p;
}
