#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/image_view.h"
#include "projective/boundary_mode.h"
#include "projective/spline_poles.h"

// The coefficients past one end of a line filtered under replicate: a
// constant image continued by its edge sample has, beyond each end,
// coefficients that settle on the edge value as a sum of one exponential
// per pole. For j >= 0 the coefficient j steps out from the end sample
// (j = 0 is the end sample itself) is
//   constant + sum over k of weight[k] * poles[k]^j.
struct exponential_tail {
    double constant;
    double weight[kMaxPoles];
};

struct line_tails {
    exponential_tail left;   // c[-j]
    exponential_tail right;  // c[n - 1 + j]
};

// The coefficient j >= 0 steps out along a tail.
double tail_coefficient(const exponential_tail& tail, const double* poles,
    int32_t pole_count, int32_t j);

// Filters one line of n samples in place into the coefficients of the
// B-spline through the samples of the line continued by the mode, exactly
// (the starting values are the closed forms of the recursions over the
// infinite continuation). fill and mirror are prefilter_line's whole-sample
// mirror, bit for bit. tails, when given, receives the replicate tails
// (for another mode it is left alone). A line of one sample is its own
// coefficient under every mode.
void prefilter_line_bounded(double* line, int32_t n, const double* poles,
    int32_t pole_count, boundary_mode mode, line_tails* tails);

// How many coefficients replicate's image carries beyond each edge for an
// order: past them the tails are taken as settled on their constant. A
// tail's distance from its constant shrinks as the largest pole's power;
// the rows' tails are within 2 L of the image's range R and the columns'
// pass widens that by L more, L = prod ((1 + |z|) / (1 - |z|))^2 being the
// largest gain of the filter on any image. The pad is the first distance
// where 2 L^2 R |z_1|^pad is below 2^-24 R, single precision's step: 15,
// 26, 38, 51 and 65 for orders 3, 5, 7, 9 and 11 (B-spline weights are
// positive and sum to 1, so an interpolated value moves no more than its
// coefficients).
int32_t replicate_coefficient_pad(int32_t order);

// The coefficients of an image under a mode, with `pad` more on each side:
// output is (width + 2 pad) x (height + 2 pad) and its pixel (x + pad,
// y + pad) is the coefficient at image pixel (x, y) for x in [-pad, width +
// pad). Under symmetric, mirror and circular the ones outside are the
// image's own coefficients at the mode's extended index; under replicate
// they follow the tails of both passes; under fill they are 0. Rows first,
// then columns, all in double; only the final coefficients are rounded to
// float. Plain line-by-line code: the reference the kernels' passes are
// held against. A width or height of 0 writes nothing.
void prefilter_image_bounded_plain(const_image_view input, int32_t order,
    boundary_mode mode, int32_t pad, image_view output);
