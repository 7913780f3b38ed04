#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

#include "common/cache_line.h"

// The separable scan's tuning constants, in one place. Each names the
// benchmark case (bench/) that measured it; the rest follow from the cache
// line (16 floats of 64 bytes) or bound memory, and say so. None of them
// changes a result: every pixel is summed on its own, whatever band, strip
// or tile makes it.

// Rows of a column-major input are turned kWindowBlockRows at a time (one
// cache line down each input column), two blocks held (RowWindow).
constexpr int32_t kWindowBlockRows = 16;

// A column-major output is made along rows in tiles of kTileRows rows by
// kStripColumns columns (32 KB, which stays in the first-level cache
// between its making and its store down the columns): BM_column_store_vs_copy
// (bench/tilt_resample_bench.cpp) stores these tiles.
constexpr int32_t kStripColumns = 128;
constexpr int32_t kTileRows = 64;

// From a column-major input into a natural output a strip is
// kWideStripColumns wide, so the writes come in longer runs along each
// output row: 512 columns took half the time of 128 into a 2048-column
// output (BM_projective_tilt_keys_view_2048, column-major input, natural
// output).
constexpr int32_t kWideStripColumns = 512;

// A column-major output of at least kStreamedOutputBytes goes out by
// streaming stores: its columns are visited a tile at a time, a column
// apart, so their lines are rarely still cached when the next tile comes,
// and reading each before writing it (what plain stores do) costs as much
// again: BM_column_store_vs_copy (bench/tilt_resample_bench.cpp), the
// column store of a 2048 x 4096 result (32 MiB), takes 4.3 ms plain, 2.0 ms
// streamed. No case measures sizes near the threshold. (The prefilter's
// kStreamBytes and the rotation's streamed_canvas are set by cases of their
// own, on results of their own kinds.)
constexpr std::size_t kStreamedOutputBytes = std::size_t{4} << 20;

// The longest tile the streamed column store takes (its buffer holds
// kStreamedRows floats per column).
constexpr int32_t kStreamedRows = 64;
static_assert(kTileRows <= kStreamedRows && kTileRows % kCacheLineFloats == 0,
    "tiles of whole cache lines down each column, short enough to be streamed");

// Streamed from natural coefficients where the columns do not start on
// cache lines alike, the tiles are bands of whole rows (up to
// kStreamedStripColumns wide) kStreamedBandRows high, two cache lines down
// each column: every output row is made in one go, with one setting up of
// a row, not in pieces of a strip's width. On 2048 x 2048 tilts into the
// host's layout at t = 0.5 that takes 1.16-1.17x the natural tilt, where
// strips of kStripColumns take 1.27-1.42x
// (BM_tilt_view_transposed_vs_natural/50). The band's rows lie
// kBandRowPadding floats more than its width apart, so that the turn's walk
// down them does not meet itself in the cache every 4 KiB.
constexpr int32_t kStreamedBandRows = 32;
constexpr int32_t kStreamedStripColumns = 4096;
constexpr int32_t kBandRowPadding = 16;
static_assert(kStreamedBandRows <= kStreamedRows && kStreamedBandRows % kCacheLineFloats == 0,
    "wide bands of whole cache lines down each column, short enough to be streamed");

// Line bands (natural coefficients into a column-major output): up to
// kBandLines lines of kBandRows rows (one cache line of floats) high, made in
// registers and stored straight down the columns. A band's lines go down
// each column one after another, which the memory takes better than one
// line per column at a time: tilts by 0.5 of 2048 x 2048 into the host's
// layout take 1.04-1.05x the natural tilt with four lines, 1.08-1.09x with
// one, 1.14x through the tiles (BM_tilt_view_transposed_vs_natural/50). A
// band reads at most kBandSourceBytes of coefficient rows, which then stay
// in the second-level cache while its columns are made; at t = 2 that keeps
// the bands to one line (BM_tilt_view_transposed_vs_natural/200).
constexpr int32_t kBandRows = 16;
constexpr int32_t kBandLines = 4;
constexpr std::size_t kBandSourceBytes = std::size_t{384} << 10;
static_assert(kBandRows == kCacheLineFloats && kBandLines * kBandRows <= kStreamedRows,
    "a line band is whole cache lines down each column, short enough to be streamed");

// A strip from a column-major input is turned through the window only
// while the input columns its interior pixels read are at most
// kWindowSpanPerColumn per output column (plus the support): a strong
// shrink along x reads them in place instead. A bound on the window's
// size, not a measured optimum.
constexpr int64_t kWindowSpanPerColumn = 4;

// The output is made in blocks of at most kSeparableBlockSide columns by as
// many rows, each with the tables of its own columns and of its block of
// rows (up to 60 B a column and 52 a row at 12 taps, so at most about
// 3.6 MB; a page's tiles share the tables of its first block of rows),
// whatever the output's sides: a long thin output would otherwise need
// tables as long as its long side, several times its own size
// (bench/thin_calls.m shows the peak memory of such calls). A bound on
// memory, not on time.
constexpr int32_t kSeparableBlockSide = 32768;
