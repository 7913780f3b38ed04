#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/column_bands.h"
#include "common/image_view.h"

// A sink (common/column_bands.h) that gathers the bands into one
// column-major page, and counts them, for holding a banded result against
// the one written whole. The buffer's columns are padded, as the page
// loop's are, and its padding starts as a guard that no band may change.
struct column_band_capture {
    static constexpr float kGuard = -555.0f;
    int32_t rows = 0;
    std::vector<float> page;    // the gathered result, column-major
    std::vector<float> buffer;  // the sink's band buffer
    int32_t bands = 0;
    int32_t next_first = 0;  // bands arrive in order, each after the last
    bool in_order = true;
    column_band_sink sink{};

    column_band_capture(int32_t width, int32_t height, int32_t band_columns, std::ptrdiff_t padding = 5)
        : rows(height)
    {
        page.assign(static_cast<std::size_t>(width) * height, kGuard);
        const std::ptrdiff_t column_step = height + padding;
        buffer.assign(static_cast<std::size_t>(column_step) * band_columns, kGuard);
        sink = {buffer.data(), column_step, band_columns, this, store};
    }

    static void store(void* context, int32_t first, int32_t columns, const float* band, std::ptrdiff_t column_step)
    {
        column_band_capture& self = *static_cast<column_band_capture*>(context);
        self.in_order = self.in_order && first == self.next_first;
        self.next_first = first + columns;
        ++self.bands;
        for (int32_t c = 0; c < columns; ++c) {
            std::memcpy(&self.page[static_cast<std::size_t>(first + c) * self.rows], band + c * column_step,
                static_cast<std::size_t>(self.rows) * sizeof(float));
        }
    }

    // Whether the padding of every buffer column still holds the guard.
    bool padding_intact() const
    {
        for (std::size_t k = 0; k < buffer.size(); ++k) {
            const bool padding = static_cast<std::ptrdiff_t>(k % static_cast<std::size_t>(sink.column_step)) >= rows;
            if (padding && std::memcmp(&buffer[k], &kGuard, sizeof(float)) != 0) return false;
        }
        return true;
    }
};

// Whether two pages hold the same bits.
inline bool same_page_bits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
