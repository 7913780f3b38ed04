#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/image_view.h"
#include "common/pixel_buffer.h"
#include "fuzz_input.h"

// An image stored in another memory order than a PixelBuffer's, with guard
// values in every element the view does not cover: a core that reads a guard
// shows it in its result, one that writes a guard is caught by
// require_guards_kept.
struct ViewStorage {
    std::vector<float> data;
    image_view view;
};

// A quiet NaN with a payload no arithmetic makes.
inline float guard_value()
{
    const uint32_t bits = 0x7ff0dead;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The guard to the bit: a NaN written in its place must not pass for it.
inline void require_guard(const float* p, const char* what)
{
    const float guard = guard_value();
    if (std::memcmp(p, &guard, sizeof guard) != 0) fuzz_fail(what);
}

// transposed: columns contiguous (x_step = height + pad, y_step = 1), as a
// column-major host page is; otherwise rows with pad extra elements between
// them (y_step = width + pad).
inline ViewStorage make_view_storage(int32_t width, int32_t height, bool transposed, int32_t pad)
{
    ViewStorage s;
    const std::ptrdiff_t w = width, h = height;
    if (transposed) {
        s.data.assign(static_cast<std::size_t>((h + pad) * w), guard_value());
        s.view = {s.data.data(), width, height, h + pad, 1};
    } else {
        s.data.assign(static_cast<std::size_t>((w + pad) * h), guard_value());
        s.view = {s.data.data(), width, height, 1, w + pad};
    }
    return s;
}

inline ViewStorage view_holding(const PixelBuffer& pixels, int32_t width, int32_t height,
    bool transposed, int32_t pad)
{
    ViewStorage s = make_view_storage(width, height, transposed, pad);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            s.view.at(x, y) = pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(width) * y];
    return s;
}

inline PixelBuffer pixels_of(const ViewStorage& s)
{
    PixelBuffer pixels(static_cast<std::size_t>(s.view.width) * static_cast<std::size_t>(s.view.height));
    for (int32_t y = 0; y < s.view.height; ++y)
        for (int32_t x = 0; x < s.view.width; ++x)
            pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(s.view.width) * y] = s.view.at(x, y);
    return pixels;
}

// Every element outside the view still holds the guard.
inline void require_guards_kept(const ViewStorage& s, const char* what)
{
    std::vector<char> covered(s.data.size(), 0);
    for (int32_t y = 0; y < s.view.height; ++y)
        for (int32_t x = 0; x < s.view.width; ++x)
            covered[static_cast<std::size_t>(&s.view.at(x, y) - s.data.data())] = 1;
    for (std::size_t k = 0; k < s.data.size(); ++k)
        if (!covered[k]) require_guard(&s.data[k], what);
}
