#pragma once
#include "common/exact_arithmetic.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// A number as an error message repeats it: NaN, Inf and -Inf by the names
// the host prints, a finite value with up to 9 significant digits.
struct value_text {
    char text[64];
};

inline void print_number(char* text, size_t capacity, double value)
{
    if (std::isnan(value)) {
        std::snprintf(text, capacity, "NaN");
    } else if (std::isinf(value)) {
        std::snprintf(text, capacity, value > 0 ? "Inf" : "-Inf");
    } else {
        std::snprintf(text, capacity, "%.9g", value);
    }
}

// The value the caller gave, and, where the conversion to single made it
// zero or not finite (1e-50, 1e300), what it became: the refusal is of that.
inline value_text refused_value_text(double given, float as_single)
{
    value_text result = {{0}};
    print_number(result.text, sizeof result.text, given);
    const bool changed_kind = (as_single == 0.0f && given != 0.0)
        || (!std::isfinite(as_single) && std::isfinite(given));
    if (changed_kind) {
        char converted[16];
        print_number(converted, sizeof converted, as_single);
        const size_t used = std::strlen(result.text);
        std::snprintf(result.text + used, sizeof result.text - used, " (%s in single precision)",
            converted);
    }
    return result;
}
