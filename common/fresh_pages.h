#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// A large array written whole for the first time costs one page fault per
// 4 KiB page: 8192 for a 2048 x 4096 single result, at 0.5 to 3 us each
// (the kernel zeroes every page, and under a hypervisor the host may have to
// back it too), about as much as resampling it. Where the kernel hands out
// transparent huge pages on request (its "madvise" setting, the common
// default), asking for them makes that one fault per 2 MiB: the pages are
// still zeroed, but in 16 faults. The advice is a hint: where the kernel
// refuses it, or on a system without it, the memory keeps small pages and
// nothing else changes.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

struct address_span {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// The whole 2 MiB stretches inside [start, start + bytes), so that no byte
// outside the array changes its policy; empty (begin == end) for an array
// smaller than min_bytes (by default four of them: such an array's faults
// cost little, and it may share its pages with the allocator's other small
// blocks).
constexpr std::size_t kHugePageMinBytes = 4 * kHugePageBytes;

inline address_span huge_page_span(std::uintptr_t start, std::size_t bytes,
    std::size_t min_bytes = kHugePageMinBytes)
{
    if (bytes < min_bytes || start > UINTPTR_MAX - bytes) {
        return {start, start};
    }
    const std::uintptr_t begin = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePageBytes - 1);
    return end > begin ? address_span{begin, end} : address_span{start, start};
}

inline void advise_huge_pages(void* data, std::size_t bytes, std::size_t min_bytes = kHugePageMinBytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (data == nullptr) {
        return;
    }
    const address_span span = huge_page_span(reinterpret_cast<std::uintptr_t>(data), bytes, min_bytes);
    if (span.end > span.begin) {
        madvise(reinterpret_cast<void*>(span.begin), span.end - span.begin, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
    (void)min_bytes;
#endif
}
