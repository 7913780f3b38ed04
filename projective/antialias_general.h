#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/column_bands.h"
#include "common/image_view.h"
#include "projective/projective_positions.h"
#include "projective/resample_request.h"

// Antialiasing for frames that turn, shear or bend the axes (every frame
// frame_is_separable refuses), where the shrink differs from pixel to
// pixel and along directions other than the input's axes. The input is
// warped as usual onto a grid aligned with the output's axes and k_x, k_y
// times finer than the output (the footprint grid), fine enough that the
// interpolation's images fold nowhere into what the low-pass keeps
// (kFootprintImageReach below); the grid is then low-passed along the
// output's axes by footprint_taps and decimated by exactly (k_x, k_y), the
// output's pixel centres being samples of the grid. A low-pass in the
// output's coordinates, seen through the frame's local Jacobian, is each
// output pixel's own footprint in the input, however the frame turns or
// bends. The grid reaches kFootprintReach output pixels past the output's
// edges, warped as genuine samples (with the call's boundary mode and
// background), so the low-pass continues no edge of its own.

// How fine the grid is where the frame shrinks the most, s input pixels per
// output pixel: k >= kFootprintImageReach * s + kFootprintStopEdge steps per
// output pixel, r = k / s >= 1.5 + 0.8 / s steps per input pixel. The warp
// onto the grid samples the interpolated input, whose images of a
// frequency f <= 0.5 (cycles per input pixel) lie at 1 - f and 1 + f; the
// grid folds 1 + f onto |1 + f - r| >= r - 1.5 >= 0.8 / s, the low-pass's
// stop edge (footprint_taps: 0.8 cycles per output pixel), and keeps 1 - f
// below its own Nyquist frequency. At r = 1.25 (k = ceil(1.25 s)) a keystone
// that shrinks 1 to 4 kept 0.013 of an input-Nyquist grating in the windows
// shrunk 3.4 to 4, at r = 1.5 still 0.013, at this rule (k = 7 there)
// 0.004.
constexpr double kFootprintImageReach = 1.5;
constexpr double kFootprintStopEdge = 0.8;

// The grid is made in bands of whole output rows, each of about
// kBandSamples samples at the page's factors (kFewestBandRows rows at the
// least), each with its own factors and its own margin of kFootprintReach
// output pixels, so memory stays bounded and a band that shrinks less is
// warped onto a coarser grid.
constexpr int64_t kBandSamples = int64_t{1} << 22;
constexpr int32_t kFewestBandRows = 32;

// How much finer than the output the grid is along each output axis.
struct footprint_grid {
    int32_t kx;
    int32_t ky;
};

// The factors for the frame f from a width x height image onto an
// out_width x out_height result: per output axis, 1 where one output
// pixel's step along it spans at most one input pixel all over the result
// (sampled on a grid of points), else ceil(kFootprintImageReach * the
// largest step + kFootprintStopEdge). image_only (the fill mode): only
// where the image is read, its neighbourhood and the points where its
// corners land counting, since background aliases nothing. A frame whose
// step is not finite where it counts (a projective frame through infinity)
// or that would need k above kFootprintLargestFactor is refused with a
// length error.
footprint_grid footprint_factors(const projective_frame& f, int32_t width, int32_t height, int32_t out_width,
    int32_t out_height, bool image_only);

// The page resampled through the footprint grid (both factors must not be
// 1: a frame that shrinks nowhere takes the plain warp, whose bits it
// keeps), band by band. The warp onto a band's grid is the request's own
// (method, boundary, background, threads), fast or plain as fast_paths
// says, of the part of the input the band reads (the B-splines' prefilter
// then runs over that part alone); the low-pass is the vector kernel or
// its plain reference alike, in tiles over the threads. With a sink,
// output gives only the result's size and the result goes band of columns
// by band through it. A length error where a band's grid would have sides
// beyond kProjectiveSideLimit or more samples than an int32_t counts, an
// allocation failure when the memory is not there.
// band_samples: the bands' size (kBandSamples but in tests).
void antialias_general_page(bool fast_paths, const_image_view input, image_view output,
    const column_band_sink* sink, const resample_request& request, const projective_frame& f,
    footprint_grid grid, int64_t band_samples = kBandSamples);
