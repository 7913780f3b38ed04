#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

// The rotation's tuning constants. None of them changes a value, only the
// time. Each names the benchmark case that times it, from
// bench/rotate_bilinear_bench.cpp (BM_rotate_*) or
// bench/opencv_peers_bench.cpp (BM_rotate_vs_warp_affine_linear: 30 degrees,
// interleaved with OpenCV's warpAffine), and what was measured where a
// figure was taken.

// Tiles of band lines by piece pixels (see turn_plan.h).
// Lines mostly along the input's lines: a tile reads about as many input
// pixels as it writes, so 128 x 1024 of them (half a megabyte) stay in a
// core's second-level cache; pieces much shorter pay their fixed cost (runs
// clipped, calls, the vector loop's ends) too often, and bands much narrower
// fetch the input lines along their edges twice. BM_rotate_bilinear/30.
constexpr int32_t kBandAlong = 128;
constexpr int32_t kPieceAlong = 1024;
// Lines mostly across the input's lines, where a 1024-pixel piece crosses
// more input lines than the caches' sets hold. BM_rotate_view_layouts/60
// (canvas lines 2797 floats apart: not transposed).
constexpr int32_t kBandAcross = 256;
constexpr int32_t kPieceAcross = 256;
// Lines along the output's other axis, transposed into its contiguous lines:
// about twice as fast at a quarter turn as walking across.
// BM_rotate_bilinear/90.
constexpr int32_t kBandTransposed = 128;
constexpr int32_t kPieceTransposed = 512;
// Elements between the lines of a transposed tile beyond its piece, so that
// the lines do not lie a power of two apart (a transpose reads one element
// of each): 12% less time than none. BM_rotate_bilinear/90.
constexpr int32_t kTilePadding = 16;
// Input lines crossed per output pixel from which a line counts as across:
// about 40 degrees either side of a quarter turn. BM_rotate_view_layouts
// times walks on both sides of it (30, 135 and 200 degrees along, 60 and 90
// across); no case times other values of it.
constexpr float kAcrossRate = 0.75f;

// The input a line reads is prefetched this many lines ahead, at every
// kPrefetchStep-th pixel of its interior: about the rate at which a line
// meets input it is the first to read. Two prefetches every fourth pixel (the
// bottom right neighbour too), whose positions are worked out one by one,
// cost 10 to 15% more time at 512 to 4096 pixels square, both layouts, and
// the second neighbour adds nothing at this rate.
// BM_rotate_vs_warp_affine_linear.
constexpr int32_t kPrefetchLines = 8;
constexpr int32_t kPrefetchStep = 16;

// Canvases of at least this many pixels (6 MiB) are streamed out. A call
// that follows other work of its size finds little of a canvas that large
// still cached, and reads it in again before overwriting it: at 30 degrees
// from 1024 x 1024 (7.8 MB) streaming takes 10 to 15% less time, at 20
// degrees (6.9 MB) 11% less, while at 10 degrees (5.6 MB) it takes 5% more.
// The 30 degree turn is BM_rotate_vs_warp_affine_linear/natural/1024; no
// bench case holds the other two. (The prefilter's and the separable scan's
// thresholds are their own, set by their own cases.)
constexpr int64_t kStreamedCanvas = int64_t{3} << 19;

// Interior pixels whose cells the vector runs make, and keep in small arrays,
// before fetching their neighbours (rotate_bilinear_lanes.cpp): about 20% less
// time per pixel than one pass. BM_rotate_bilinear/30.
constexpr int32_t kCellChunk = 256;
