#include "common/exact_arithmetic.h"

// The lane pass of finvspline, written once on Highway and built for every
// instruction set the library targets (see projective/vector_targets.h);
// HWY_DYNAMIC_DISPATCH runs the best one the CPU has. This file sizes the
// work buffers and runs the two passes; its parts hold the algorithm:
//   prefilter_recursion-inl.h    the recursions on kLanes lines at once
//   prefilter_row_results-inl.h  where the row pass result waits
//   prefilter_rows-inl.h         the row pass
//   prefilter_columns-inl.h      the column pass
//   prefilter_replicate-inl.h    both passes under replicate, with their tails
//   prefilter_tuning.h           their tuning constants, with what measured them

#include "projective/prefilter_lanes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/cache_line.h"
#include "common/call_work.h"
#include "common/first_touch.h"
#include "common/scratch_array.h"
#include "projective/boundary_prefilter.h"
#include "projective/finvspline.h"
#include "projective/prefilter_tuning.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "projective/prefilter_lanes.cpp"
#include "projective/vector_targets.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "projective/prefilter_columns-inl.h"
#include "projective/prefilter_recursion-inl.h"
#include "projective/prefilter_replicate-inl.h"
#include "projective/prefilter_row_results-inl.h"
#include "projective/prefilter_rows-inl.h"

