#pragma once
#include "common/exact_arithmetic.h"

#include "common/option_names.h"

// The value of 'OutputClass': 'single', the default, or 'same', the input's
// class; ignoring case and by unambiguous prefix, as option names are read.
// Returns 1 for 'same', 0 for 'single', -1 for anything else.
inline int match_output_class(const option_argument& value)
{
    static constexpr const char* kValues[] = {"single", "same"};
    if (value.text == nullptr) {
        return -1;
    }
    const int k = match_option_name(value.text, kValues, 2);
    return k < 0 ? -1 : k;
}
