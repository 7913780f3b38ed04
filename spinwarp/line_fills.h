#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

#include "common/image_view.h"
#include "spinwarp/rotate_bilinear_lanes.h"

// How the pieces of a turn's lines are filled, and from what: background
// runs by a plain fill where the blend gives the background back, else by
// the vector runs; interior runs by the vector runs where the input's indices
// fit in 32-bit lanes, else by the plain runs; the runs between pixel by
// pixel, every neighbour tested. Every way gives the bits of the plain scan.
struct line_fills {
    const_image_view in;
    float background;
    bool background_fill;
    bool interior_lanes;
    lane_source lanes;
};

line_fills choose_fills(const_image_view in, float background);

// Pixels [k0, k1) of one line into out[0 .. k1 - k0), where runs[0..3] are
// the line's runs over the whole line (split_line). scratch holds 6 * (k1 -
// k0) floats and at k1 - k0 offsets, for the plain interior runs.
void fill_line_piece(float* out, const line_positions& line, const int32_t runs[4], int32_t k0, int32_t k1,
    const line_fills& fills, float* scratch, std::ptrdiff_t* at);
