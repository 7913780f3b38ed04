#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>

// The host stores a matrix column-major (row index fastest). The cores read
// and write such a page in place through host_page_view (common/image_view.h),
// so no layout is ever transposed; only an image of another class than
// single is first converted, element by element in memory order, so that
// its page keeps the host's layout.

// target[i] = float(source[i]) for i < count: the same rounding as a cast of
// each element, in a plain loop the compiler vectorises. The counter is as
// wide as the count, so no count the host can hold makes it wrap.
template <typename Source>
void convert_to_single(const Source* source, std::size_t count, float* target)
{
    for (std::size_t i = 0; i < count; ++i) {
        target[i] = static_cast<float>(source[i]);
    }
}
