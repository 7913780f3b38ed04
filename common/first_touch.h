#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

#include "common/call_work.h"
#include "common/image_view.h"

// The first write to a fresh page faults, and the kernel zeroes the page
// before the write goes on. A threaded pass whose every tile writes a little
// of every page (the prefilter's row bands write a few rows of every panel,
// its column strips a few columns of every row) makes its threads fault the
// same huge page at about the same time: one zeroes it while the others
// wait, so the zeroing of the whole array runs on one thread at a time. Its
// pages are faulted first instead, each stretch of kTouchBytes by one tile,
// so the zeroing spreads over the threads.
constexpr std::size_t kTouchBytes = std::size_t{4} << 20;
constexpr std::size_t kTouchStep = 4096;

// Writes a zero byte into every 4 KiB page of [data, data + bytes) on the
// call's threads. For fresh scratch only: the bytes written are lost.
inline void touch_fresh_pages(void* data, std::size_t bytes, const call_work& work, int32_t workers)
{
    if (data == nullptr || bytes == 0) {
        return;
    }
    unsigned char* const first = static_cast<unsigned char*>(data);
    const std::size_t stretches = (bytes + kTouchBytes - 1) / kTouchBytes;
    const int32_t tiles = stretches > INT32_MAX ? INT32_MAX : static_cast<int32_t>(stretches);
    const std::size_t stretch = (bytes + static_cast<std::size_t>(tiles) - 1) / static_cast<std::size_t>(tiles);
    run_tiles(work, tiles, workers < tiles ? workers : tiles, [&](int32_t k, int32_t) {
        const std::size_t begin = static_cast<std::size_t>(k) * stretch;
        const std::size_t end = bytes - begin < stretch ? bytes : begin + stretch;
        for (std::size_t at = begin; at < end; at += kTouchStep) {
            first[at] = 0;
        }
    });
}

// The same for the rows first_row .. first_row + rows - 1 of a
// row-contiguous view, the pixels alone (not the gaps between rows, which
// may be someone else's): a zero into every 4 KiB page each row reaches.
inline void touch_fresh_rows(image_view view, int32_t first_row, int32_t rows)
{
    constexpr int32_t kPageFloats = static_cast<int32_t>(kTouchStep / sizeof(float));
    if (view.x_step != 1 || view.width <= 0) {
        return;
    }
    for (int32_t y = first_row; y < first_row + rows; ++y) {
        for (int32_t x = 0; x < view.width; x += kPageFloats) {
            view.at(x, y) = 0.0f;
        }
        view.at(view.width - 1, y) = 0.0f;
    }
}