HWY_BEFORE_NAMESPACE();
namespace warp_prefilter {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_SCALAR

// One lane and no shuffles: the image goes line by line (only where the
// compiler's portable 128-bit target is unusable and the CPU has no SSE4).
void prefilter_image(const_image_view input, image_view output, const double* poles, int32_t pole_count,
    const call_work&, boundary_mode mode)
{
    prefilter_image_plain(input, output, poles, pole_count, mode);
}

void prefilter_image_replicate(const_image_view input, int32_t order, int32_t pad, image_view output)
{
    prefilter_image_bounded_plain(input, order, boundary_mode::kReplicate, pad, output);
}

#else
// Whether two views share no memory: the address ranges their pixels span
// do not meet.
HWY_INLINE bool views_apart(const_image_view a, const_image_view b)
{
    const auto span = [](const_image_view v, std::uintptr_t* low, std::uintptr_t* high) {
        const std::ptrdiff_t x_reach = static_cast<std::ptrdiff_t>(v.width - 1) * v.x_step;
        const std::ptrdiff_t y_reach = static_cast<std::ptrdiff_t>(v.height - 1) * v.y_step;
        const std::ptrdiff_t first = (x_reach < 0 ? x_reach : 0) + (y_reach < 0 ? y_reach : 0);
        const std::ptrdiff_t last = (x_reach > 0 ? x_reach : 0) + (y_reach > 0 ? y_reach : 0);
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(v.data);
        *low = base + static_cast<std::uintptr_t>(first * static_cast<std::ptrdiff_t>(sizeof(float)));
        *high = base + static_cast<std::uintptr_t>(last * static_cast<std::ptrdiff_t>(sizeof(float))) + sizeof(float);
    };
    std::uintptr_t a_low, a_high, b_low, b_high;
    span(a, &a_low, &a_high);
    span(b, &b_low, &b_high);
    return a_high <= b_low || b_high <= a_low;
}

// The tiles of the two passes spread over threads: every row pass result
// in panels of its own (8 bytes per pixel of scratch, against about 4 when
// half of them wait in the output), so that bands of rows fill them
// independently; then strips of columns filter them into the output. Each
// line goes through the same arithmetic in any band or strip, so the bits
// are those of the one-thread pass; the bands and strips depend on the
// sizes alone. Every thread has its own block and stage. Every band and
// strip writes into every page of the panels, and every strip into every
// page of a row-contiguous output: the panels are faulted first by
// stretches, and each band faults its rows of the output, so that no two
// threads wait on the zeroing of one page (common/first_touch.h). A large
// result goes out by streaming stores, as on one thread (kStreamBytes), each
// tile's complete before the tile ends.
constexpr int64_t kPrefilterTilePixels = int64_t{1} << 17;

void prefilter_in_tiles(const_image_view input, image_view output, const line_filter& row_filter,
    const line_filter& column_filter, const call_work& work, int32_t row_band, int32_t strip, int32_t workers)
{
    const int32_t width = input.width;
    const int32_t height = input.height;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    const int32_t bands = (height + row_band - 1) / row_band;
    const int32_t strips = (width + strip - 1) / strip;
    size_t block_size = w > h ? w : h;
    if (width >= 2 && block_size < kRowGroupsAtOnce * w * kLanes) {
        block_size = kRowGroupsAtOnce * w * kLanes;
    }
    const size_t stage_size = stage_floats(const_image_view{input.data, width, row_band, input.x_step, input.y_step});
    const scratch_array<double> panels = make_scratch_array<double>(w * h);
    const scratch_array<double> blocks = make_scratch_array<double>(block_size * static_cast<size_t>(workers));
    const scratch_array<float> stages = make_scratch_array<float>((stage_size > 0 ? stage_size : 1) * static_cast<size_t>(workers));
    const bool stream = w * h * sizeof(double) > kStreamBytes;
    const row_results results{output, 0, panels.get(), width, height, stream};
    touch_fresh_pages(panels.get(), w * h * sizeof(double), work, workers);
    run_tiles(work, bands, workers, [&](int32_t k, int32_t worker) {
        const int32_t y0 = k * row_band;
        const int32_t rows = height - y0 < row_band ? height - y0 : row_band;
        const const_image_view band{&input.at(0, y0), width, rows, input.x_step, input.y_step};
        touch_fresh_rows(output, y0, rows);
        row_results band_results{output, 0, panels.get(), width, rows, stream};
        band_results.first_row = y0;
        band_results.panel_rows = height;
        filter_rows(band, band_results, blocks.get() + block_size * static_cast<size_t>(worker),
            stages.get() + stage_size * static_cast<size_t>(worker), row_filter, false);
        hwy::FlushStream();
    });
    run_tiles(work, strips, workers, [&](int32_t k, int32_t worker) {
        const int32_t x0 = k * strip;
        const int32_t x1 = width - x0 < strip ? width : x0 + strip;
        filter_columns(results, blocks.get() + block_size * static_cast<size_t>(worker), column_filter, false, x0, x1);
        hwy::FlushStream();
    });
}

// The work buffers are scratch arrays (common/scratch_array.h): aligned to a
// cache line, so that every group of kLanes samples (and every panel, which
// starts at a multiple of kLanes) is aligned for the widest vector, and the
// panels, as large as half the image and fresh on every call, in huge pages
// where the system gives them.
void prefilter_image(const_image_view input, image_view output, const double* poles, int32_t pole_count,
    const call_work& work, boundary_mode mode)
{
    const int32_t width = input.width;
    const int32_t height = input.height;
    const line_filter row_filter = filter_of_lines(poles, pole_count, mode, width);
    const line_filter column_filter = filter_of_lines(poles, pole_count, mode, height);
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // Bands of whole groups of rows and strips of whole groups of panels,
    // about kPrefilterTilePixels each.
    const int64_t pixels = static_cast<int64_t>(width) * height;
    const int32_t row_band = static_cast<int32_t>(
        std::max<int64_t>(kStripeRows, (kPrefilterTilePixels / std::max(width, 1) + kStripeRows - 1) / kStripeRows * kStripeRows));
    const int32_t strip = static_cast<int32_t>(
        std::max<int64_t>(4 * kLanes, (kPrefilterTilePixels / std::max(height, 1) + 4 * kLanes - 1) / (4 * kLanes) * (4 * kLanes)));
    const int32_t tiles = std::min((height + row_band - 1) / row_band, (width + strip - 1) / strip);
    const int32_t workers = threads_for(work, tiles, pixels);
    if (workers > 1 && views_apart(input, output) && pixels_distinct(output)) {
        prefilter_in_tiles(input, output, row_filter, column_filter, work, row_band, strip, workers);
        return;
    }
    // The panels of the row pass result not held in the output, and the
    // block: one group of interleaved rows, one held panel copied out, or
    // one leftover line; for a column-major input also the staging buffer
    // of a stripe of rows (kStripeRows floats per column). All are fully
    // written before they are read, so they are left uninitialised rather
    // than cleared first. With about half of the row pass doubles held, the
    // panels take about 4 bytes per pixel: with the float output, 8 in all,
    // plus the block's few lines; 12 for an output without distinct pixels.
    // Row-contiguous outputs give up to kCacheLineFloats - 1 pixels of each
    // row to the alignment of the held values (see held_shift).
    const bool stream = w * h * sizeof(double) > kStreamBytes;
    int32_t shift_room = 0;
    if (output.x_step == 1 && stream) {
        shift_room = height == 1 || output.y_step % kCacheLineFloats == 0 ? held_shift(output, stream, 0)
                                                                          : kCacheLineFloats - 1;
    }
    // An image of kLanes to 2 * kLanes - 1 rows holds nothing: its row pass
    // result waits in the panels alone (8 bytes a pixel), which serve as the
    // row pass's block too (see rows_in_panels); a block of kLanes whole
    // rows beside panels of half the result took 4 to 8 bytes a pixel more.
    const bool group_in_panels = rows_in_panels(width, height) && (mode == boundary_mode::kFill || mode == boundary_mode::kMirror);
    const int32_t held = !group_in_panels && pixels_distinct(output) && width > shift_room
        ? (width - shift_room) / 2 / kLanes * kLanes
        : 0;
    // Apart from the input, the output lets the leftover columns and an
    // image of one row be filtered where their row pass results wait, so the
    // block holds no line of a column's length, nor the one row: a row of
    // doubles would be 8 bytes per pixel beside the 4 of the panels.
    // Leftover rows of taller images keep the block, a row for every two or
    // more of the image's (in place they took 38 ns a pixel on 8 x 2^23
    // against 16).
    const bool in_place = views_apart(input, output);
    size_t block_size = in_place ? (h == 1 ? 1 : w) : (w > h ? w : h);
    if (group_in_panels) {
        block_size = h;  // a leftover column for the column pass
    } else if (width >= 2 && height >= kLanes) {
        const size_t groups = height >= kRowGroupsAtOnce * kLanes ? kRowGroupsAtOnce : 1;
        if (block_size < groups * w * kLanes) block_size = groups * w * kLanes;
    }
    const size_t held_panels = panels_grouped(output) ? static_cast<size_t>(held_panels_at_once(height)) : 1;
    if (held > 0 && height >= 2 && block_size < held_panels * h * kLanes) {
        block_size = held_panels * h * kLanes;
    }
    const scratch_array<double> panels = make_scratch_array<double>(static_cast<size_t>(width - held) * h);
    const scratch_array<double> block = make_scratch_array<double>(block_size);
    const scratch_array<float> stage = make_scratch_array<float>(stage_floats(input));
    const row_results results{output, held, panels.get(), width, height, stream};
    if (group_in_panels) {
        filter_rows_in_panels(input, results, row_filter);
    } else {
        filter_rows(input, results, block.get(), stage.get(), row_filter, in_place);
    }
    // The streamed stores are complete before the column pass reads.
    hwy::FlushStream();
    filter_columns(results, block.get(), column_filter, in_place);
    // And the streamed coefficients before anyone reads them.
    hwy::FlushStream();
}

// Lines of one sample have no recursion to run: they go through the plain
// filter, as do images with no pixels.
void prefilter_image_replicate(const_image_view input, int32_t order, int32_t pad, image_view output)
{
    if (input.width < 2 || input.height < 2) {
        prefilter_image_bounded_plain(input, order, boundary_mode::kReplicate, pad, output);
        return;
    }
    prefilter_replicate(input, output, kSplinePoles[order - 2], order / 2, pad);
}

#endif  // HWY_TARGET == HWY_SCALAR

int64_t dispatched_target()
{
    return HWY_TARGET;
}

}  // namespace HWY_NAMESPACE
}  // namespace warp_prefilter
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace warp_prefilter {
HWY_EXPORT(prefilter_image);
HWY_EXPORT(prefilter_image_replicate);
HWY_EXPORT(dispatched_target);
}  // namespace warp_prefilter

