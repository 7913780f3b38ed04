#pragma once
#include "common/exact_arithmetic.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <stdexcept>

// What a refused or failed call reports to the host. Plain data with no
// destructor: the host's error function may leave by a long jump that runs
// no destructors, so it is raised only once nothing else of the call is alive.
struct call_error {
    const char* id;  // a string literal; null while the call is fine
    char message[256];
};

// The identifiers one module reports under, all "<module>:<what>".
struct module_ids {
    const char* nargin;         // not exactly two inputs
    const char* nargout;        // more than one output
    const char* bad_image;      // complex, sparse, or not numeric or logical
    const char* bad_parameter;  // second input not a real scalar, or its value refused
    const char* too_large;      // a size or element count beyond int32
    const char* out_of_memory;
    const char* internal;       // anything the module does not expect
};

#define WARP_MODULE_IDS(module, parameter)                                   \
    {                                                                        \
        module ":nargin", module ":nargout", module ":badImage",             \
            module ":" parameter, module ":tooLarge", module ":outOfMemory", \
            module ":internal"                                               \
    }

#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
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
    if (dynamic_cast<const std::length_error*>(&failure) != nullptr) {
        return ids.too_large;
    }
    if (dynamic_cast<const std::invalid_argument*>(&failure) != nullptr) {
        return invalid_id;
    }
    return ids.internal;
}
