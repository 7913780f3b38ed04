#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/call_work.h"
#include "projective/boundary_mode.h"

// A frame as a call gives it: where three corners go (p1 the first,
// p2 along the first side, p3 along the second), and a fourth point p4 for
// a projective map.
struct frame_points {
    bool in_output;   // p1..p4 are where the input's corners land in the output;
                      // false: where the output's corners are sampled in the input
    bool has_fourth;  // p4 given (a projective map); else the map is affine
    float x[4];
    float y[4];
};

// What a resampling call asks for besides its images: the frame, the
// order (0 nearest, 1 bilinear, -3 Keys, 3, 5, 7, 9, 11 B-splines), Keys'
// parameter (read at order -3 only), the value outside the input and how
// the input is continued past its edges (fill: by that value), how the
// call may spread its tiles over threads and be interrupted, and whether
// what the frame shrinks is low-passed first (projective/antialias_filter.h
// for frames that scale each axis on their own, projective/antialias_general.h
// for the rest). The engine
// passes this one struct from the entry points to the scans.
struct resample_request {
    frame_points frame;
    int32_t order;
    float keys_a;
    float background;
    boundary_mode boundary = boundary_mode::kFill;
    call_work work;
    bool antialias = false;
};

// The request the pointer arguments of projective_resample stand for:
// keys_a is read at order -3 only, frame_in_output and p4y mark their modes
// by being null or not.
resample_request request_from_arguments(const float* background, const int32_t* order,
    const float* keys_a, const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y);
