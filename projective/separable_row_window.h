#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/image_view.h"
#include "projective/separable_constants.h"
#include "projective/separable_kernels.h"

// Rows of a column-major input (x_step != 1) turned into natural order for
// one strip of output columns, input columns x_begin .. x_end - 1. Read in
// place, such an input has the taps of one row x_step apart, and every pixel
// would sum alone over a cache line per tap. The window turns
// kWindowBlockRows rows at a time: each input column gives kWindowBlockRows
// adjacent elements (one cache line on the host's layout) to as many rows,
// so every line is read once and whole, whatever the stride between columns
// (a power of two would map a column walk onto a few cache sets). Two
// blocks are held, block b in slot b % 2, which covers any support of at
// most kWindowBlockRows rows.
struct row_window {
    const_image_view input;
    int32_t x_begin = 0;
    std::size_t span = 0;
    std::vector<float> rows;
    int32_t block_in_slot[2] = {-1, -1};

    void start(int32_t begin, int32_t end)
    {
        x_begin = begin;
        span = static_cast<std::size_t>(end - begin);
        rows.resize(2 * kWindowBlockRows * span);
        block_in_slot[0] = block_in_slot[1] = -1;
    }

    // p with p[x] = input(x, y) for x_begin <= x < x_end.
    const float* row(int32_t y)
    {
        const int32_t block = y / kWindowBlockRows;
        const int32_t slot = block % 2;
        float* lines = rows.data() + static_cast<std::size_t>(slot) * kWindowBlockRows * span;
        if (block_in_slot[slot] != block) {
            const int32_t y0 = block * kWindowBlockRows;
            const int32_t count = std::min(kWindowBlockRows, input.height - y0);
            if (input.y_step == 1) {
                separable_turn_columns(&input.at(x_begin, y0), input.x_step,
                    static_cast<int32_t>(span), count, lines, static_cast<std::ptrdiff_t>(span));
                block_in_slot[slot] = block;
                return lines + static_cast<std::size_t>(y - y0) * span - x_begin;
            }
            for (std::size_t k = 0; k < span; ++k) {
                const float* from = &input.at(x_begin + static_cast<int32_t>(k), y0);
                for (int32_t t = 0; t < count; ++t) lines[t * span + k] = from[t * input.y_step];
            }
            block_in_slot[slot] = block;
        }
        return lines + static_cast<std::size_t>(y - block * kWindowBlockRows) * span - x_begin;
    }
};
