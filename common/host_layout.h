#pragma once

#include <cstddef>
#include <cstdint>

// The host stores a matrix column-major (row index fastest); a PixelBuffer
// holds pixel (x, y) = host element (row y + 1, column x + 1) at x + width * y.
// Moving between the two is a transpose, done here in one pass together with
// the conversion of the host's element class to float.

// Edge of the square tiles the transpose works in: a tile of the source and
// one of the target both stay in cache while the tile is walked.
constexpr int32_t transpose_tile = 32;

// target[j + slow * i] = float(source[i + fast * j]) for i < fast, j < slow.
template <typename Source>
void transpose_to_float(const Source* source, int32_t fast, int32_t slow, float* target)
{
    const size_t fast_count = static_cast<size_t>(fast);
    const size_t slow_count = static_cast<size_t>(slow);
    for (int32_t i0 = 0; i0 < fast; i0 += transpose_tile) {
        const int32_t i_end = fast - i0 < transpose_tile ? fast : i0 + transpose_tile;
        for (int32_t j0 = 0; j0 < slow; j0 += transpose_tile) {
            const int32_t j_end = slow - j0 < transpose_tile ? slow : j0 + transpose_tile;
            for (int32_t i = i0; i < i_end; ++i) {
                float* target_row = target + slow_count * static_cast<size_t>(i);
                const Source* source_column = source + i;
                for (int32_t j = j0; j < j_end; ++j) {
                    target_row[j] = static_cast<float>(
                        source_column[fast_count * static_cast<size_t>(j)]);
                }
            }
        }
    }
}

// One host page of rows x columns elements of class Source into the pixels
// of a columns-wide, rows-high image.
template <typename Source>
void host_page_to_pixels(const Source* page, int32_t rows, int32_t columns, float* pixels)
{
    transpose_to_float(page, rows, columns, pixels);
}

// The pixels of a width x height image into one host page of height rows
// and width columns.
inline void pixels_to_host_page(const float* pixels, int32_t width, int32_t height, float* page)
{
    transpose_to_float(pixels, width, height, page);
}
