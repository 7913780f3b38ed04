#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/call_error.h"
#include "common/option_names.h"

// What a spinwarp call asks for after the image and the angle. An option
// is added here and in spinwarp_options.cpp (its field, default and
// reading); the gateway hands the whole block to its page functions.
struct spinwarp_settings {
    bool keep_size;    // 'crop': the input's size, turned about its centre
    float background;  // value outside the input
    bool same_class;   // 'OutputClass', 'same': the result in the input's class
    int32_t threads;   // 'Threads': at most this many threads of the call's own
};

// The two-input call: the canvas that holds the turned corners, grey 128,
// no thread.
spinwarp_settings default_spinwarp_settings();

// Reads the trailing arguments: 'crop' or 'loose' alone, and the pairs
// 'Background', b, 'OutputClass', 'single' or 'same' and 'Threads', n, in any order,
// matched ignoring case and by unambiguous prefix. False with "spinwarp:badOption" for anything else.
bool parse_spinwarp_options(const option_argument* arguments, int count,
    spinwarp_settings* settings, call_error* error);
