#pragma once

#include <cstddef>
#include <cstdint>

#include "projective/prefilter_lanes.h"

// The tuning constants of the lane pass (prefilter_lanes.cpp and its parts),
// each with the measurement behind it. They set speed only: every choice
// gives the same bits. The cases are those of bench/finvspline_bench.cpp,
// mostly BM_finvspline_vs_copy/side:S/transposed:T/scratch:C (the prefilter
// of an S x S picture, natural (T = 0) or column-major (T = 1) input, beside
// a copy of it), run on AVX-512 (AMD Zen 4, 1 MiB of L2 per core).
namespace warp_prefilter {

// A row pass result (8 bytes a pixel) larger than this goes out to memory by
// streaming stores (see store_tile_rows); a smaller one stays in the caches
// for the column pass. BM_finvspline_vs_copy/side:512: 2.0 ns a pixel
// streamed, 1.4 cached (a 2 MiB result). Sides 1024 (8 MiB, cached) and
// 2048 (32 MiB, streamed) fall on either side; the sizes between them are
// not measured. (The separable scan's kStreamedOutputBytes and the
// rotation's streamed_canvas are set by cases of their own, on results of
// their own kinds.)
constexpr size_t kStreamBytes = size_t{16} << 20;

// Groups of kLanes rows filtered side by side in the row pass (see
// filter_row_groups): two took 9-12% less time than one at sides 1024 to
// 2048, four gained nothing more (BM_finvspline_vs_copy/side:1024 and
// 2048/transposed:0).
constexpr int32_t kRowGroupsAtOnce = 2;

// Rows of a stripe of a column-major input (see filter_column_major_rows):
// four cache lines down each column. At sides 2048 and 4096, 64 rows beat 32
// and matched 128, though at 4096 columns the staging buffer (1 MiB)
// outgrows the L2 cache: its slots are read and written in order, which the
// prefetchers follow (BM_finvspline_vs_copy/side:2048 and 4096/transposed:1).
constexpr int32_t kStripeRows = 4 * kLanes;

// Columns fetched ahead of the gathering of a stripe and of its held runs
// going out: a few, as the lines of all columns share the same L1 sets.
// Came with the stripes, measured as a whole by the cases above; no case
// measures other values.
constexpr int32_t kColumnsAhead = 4;

// Rows of a held panel fetched ahead of the column pass's reads of a
// row-contiguous output (see copy_held_row): its runs lie a row apart, each
// in a page of its own, where no hardware prefetcher follows, and the reads
// alone keep too few rows in flight. No case measures other values.
constexpr int32_t kRowsAhead = 24;

// Panels of the column pass filtered side by side (see panels_at_once), as
// many as fit in kPanelGroupBytes, held ones kHeldPanelsAtOnce at most
// (which keeps the block to two panels). Natural input into a row-contiguous
// output: four at a time took 17% less time than pairs at side 1024, 5% less
// at 2048 and the same at 4096, where either took about 20% less than single
// panels (BM_finvspline_vs_copy/side:1024 to 4096/transposed:0/scratch:1).
constexpr size_t kPanelGroupBytes = size_t{2} << 20;
constexpr int32_t kHeldPanelsAtOnce = 2;

}  // namespace warp_prefilter
