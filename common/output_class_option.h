#pragma once
#include "common/exact_arithmetic.h"

#include "common/call_error.h"
#include "common/option_names.h"
#include "common/option_values.h"

// The value of 'OutputClass': 'single', the default, or 'same', the input's
// class; ignoring case and by unambiguous prefix, as option names are read.
inline bool read_output_class(const option_argument& value, const char* bad_option,
    bool* same_class, call_error* error)
{
    static constexpr const char* kValues[] = {"single", "same"};
    int k = 0;
    if (!read_text_choice(value, "OutputClass", kValues, 2, "'single' or 'same'", bad_option, &k,
            error)) {
        return false;
    }
    *same_class = k == 1;
    return true;
}
