#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

// The classes a single result can be stored in, as 'OutputClass', 'same'
// gives the input's class to the result.
enum class stored_class {
    kSingle,
    kDouble,
    kInt8,
    kUint8,
    kInt16,
    kUint16,
    kInt32,
    kUint32,
    kInt64,
    kUint64,
    kLogical,  // one byte, 0 or 1
};

// Bytes of one element of the class.
std::size_t stored_class_bytes(stored_class type);

// to[i] = from[i] stored in the class, for i < count; `to` holds count
// elements of the class. An integer class takes the value rounded to the
// nearest integer, halves away from zero, then saturated to the class's
// range (+-Inf to its ends), and NaN as 0, as MATLAB's and Octave's own
// conversions do. double takes the value exactly, NaN and infinities
// included; single copies it. logical takes the value as a one-bit unsigned
// integer under the same rule: true from 0.5 up (+Inf too), false below it
// and for NaN. Written once on Highway, run on the best target of the CPU;
// every target gives the same bytes.
void store_single_as(stored_class type, const float* from, std::size_t count, void* to);

// The target a call runs on now (a HWY_* bit), for tests that force each in
// turn.
int64_t class_store_dispatched_target();
