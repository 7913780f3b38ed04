#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

// Interpolation weights along one axis for a fraction t in [0, 1].
// Entry k belongs to the tap at offset (taps/2) - k from the floor of the
// position: entry 0 is the farthest tap on the positive side.

// Linear interpolation: 2 weights, t for the tap above the floor and 1 - t
// (in double, rounded once) for the floor.
inline void linear_weights(float* w, float t)
{
    w[0] = t;
    w[1] = static_cast<float>(1.0 - static_cast<double>(t));
}
// Keys' cubic convolution with parameter a; 4 weights, applied to raw pixels.
void keys_weights(float* w, float t, float a);
// Cubic B-spline in closed form; 4 weights, applied to spline coefficients.
void cubic_spline_weights(float* w, float t);
// Truncated-power coefficients c_0 .. c_n of the centred B-spline of order n,
// kept in double: the weights are summed from them in double.
void spline_weight_table(double* table, int32_t n);
// The n + 1 B-spline weights of order n (0 to 11) from a table made for that
// order, each within single rounding of the exact B-spline value.
void spline_weights(float* w, float t, const double* table, int32_t n);
