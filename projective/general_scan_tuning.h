#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

// The tuning constants of the general scan (general_scan.cpp and its
// parts). They set speed and memory only: every pixel's value is its own,
// whatever tile or span makes it. BM_general_scan_turned
// (bench/general_scan_bench.cpp) times the scan on turned and projective
// frames of 2048 x 2048, both layouts, beside the per-pixel yardstick.
namespace warp_general_scan {

// Tiles of the output walked one after the other. A line of a turned frame
// runs diagonally through the input, one input row every pixel or two, so a
// whole line would touch a cache line and a page per input row, and the next
// line would find them evicted; a tile of kTileLines short lines of
// kTileLength pixels reads a small patch of the input many times over while
// it is in the caches. Within a tile the lines still run along the output's
// contiguous axis, so the stores go through memory in order.
// BM_general_scan_turned times them.
constexpr int32_t kTileLines = 32;
constexpr int32_t kTileLength = 64;  // a multiple of every target's lane count

// The input rectangle of the next tile is asked for only while it covers at
// most kPrefetchAreaPerPixel input pixels per pixel of the tile: a
// rectangle far larger (a projective frame whose horizon crosses the tile)
// would evict more than it brings. A bound, not a measured optimum.
constexpr int64_t kPrefetchAreaPerPixel = 8;

// The tables of the terms along the lines cover kAlongSpan pixels of every
// line at a time (12 B a pixel for projective sampling frames, 8 for the
// others: at most 768 KB), the whole scan going span by span, so that a
// long line costs no table of its length. A bound on memory.
constexpr int32_t kAlongSpan = 1 << 16;  // a multiple of kTileLength
static_assert(kAlongSpan % kTileLength == 0, "spans of whole tiles");

}  // namespace warp_general_scan
