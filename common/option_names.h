#pragma once
#include "common/exact_arithmetic.h"

#include <cctype>
#include <cstddef>

// One trailing argument of a call, after its fixed inputs, as the gateway
// read it: its text when it is a character row vector, else whether it is a
// real numeric or logical scalar and its value.
struct option_argument {
    const char* text;  // null when the argument is not text
    bool real_scalar;
    double number;
};

// Which of `names` the text `given` means, as toolbox functions match option
// names and values: equal ignoring case, or else a prefix (ignoring case) of
// exactly one of them. Returns its index, -1 when it means none, -2 when it
// is a prefix of more than one.
inline int match_option_name(const char* given, const char* const* names, int count)
{
    const auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    if (given == nullptr || *given == '\0') {
        return -1;
    }
    int prefix_of = -1;
    int prefix_count = 0;
    for (int k = 0; k < count; ++k) {
        std::size_t i = 0;
        while (given[i] != '\0' && names[k][i] != '\0' && lower(given[i]) == lower(names[k][i])) {
            ++i;
        }
        if (given[i] != '\0') {
            continue;
        }
        if (names[k][i] == '\0') {
            return k;
        }
        prefix_of = k;
        ++prefix_count;
    }
    return prefix_count == 1 ? prefix_of : prefix_count == 0 ? -1
                                                             : -2;
}

// An on-off option's value: a real scalar 1 or 0 (true or false, of any
// numeric or logical class). Any other value, text included, is refused.
inline bool read_switch_value(const option_argument& value, bool* on)
{
    if (value.text != nullptr || !value.real_scalar || !(value.number == 0.0 || value.number == 1.0)) {
        return false;
    }
    *on = value.number == 1.0;
    return true;
}
