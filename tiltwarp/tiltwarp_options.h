#pragma once
#include "common/exact_arithmetic.h"

#include "common/call_error.h"
#include "common/option_names.h"

// What a tiltwarp call asks for after the image and the tilt factor. While
// tiltwarp_takes_options is false the call takes no options: a third input
// is a wrong count (tiltwarp:nargin), and the gateway hands nothing to
// parse_tiltwarp_options. An option is added here and in
// tiltwarp_options.cpp: its field, its default, its reading, and this flag.
struct tiltwarp_settings {
};

constexpr bool tiltwarp_takes_options = false;

tiltwarp_settings default_tiltwarp_settings();

// Reads the trailing arguments; false with "tiltwarp:badOption" for one it
// does not take, which, with no options, is any.
bool parse_tiltwarp_options(const option_argument* arguments, int count,
    tiltwarp_settings* settings, call_error* error);
