#pragma once
#include "common/exact_arithmetic.h"

// Readers of an option's value for the modules' options readers: each
// takes the value or sets the error under the module's bad_option
// identifier, so that an option several modules take is refused in the
// same words by each.

#include <cmath>

#include "common/call_error.h"
#include "common/option_names.h"

// The text value of option `name`, matched against `values` as option names
// are; refused ("the value of 'NAME' must be EXPECTED") when it is not text
// or means none of them.
inline bool read_text_choice(const option_argument& value, const char* name,
    const char* const* values, int count, const char* expected, const char* bad_option,
    int* choice, call_error* error)
{
    const int k = value.text != nullptr ? match_option_name(value.text, values, count) : -1;
    if (k < 0) {
        set_call_error(error, bad_option, "the value of '%s' must be %s", name, expected);
        return false;
    }
    *choice = k;
    return true;
}

// A real scalar that converts to a finite single.
inline bool read_finite_single(const option_argument& value, const char* name,
    const char* bad_option, float* result, call_error* error)
{
    const float converted = static_cast<float>(value.number);
    if (value.text != nullptr || !value.real_scalar || !std::isfinite(converted)) {
        set_call_error(error, bad_option, "the value of '%s' must be a finite real scalar", name);
        return false;
    }
    *result = converted;
    return true;
}

// An on-off option's value (read_switch_value).
inline bool read_switch(const option_argument& value, const char* name, const char* bad_option,
    bool* on, call_error* error)
{
    if (!read_switch_value(value, on)) {
        set_call_error(error, bad_option, "the value of '%s' must be true or false (1 or 0)", name);
        return false;
    }
    return true;
}

// Refuses the argument at `position` (among the call's inputs, from 1) where
// an option's name was due; `expected` says what may stand there.
inline void refuse_option_word(const option_argument& word, int position, const char* expected,
    const char* bad_option, call_error* error)
{
    if (word.text != nullptr && *word.text != '\0') {
        set_call_error(error, bad_option, "argument %d must be %s, not '%.64s'", position, expected,
            word.text);
    } else {
        set_call_error(error, bad_option, "argument %d must be %s%s", position, expected,
            word.text != nullptr ? " (it is empty)" : "");
    }
}
