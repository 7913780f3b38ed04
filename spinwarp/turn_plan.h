#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/image_view.h"
#include "spinwarp/line_fills.h"
#include "spinwarp/line_positions.h"
#include "spinwarp/rotation_frame.h"

// How a turn walks its canvas; walk_bands (band_walk.h) carries it out. The
// value of a pixel does not depend on the walk.
//
// The source position of output pixel (X, Y), at frame point (x, y), is
// u = (x*c - y*s) + off_x and v = (y*c + x*s) + off_y. A float subtraction is
// the addition of the negated operand, bit for bit, and float addition
// commutes, so u = (x*c + -(y*s)) + off_x as well. Each coordinate of a pixel
// is therefore "a product along the line plus a product of the line" whether
// the line is an output row (x varies) or an output column (y varies): with
// the tables x*c, x*s, -(y*s), y*c made once, rows and columns are walked by
// the same code, and every pixel gets the bits of the plain column-order scan.
//
// Lines run along the output's contiguous axis (that of its shorter step),
// so that the writes are sequential in any layout: rows for a natural view,
// columns for the host's column-major one. The canvas is walked in tiles of band lines by piece
// pixels, line by line within a tile: a whole output line of a turned image
// crosses many input lines, and a piece of it keeps the input lines it reads,
// and their pages, cached from one output line to the next.
//
// Where the output's contiguous lines run nearly across the input's lines
// (within about 40 degrees of a quarter turn), every pixel of such a line
// reads other input lines, often a power-of-two stride apart, and near a
// quarter turn, where a line keeps to nearly one input column, the
// first-level cache, whose sets hold eight lines of one stride, misses on
// nearly every read. There the lines are taken along the other output axis,
// which runs mostly along the input's lines: a tile of such lines is made in
// a buffer, then transposed into the output's contiguous lines. That needs
// output lines a whole number of cache lines apart: the bands then start at
// the same place in a cache line in every contiguous line, and are made to
// start at the beginning of one, so that a tile writes whole cache lines.
// Bands that began anywhere would leave a part of a cache line at each end of
// each piece of a line, to be read in from memory before it is written,
// twice (once for each band), which costs more than the walk gains.
// Elsewhere, and where the output has no unit step, the lines stay along its
// contiguous axis, in smaller tiles where they run across.
//
// A canvas too large for the caches is written by streaming stores from a
// piece made in a small buffer: the canvas's memory is then not read in
// before it is overwritten, which otherwise costs as much traffic as the
// writes themselves.
//
// The tile sizes and thresholds are in rotation_tuning.h.
struct turn_plan {
    // The products x*c, x*s once per output column and -(y*s), y*c once per
    // output row.
    std::vector<float> x_c, x_s, minus_y_s, y_c;
    float off_x;
    float off_y;
    // Each line's pixels: u_along[k] + u_of_line[L] (then + off_x) for pixel
    // k of line L, and v likewise; rows or columns of the tables above.
    const float* u_along;
    const float* v_along;
    const float* u_of_line;
    const float* v_of_line;

    // Lines of `along` pixels, along_step apart in the output, and `lines`
    // of them, line_step apart.
    int32_t along;
    int32_t lines;
    std::ptrdiff_t along_step;
    std::ptrdiff_t line_step;
    // Lines along the output's other axis, made in tiles and transposed into
    // its contiguous lines.
    bool transposing;
    // Written by streaming stores from a buffer.
    bool streamed;
    // Made in a buffer first: streamed, or lines whose pixels are not
    // adjacent (so that the fills always write a contiguous piece).
    bool buffered;
    // Tiles of at most band_lines lines by piece_length pixels; band and
    // piece are their sizes clipped to the canvas.
    int32_t band_lines;
    int32_t piece_length;
    int32_t band;
    int32_t piece;
    // Where a cache line starts relative to the output's first pixel.
    int32_t phase;
    line_fills fills;

    turn_plan() = default;
    turn_plan(turn_plan&&) = default;
    // The line pointers point into the plan's own tables.
    turn_plan(const turn_plan&) = delete;
    turn_plan& operator=(const turn_plan&) = delete;

    line_positions line(int32_t L) const { return {u_along, v_along, u_of_line[L], v_of_line[L], off_x, off_y}; }
    // The end of the band that starts at line L0.
    int32_t band_end(int32_t L0) const;
};

// The walk of a canvas out, of at least one pixel, from in.
turn_plan plan_turn(const_image_view in, image_view out, const rotation_frame& frame, float background);

// The end of the block that starts at k0 < n: at most `side` long, and never
// past n, so no counter steps beyond n however close n is to INT32_MAX.
inline int32_t block_end(int32_t k0, int32_t n, int32_t side)
{
    return k0 + std::min(side, n - k0);
}
