#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/call_error.h"
#include "common/option_names.h"
#include "projective/boundary_mode.h"

// What a tiltwarp call asks for after the image and the tilt factor. An
// option is added here and in tiltwarp_options.cpp: its field, its default
// and its reading; the gateway hands the whole block to its page functions.
struct tiltwarp_settings {
    bool same_class;         // 'OutputClass', 'same': the result in the input's class
    boundary_mode boundary;  // 'Boundary': how the image is continued past its edges
    int32_t threads;         // 'Threads': at most this many threads of the call's own
    bool antialias;          // 'Antialias': the rows low-passed first where t > 1 shrinks them
};

// The two-input call: a single result, background 0 and coefficients 0
// beyond the edges, no thread, no antialiasing.
tiltwarp_settings default_tiltwarp_settings();

// Reads the trailing arguments as spinwarp reads its own: the pairs
// 'OutputClass', 'single' or 'same', and 'Boundary' with 'fill',
// 'replicate', 'symmetric', 'mirror' or 'circular', 'Threads', n, and
// 'Antialias' with true or false (a real scalar 1 or 0), names and values
// matched ignoring case and by unambiguous prefix, the last of repeated ones
// counting. False with "tiltwarp:badOption" for anything else.
bool parse_tiltwarp_options(const option_argument* arguments, int count,
    tiltwarp_settings* settings, call_error* error);
