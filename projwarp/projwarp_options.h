#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/call_error.h"
#include "common/option_names.h"
#include "projective/boundary_mode.h"

// What a projwarp call asks of the resampler besides the image, the points
// and the output size. An option is added here and in projwarp_options.cpp
// (its field, default and reading); the gateway hands the whole block to
// projwarp_resample_view.
struct projwarp_settings {
    int32_t order;           // 0 nearest, 1 linear, -3 Keys, 3..11 B-spline
    float keys_a;            // Keys' parameter, read at order -3 only
    float background;        // value outside the input
    bool frame_in_output;    // the points are where the input's corners land
    boundary_mode boundary;  // how the input is continued past its edges
    bool same_class;         // 'OutputClass', 'same': the result in the input's class
    int32_t threads;         // 'Threads': at most this many threads of the call's own
    bool antialias;          // 'Antialias': low-pass the axes the frame shrinks first
};

// The defaults: sampling frame, cubic B-spline, background 0, a = -0.5,
// boundary fill, a single result, no thread, no antialiasing.
projwarp_settings default_projwarp_settings();

// Reads the name-value pairs after the three fixed inputs. Names and text
// values are matched ignoring case and may be shortened where that is
// unambiguous. Returns false with the error set (identifier "projwarp:badOption")
// for an unknown or ambiguous name, a name without a value, a value the name
// does not take, or an option that does not go with the method chosen.
bool parse_projwarp_options(const option_argument* arguments, int count,
    projwarp_settings* settings, call_error* error);
