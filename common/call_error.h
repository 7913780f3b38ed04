#pragma once
#include "common/exact_arithmetic.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "common/call_interrupted.h"
#include "common/side_limit.h"

// What a refused or failed call reports to the host. Plain data with no
// destructor: the host's error function may leave by a long jump that runs
// no destructors, so it is raised only once nothing else of the call is alive.
struct call_error {
    const char* id;  // a string literal; null while the call is fine
    char message[256];
};

// The identifiers one module reports under, all "<module>:<what>".
struct module_ids {
    const char* nargin;         // not the inputs the call takes
    const char* nargout;        // more than one output
    const char* bad_image;      // complex, sparse, or not numeric or logical
    const char* bad_parameter;  // an input after the image refused
    const char* too_large;      // a size or element count beyond int32
    const char* out_of_memory;
    const char* internal;     // anything the module does not expect
    const char* interrupted;  // the host asked the call to stop (Ctrl-C)
};

#define WARP_MODULE_IDS(module, parameter)                                   \
    {                                                                        \
        module ":nargin", module ":nargout", module ":badImage",             \
            module ":" parameter, module ":tooLarge", module ":outOfMemory", \
            module ":internal", module ":interrupted"                        \
    }

// GCC and clang check the arguments of a printf-like function against its
// format.
#if defined(__GNUC__)
#define WARP_PRINTF_FORMAT(format_index, first_value) __attribute__((format(printf, format_index, first_value)))
#else
#define WARP_PRINTF_FORMAT(format_index, first_value)
#endif

WARP_PRINTF_FORMAT(3, 4)
inline void set_call_error(call_error* error, const char* id, const char* format, ...)
{
    error->id = id;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(error->message, sizeof error->message, format, arguments);
    va_end(arguments);
}

// The identifier for an exception that stopped the call. invalid_id is the
// one for std::invalid_argument, which names a module-specific refusal.
inline const char* exception_id(const std::exception& failure, const module_ids& ids,
    const char* invalid_id)
{
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
        return ids.out_of_memory;
    }
    if (dynamic_cast<const call_interrupted*>(&failure) != nullptr) {
        return ids.interrupted;
    }
    if (dynamic_cast<const std::length_error*>(&failure) != nullptr) {
        return ids.too_large;
    }
    if (dynamic_cast<const std::invalid_argument*>(&failure) != nullptr) {
        return invalid_id;
    }
    return ids.internal;
}

// The message for an exception that stopped the call under identifier id:
// a side limit's text is the whole message; other failures are named by
// their kind with the exception's text after it.
inline void describe_failure(const std::exception& failure, const char* id,
    const module_ids& ids, call_error* error)
{
    if (dynamic_cast<const side_limit_error*>(&failure) != nullptr) {
        set_call_error(error, id, "%s", failure.what());
        return;
    }
    if (id == ids.interrupted) {
        set_call_error(error, id, "interrupted; the result was not made");
        return;
    }
    const char* what = id == ids.out_of_memory ? "out of memory"
        : id == ids.too_large                  ? "the result is too large"
                                               : "the call failed";
    set_call_error(error, id, "%s (%s)", what, failure.what());
}
