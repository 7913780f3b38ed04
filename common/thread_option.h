#pragma once
#include "common/exact_arithmetic.h"

#include <cmath>
#include <cstdint>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "common/call_error.h"
#include "common/option_names.h"

// The cores this process may run on: its affinity mask where the system
// has one (Linux), else the cores the standard library reports; at least 1.
inline int32_t process_cores()
{
#if defined(__linux__)
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        const int count = CPU_COUNT(&cores);
        if (count > 0) {
            return count;
        }
    }
#endif
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 && count < 65536 ? static_cast<int32_t>(count) : 1;
}

// The value of a 'Threads' option: a positive whole number (a count above
// int32_t's range is taken as its largest: a call never starts more threads
// than it has tiles), or 'auto' (ignoring case, or a prefix of it) for
// process_cores(). False for anything else.
inline bool read_thread_count(const option_argument& value, int32_t* threads)
{
    if (value.text != nullptr) {
        static constexpr const char* kAuto[] = {"auto"};
        if (match_option_name(value.text, kAuto, 1) != 0) {
            return false;
        }
        *threads = process_cores();
        return true;
    }
    const double n = value.number;
    if (!value.real_scalar || !std::isfinite(n) || n < 1 || n != std::floor(n)) {
        return false;
    }
    *threads = n >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(n);
    return true;
}

// The value of 'Threads' (read_thread_count), refused in every module's
// words.
inline bool read_threads(const option_argument& value, const char* bad_option, int32_t* threads,
    call_error* error)
{
    if (!read_thread_count(value, threads)) {
        set_call_error(error, bad_option, "the value of 'Threads' must be a positive whole number or 'auto'");
        return false;
    }
    return true;
}
