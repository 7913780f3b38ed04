#pragma once
#include "common/exact_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/image_view.h"

// A result page made a band of columns at a time into a small buffer that
// stays in the caches, each band handed on as soon as it is made: the page
// loop stores it in the host's array of another class than single, so that
// no single page is ever written whole and read again. Column-major, as the
// host's pages are: a band is columns first .. first + columns - 1, each
// column_step floats after the last in the buffer.
struct column_band_sink {
    float* buffer;               // band_columns * column_step floats
    std::ptrdiff_t column_step;  // at least the page's rows
    int32_t band_columns;        // at least 1
    void* context;
    void (*store)(void* context, int32_t first, int32_t columns, const float* band,
        std::ptrdiff_t column_step);
};

// make(view, x_offset) fills a view whose pixel (0, 0) is the page's pixel
// (x_offset, 0). Without a sink the view is the page itself (`output`), in
// one go; with one, output gives only the page's size, and the page goes
// band by band through the sink's buffer. The cores give every pixel a
// value of its own position alone, so the bands hold the page's bits.
template <typename Make>
void make_column_bands(image_view output, const column_band_sink* sink, const Make& make)
{
    if (sink == nullptr) {
        make(output, 0);
        return;
    }
    for (int32_t first = 0; first < output.width;) {
        const int32_t columns = std::min(sink->band_columns, output.width - first);
        const image_view band{sink->buffer, columns, output.height, sink->column_step, 1};
        make(band, first);
        sink->store(sink->context, first, columns, sink->buffer, sink->column_step);
        first += columns;
    }
}
