#pragma once
#include "common/exact_arithmetic.h"

#include "common/call_error.h"
#include "common/option_names.h"
#include "common/option_values.h"
#include "projective/boundary_mode.h"

// The value of 'Boundary': one of the modes by its name, read as option
// names are.
inline bool read_boundary(const option_argument& value, const char* bad_option,
    boundary_mode* mode, call_error* error)
{
    // In boundary_mode's order.
    static constexpr const char* kNames[] = {"fill", "replicate", "symmetric", "mirror", "circular"};
    int k = 0;
    if (!read_text_choice(value, "Boundary", kNames, 5,
            "'fill', 'replicate', 'symmetric', 'mirror' or 'circular'", bad_option, &k, error)) {
        return false;
    }
    *mode = static_cast<boundary_mode>(k);
    return true;
}
