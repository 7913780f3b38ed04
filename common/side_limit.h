#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

// A side longer than a module's single-precision positions can address:
// past it pixels would be read at their neighbours' positions, so the call
// is refused instead. A length error (the host's "tooLarge"), whose text is
// the whole message to show.
class side_limit_error : public std::length_error {
public:
    using std::length_error::length_error;
};

// Refuses `length` pixels along `side` ("columns", "rows", ...) of `what`
// ("image", "canvas", ...) beyond `limit`, whose form (such as "2^23") the
// message names together with `why` the limit holds.
inline void require_side_within(const char* what, const char* side, int64_t length,
    int64_t limit, const char* limit_form, const char* why)
{
    if (length <= limit) {
        return;
    }
    char message[240];
    std::snprintf(message, sizeof message,
        "the %s has %lld %s, more than the %lld (%s) that %s", what,
        static_cast<long long>(length), side, static_cast<long long>(limit), limit_form, why);
    throw side_limit_error(message);
}