// The dispatch names the per-target functions unqualified, as from inside
// their namespace: with a single target built (as for one CPU alone) it is
// a plain call into that target's namespace, which a qualified name would
// break.
using namespace warp_prefilter;

void prefilter_image_lanes(const_image_view input, image_view output,
    const double* poles, int32_t pole_count, const call_work& work, boundary_mode mode)
{
    if (mode == boundary_mode::kReplicate) {
        throw std::invalid_argument("prefilter_image_lanes: replicate has tails beyond the image");
    }
    HWY_DYNAMIC_DISPATCH(prefilter_image)(input, output, poles, pole_count, work, mode);
}

void prefilter_image_replicate_lanes(const_image_view input, int32_t order, int32_t pad, image_view output)
{
    if (order < 2 || order > 11) {
        throw std::invalid_argument("prefilter_image_replicate_lanes: order outside 2..11");
    }
    if (pad < 0) {
        throw std::invalid_argument("prefilter_image_replicate_lanes: negative pad");
    }
    if (static_cast<int64_t>(output.width) != static_cast<int64_t>(input.width) + 2 * pad
        || static_cast<int64_t>(output.height) != static_cast<int64_t>(input.height) + 2 * pad) {
        throw std::invalid_argument("prefilter_image_replicate_lanes: output is not the padded size");
    }
    HWY_DYNAMIC_DISPATCH(prefilter_image_replicate)(input, order, pad, output);
}

int64_t prefilter_lanes_dispatched_target()
{
    return HWY_DYNAMIC_DISPATCH(dispatched_target)();
}
#endif  // HWY_ONCE
