#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "common/cache_line.h"
#include "common/fresh_pages.h"

// Work arrays of the cores (the prefilter's coefficients, row results and
// lines), fresh on every call and written whole before they are read, so
// they are left uninitialised.
//
// They start on a cache line, so that the kernels' full vectors and
// streaming stores line up with them. Arrays of two huge pages or more
// start on a 2 MiB boundary and ask for huge pages (see fresh_pages.h):
// a fresh 64 MiB array in 4 KiB pages costs 16384 first-touch faults, more
// than the filtering done in it, while in huge pages it costs 32. The glibc
// allocator hands back freed blocks of up to 32 MiB without new faults, so
// the cost shows above that and wherever the same size is not asked for
// again; the array of a call is its own either way.
template <typename T>
struct scratch_delete {
    std::align_val_t alignment;
    void operator()(T* p) const { ::operator delete[](p, alignment); }
};

template <typename T>
using scratch_array = std::unique_ptr<T[], scratch_delete<T>>;

// count elements of T, uninitialised; std::bad_alloc when there is no room.
template <typename T>
scratch_array<T> make_scratch_array(std::size_t count)
{
    static_assert(std::is_trivially_default_constructible<T>::value
            && std::is_trivially_destructible<T>::value,
        "scratch arrays hold plain numbers");
    if (count > SIZE_MAX / sizeof(T)) {
        throw std::bad_alloc();
    }
    const std::size_t bytes = count * sizeof(T);
    const std::size_t min_huge = 2 * kHugePageBytes;
    const std::align_val_t alignment{bytes >= min_huge ? kHugePageBytes : kCacheLineBytes};
    T* data = static_cast<T*>(::operator new[](bytes, alignment));
    advise_huge_pages(data, bytes, min_huge);
    return scratch_array<T>(data, scratch_delete<T>{alignment});
}
