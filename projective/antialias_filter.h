#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>
#include <vector>

#include "common/image_view.h"
#include "projective/boundary_mode.h"
#include "projective/projective_positions.h"

// Antialiasing for frames that scale each axis on its own (tilt, and every
// axis-aligned affine frame). Along an axis the frame shrinks by s > 1
// input pixels per output pixel, the image is low-passed on its own grid
// before the method samples it: a sinc cut off at the new Nyquist
// frequency, 1 / (2 s) cycles per input pixel, under a Kaiser window
// (beta 5) reaching kAntialiasReach output pixels to either side. The
// response stays within 0.3 % of 1 up to 0.4 times the new Nyquist
// frequency and below 0.3 % from 1.6 times it on, for every s; an axis the
// frame keeps or enlarges (s <= 1) is left as it is.

constexpr double kAntialiasReach = 3.0;
constexpr double kAntialiasBeta = 5.0;

// The shrink of each axis, input pixels per output pixel, of a frame for
// which frame_is_separable holds.
void antialias_scales(const projective_frame& f, double* x_scale, double* y_scale);

// The filter for shrink s > 1: 2 * floor(kAntialiasReach * s) + 1 taps,
// symmetric, summing to 1 in double, each rounded once to single.
std::vector<float> antialias_taps(double scale);

// The low-pass of a footprint grid k times finer than the output along an
// axis (projective/antialias_general.h), in that grid's samples: a sinc cut
// at kFootprintCut cycles per output pixel under a Kaiser window (beta
// kFootprintBeta) reaching kFootprintReach output pixels, 6 k + 1 taps, k
// from 2 to kFootprintLargestFactor. Applied along both output axes it
// keeps >= 0.985 of every frequency up to 0.2 cycles per output pixel and
// leaves <= 0.005 of every one from 0.8 on, in every direction: the cut
// below the output's Nyquist frequency (0.5) pulls in the diagonal, where
// the two axes' responses multiply, so that a grating turned off the axes
// is stopped as one along them.
constexpr double kFootprintCut = 0.4;
constexpr double kFootprintReach = 3.0;
constexpr double kFootprintBeta = 4.0;
constexpr int32_t kFootprintLargestFactor = 4096;
std::vector<float> footprint_taps(int32_t k);

// The line kernel of antialias_image's passes on this CPU's best vector
// target: out[i] = taps[R] * lines[R][i] plus, for k = 1 .. R in order,
// taps[R + k] * (lines[R - k][i] + lines[R + k][i]), count = 2 R + 1, each
// product and sum rounded to single; weigh_lines_plain
// (projective/antialias_passes.h) is its plain reference.
void antialias_weigh_lines(const float* const* lines, const float* taps, int32_t count, int32_t length, float* out);

// The input low-passed along x by x_taps and along y by y_taps (each odd in
// length; one tap of 1 leaves its axis untouched), the image continued past
// its edges by the mode (fill: by the background), into output: the
// input's size, its lines contiguous along y (where its y_step is 1 and its
// x_step is not, as in the host's column-major pages) or else along x; the
// input is read along the output's lines, in place where its samples are
// contiguous along them (always for the host's pages), so no layout is
// turned. Every output value is, per axis, the sum
// over the taps in order of tap times sample, each product and sum rounded
// to single; the y pass runs first, on the input, and the x pass on its
// result, so the layout does not change a bit.
void antialias_image(const_image_view input, const std::vector<float>& x_taps,
    const std::vector<float>& y_taps, boundary_mode mode, float background, image_view output);

// The plain reference of antialias_image, line by line without vectors,
// which the engine's plain scans take.
void antialias_image_plain(const_image_view input, const std::vector<float>& x_taps,
    const std::vector<float>& y_taps, boundary_mode mode, float background, image_view output);

// The instruction set a call would run on now (a HWY_* bit).
int64_t antialias_dispatched_target();
