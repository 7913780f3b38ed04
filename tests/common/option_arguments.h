#pragma once

#include <string>
#include <vector>

#include "common/call_error.h"
#include "common/option_names.h"

// Trailing arguments as the gateways read them, and what a module's options
// reader makes of them, for the readers' tests.

inline option_argument text(const char* t) { return option_argument{t, false, 0.0}; }
inline option_argument number(double v) { return option_argument{nullptr, true, v}; }
inline option_argument not_scalar() { return option_argument{nullptr, false, 0.0}; }

// Whether the reader took the arguments, the settings it left from the
// defaults, and the error's identifier ("" where there is none).
template <typename Settings>
struct parsed_options {
    bool ok;
    Settings settings;
    std::string id;
};

template <typename Settings>
parsed_options<Settings> parse_options(
    bool (*read)(const option_argument* arguments, int count, Settings* settings, call_error* error),
    const Settings& defaults, const std::vector<option_argument>& arguments)
{
    parsed_options<Settings> p{false, defaults, ""};
    call_error error{nullptr, {0}};
    p.ok = read(arguments.data(), static_cast<int>(arguments.size()), &p.settings, &error);
    p.id = error.id != nullptr ? error.id : "";
    return p;
}
