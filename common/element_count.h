#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>
#include <stdexcept>

// Element count width * height of an image, formed without signed overflow.
// A count that is negative or does not fit in int32_t is a length error: a
// wrapped product would otherwise size a buffer too small for the loops that
// walk it.
inline int32_t element_count(int32_t width, int32_t height)
{
    const int64_t count = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    if (count < 0 || count > INT32_MAX) {
        throw std::length_error("image element count does not fit in int32_t");
    }
    return static_cast<int32_t>(count);
}
