#include "common/exact_arithmetic.h"
#include "projective/projective_resample.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/cache_line.h"
#include "common/column_bands.h"
#include "common/element_count.h"
#include "common/scratch_array.h"
#include "projective/antialias_filter.h"
#include "projective/antialias_general.h"
#include "projective/antialias_passes.h"
#include "projective/boundary_prefilter.h"
#include "projective/bounded_taps.h"
#include "projective/finvspline.h"
#include "projective/general_scan.h"
#include "projective/prefilter_lanes.h"
#include "projective/projective_frame.h"
#include "projective/projective_resample_scans.h"
#include "projective/separable_scan.h"
#include "projective/spline_weights.h"
#include "projective/tap_sums.h"

float sample_or_background(const PixelBuffer& buffer, int32_t x, int32_t y,
    float background, int32_t width, int32_t height)
{
    if (x < 0 || x >= width || y < 0 || y >= height) {
        return background;
    }
    const std::size_t index = static_cast<std::size_t>(x)
        + static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
    if (index >= buffer.size()) {
        throw std::invalid_argument("sample_or_background: buffer smaller than width * height");
    }
    return buffer[index];
}

namespace {

bool is_supported_order(int32_t order)
{
    switch (order) {
    case 0:
    case 1:
    case -3:
    case 3:
    case 5:
    case 7:
    case 9:
    case 11:
        return true;
    default:
        return false;
    }
}

// An order the resampler does not know ends the process before anything is
// allocated or written; both entry points check it first.
void require_supported_order(int32_t order)
{
    if (!is_supported_order(order)) {
        std::printf("unrecognized interpolation order.\n");
        std::fflush(stdout);
        std::exit(-1);
    }
}

// Every pixel's position and value are its own, so the visiting order does
// not change the result: the scan walks the output's contiguous axis inner
// (rows for a natural output, columns for the host's column-major one), so
// its writes run through memory in order.
// output's pixel (0, 0) is the frame's output pixel (x_offset, y_offset).
template <typename ValueAt>
void scan(const projective_frame& f, image_view output, int32_t x_offset, int32_t y_offset,
    const ValueAt& value_at)
{
    const bool columns_inner = output.y_step == 1 && output.x_step != 1;
    if (columns_inner) {
        for (int32_t i = 0; i < output.width; ++i) {
            float* column = &output.at(i, 0);
            for (int32_t j = 0; j < output.height; ++j) {
                float xpos, ypos;
                frame_position(f, x_offset + i, y_offset + j, xpos, ypos);
                column[j] = value_at(xpos, ypos);
            }
        }
        return;
    }
    for (int32_t j = 0; j < output.height; ++j) {
        float* row = &output.at(0, j);
        for (int32_t i = 0; i < output.width; ++i) {
            float xpos, ypos;
            frame_position(f, x_offset + i, y_offset + j, xpos, ypos);
            row[i * output.x_step] = value_at(xpos, ypos);
        }
    }
}

// The fast paths: the separable scan for axis-aligned frames, else the
// vector scan of general_scan.cpp; the per-pixel scan below is the yardstick
// both are held against, and the fallback where neither applies.
// job.output is the view to fill, at job.x_offset, job.y_offset, from
// job.source; job.bounds: null under fill, else what the mode reads past
// the edges (the general scan then reads the taps past them at indices
// its lanes fold by the mode).
// page_rows: the separable scan's tables of the page's first block of
// rows, or null.
template <int Taps, typename FillWeights>
void scan_interpolated(bool fast_paths, const general_scan_job& job, const FillWeights& fill,
    const separable_rows<Taps>* page_rows)
{
    const projective_frame& f = *job.frame;
    const const_image_view coefficients = job.source;
    const float background = job.background;
    const bounded_source* bounds = job.bounds;
    const image_view output = job.output;
    if (fast_paths && frame_is_separable(f, coefficients.width, coefficients.height)) {
        separable_scan<Taps>(f, coefficients, output, background, fill, job.x_offset, job.y_offset, bounds,
            page_rows);
        return;
    }
    if (fast_paths && general_scan(job)) {
        return;
    }
    if (bounds != nullptr) {
        scan(f, output, job.x_offset, job.y_offset, [&](float xpos, float ypos) {
            return bounded_interpolate_at<Taps>(*bounds, background, xpos, ypos, fill);
        });
        return;
    }
    scan(f, output, job.x_offset, job.y_offset, [&](float xpos, float ypos) {
        return interpolate_at<Taps>(coefficients, background, xpos, ypos, fill);
    });
}

// scan_interpolated over the page's tiles, which bands(scan_tile) makes
// from the page's job. Under a separable frame every tile's rows are the
// page's, so their tables are made here once and shared by all tiles (read
// only, by every thread).
template <int Taps, typename FillWeights, typename Bands>
void scan_interpolated_tiles(const Bands& bands, bool fast_paths, const general_scan_job& page,
    const FillWeights& fill)
{
    const projective_frame& f = *page.frame;
    separable_rows<Taps> page_rows;
    const bool separable = fast_paths && frame_is_separable(f, page.source.width, page.source.height);
    if (separable) {
        page_rows = separable_page_rows<Taps>(f, page.source.height, page.output.height, fill, page.bounds);
    }
    bands([&](const general_scan_job& tile) {
        scan_interpolated<Taps>(fast_paths, tile, fill, separable ? &page_rows : nullptr);
    });
}

// The general scan's tiles are narrower than the separable scan's: a tile's
// cost varies with how much of it the turned image covers (background
// costs little), so more of them spread over the threads more evenly.
constexpr column_tiling kGeneralScanTiles{int64_t{1} << 18, 32};

// Views of negative size, or of more elements than int32_t counts, are
// refused as the PixelBuffer they stand for would be.
void check_view_size(int32_t width, int32_t height)
{
    if (width < 0 || height < 0) {
        throw std::length_error("projective_resample: negative image size");
    }
    element_count(width, height);
}

// The distance between coefficient rows: whole cache lines, so that every
// row starts on one (the prefilter streams whole lines into them), and one
// line more where that would be a multiple of 2 KiB. Rows a power of two
// apart in the huge pages of a large scratch array (physically contiguous)
// fall into a few sets of every cache, which the scans' and the
// prefilter's walks across rows then evict line by line. Rows narrower
// than kPaddedWidth keep their width: padding would add up to 16 times
// their size (and a whole line to every row of an image with no columns,
// which has nothing to hold) for rows too short to gain from it.
constexpr int32_t kPaddedWidth = 64;

std::ptrdiff_t coefficient_row_step(int32_t width)
{
    constexpr std::ptrdiff_t kLine = kCacheLineFloats;
    if (width < kPaddedWidth) {
        return width;
    }
    std::ptrdiff_t step = (static_cast<std::ptrdiff_t>(width) + kLine - 1) / kLine * kLine;
    if (step % 512 == 0) {
        step += kLine;
    }
    return step;
}

// Orders 0, 1 and -3 read the input in place through its view; B-spline
// orders first prefilter it into a scratch coefficient image in natural
// order, the order in which the scans read their taps fastest. With a sink,
// output gives only the result's size, and the result goes band by band
// through the sink (common/column_bands.h); the prefilter runs once.
void resample_page(bool fast_paths, const_image_view input, image_view output,
    const column_band_sink* sink, const resample_request& request)
{
    const int32_t order = request.order;
    require_supported_order(order);
    const int32_t width = input.width;
    const int32_t height = input.height;
    check_view_size(width, height);
    if (output.width <= 0 || output.height <= 0) {
        return;
    }
    element_count(output.width, output.height);

    const projective_frame f = make_projective_frame(width, height, output.width, output.height, request.frame);
    // The prefilter's passes and the scan's tiles share the call's threads.
    const team_scope team(request.work);
    // A frame that turns, shears or bends the axes is low-passed in the
    // output's coordinates on a finer grid; one that shrinks nowhere takes
    // the plain warp below.
    if (request.antialias && width > 0 && height > 0 && !frame_is_separable(f, width, height)) {
        const footprint_grid grid = footprint_factors(
            f, width, height, output.width, output.height, request.boundary == boundary_mode::kFill);
        if (grid.kx > 1 || grid.ky > 1) {
            resample_request shared = request;
            shared.work = team.work;
            antialias_general_page(fast_paths, input, output, sink, shared, f, grid);
            return;
        }
    } else if (request.antialias && width > 0 && height > 0) {
        double x_scale = 0.0;
        double y_scale = 0.0;
        antialias_scales(f, &x_scale, &y_scale);
        // A frame that shrinks neither axis samples the image as it is.
        if (x_scale > 1.0 || y_scale > 1.0) {
            const std::vector<float> keep{1.0f};
            const std::vector<float> x_taps = x_scale > 1.0 ? antialias_taps(x_scale) : keep;
            const std::vector<float> y_taps = y_scale > 1.0 ? antialias_taps(y_scale) : keep;
            const std::size_t count = static_cast<std::size_t>(element_count(width, height));
            const scratch_array<float> filtered = make_scratch_array<float>(count);
            const image_view low_passed = antialias_lines_along_y(input)
                ? image_view{filtered.get(), width, height, height, 1}
                : natural_view(filtered.get(), width, height);
            const auto filter = fast_paths ? antialias_image : antialias_image_plain;
            filter(input, x_taps, y_taps, request.boundary, request.background, low_passed);
            resample_request plain = request;
            plain.antialias = false;
            plain.work = team.work;
            resample_page(fast_paths, low_passed, output, sink, plain);
            return;
        }
    }
    const float bg = request.background;
    general_scan_job job{&f, order, request.keys_a, nullptr, input, output, bg};
    const column_tiling tiling = frame_is_separable(f, width, height) ? kWideTiles : kGeneralScanTiles;
    // Each tile is a copy of the job, its output the tile at its place in
    // the frame's output.
    const auto bands = [&](const auto& scan_band) {
        make_column_tiles(
            output, sink, team.work, [&](image_view band, int32_t x_offset) {
                general_scan_job tile = job;
                tile.output = band;
                tile.x_offset = x_offset;
                scan_band(tile);
            },
            tiling);
    };
    // An image with no pixels has nothing a mode could continue it with.
    const boundary_mode mode = width > 0 && height > 0 ? request.boundary : boundary_mode::kFill;
    const bool bounded = mode != boundary_mode::kFill;
    const bounded_source input_bounds{input, {width, 0, mode}, {height, 0, mode}};
    job.bounds = bounded ? &input_bounds : nullptr;

    switch (order) {
    case 0:
        bands([&](const general_scan_job& tile) {
            if (fast_paths && general_scan(tile)) {
                return;
            }
            if (bounded) {
                scan(f, tile.output, tile.x_offset, tile.y_offset, [&](float xpos, float ypos) {
                    return bounded_nearest_at(input, mode, bg, xpos, ypos);
                });
                return;
            }
            scan(f, tile.output, tile.x_offset, tile.y_offset, [&](float xpos, float ypos) {
                return nearest_at(input, bg, xpos, ypos);
            });
        });
        return;
    case 1:
        scan_interpolated_tiles<2>(bands, fast_paths, job, [](float* w, float t) { linear_weights(w, t); });
        return;
    case -3: {
        const float a = request.keys_a;
        scan_interpolated_tiles<4>(bands, fast_paths, job, [a](float* w, float t) { keys_weights(w, t, a); });
        return;
    }
    default:
        break;
    }

    // Every element is written by the prefilter, so the scratch is not zeroed.
    // fill and mirror take the whole-sample mirror filter, symmetric and
    // circular the same lane pass with their own starting values; replicate
    // a lane pass of its own, with its tails over a pad on every side.
    const int32_t spline_order = order;
    const bool own_filter = mode == boundary_mode::kReplicate;
    const int32_t pad = mode == boundary_mode::kReplicate ? replicate_coefficient_pad(spline_order) : 0;
    if (static_cast<int64_t>(width) + 2 * pad > INT32_MAX || static_cast<int64_t>(height) + 2 * pad > INT32_MAX) {
        throw std::length_error("projective_resample: padded coefficients too large");
    }
    const int32_t stored_width = width + 2 * pad;
    const int32_t stored_height = height + 2 * pad;
    element_count(stored_width, stored_height);
    const std::ptrdiff_t row_step = coefficient_row_step(stored_width);
    const scratch_array<float> storage = make_scratch_array<float>(
        static_cast<std::size_t>(row_step) * static_cast<std::size_t>(stored_height));
    const image_view stored{storage.get(), own_filter ? stored_width : width, stored_height, 1, row_step};
    if (own_filter) {
        prefilter_image_replicate_lanes(input, spline_order, pad, stored);
    } else {
        finvspline_view(input, spline_order, stored, team.work, mode);
    }
    const image_view coefficients{&stored.at(pad, pad), width, height, 1, row_step};
    const bounded_source coefficient_bounds{stored,
        {stored.width, pad, mode}, {stored.height, pad, mode}};
    job.bounds = bounded ? &coefficient_bounds : nullptr;
    job.source = coefficients;
    if (spline_order == 3) {
        scan_interpolated_tiles<4>(bands, fast_paths, job, [](float* w, float t) { cubic_spline_weights(w, t); });
        return;
    }
    double table[12];
    spline_weight_table(table, spline_order);
    job.table = table;
    const auto fill = [&table, spline_order](float* w, float t) {
        spline_weights(w, t, table, spline_order);
    };
    switch (spline_order) {
    case 5: scan_interpolated_tiles<6>(bands, fast_paths, job, fill); break;
    case 7: scan_interpolated_tiles<8>(bands, fast_paths, job, fill); break;
    case 9: scan_interpolated_tiles<10>(bands, fast_paths, job, fill); break;
    default: scan_interpolated_tiles<12>(bands, fast_paths, job, fill); break;
    }
}

}  // namespace

void projective_resample_scans(bool fast_paths, const_image_view input, image_view output,
    const resample_request& request)
{
    resample_page(fast_paths, input, output, nullptr, request);
}

// The PixelBuffer entry points: sizes checked against the buffers, then the
// natural views of both.
void projective_resample_buffers(bool fast_paths, const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t out_width, int32_t out_height, const resample_request& request)
{
    require_supported_order(request.order);
    if (width < 0 || height < 0) {
        throw std::length_error("projective_resample: negative input size");
    }
    const int32_t count = element_count(width, height);
    if (input.size() < static_cast<std::size_t>(count)) {
        throw std::invalid_argument("projective_resample: input smaller than width * height");
    }
    if (out_width <= 0 || out_height <= 0) {
        return;
    }
    if (output.size() < static_cast<std::size_t>(element_count(out_width, out_height))) {
        throw std::invalid_argument("projective_resample: output smaller than out_width * out_height");
    }
    projective_resample_scans(fast_paths, natural_view(input.data(), width, height),
        natural_view(output.data(), out_width, out_height), request);
}

void projective_resample(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, const int32_t* out_width, const int32_t* out_height,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y)
{
    projective_resample_buffers(true, input, output, width, height, *out_width, *out_height,
        request_from_arguments(background, order, keys_a, frame_in_output, p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y));
}

void projective_resample_view(const_image_view input, image_view output,
    const float* background, const int32_t* order, const float* keys_a,
    const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y)
{
    projective_resample_scans(true, input, output,
        request_from_arguments(background, order, keys_a, frame_in_output, p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y));
}

void projective_resample_view(const_image_view input, image_view output, const resample_request& request)
{
    projective_resample_scans(true, input, output, request);
}

void projective_resample_bands(const_image_view input, int32_t out_width, int32_t out_height,
    const resample_request& request, const column_band_sink& sink)
{
    const image_view size_only{nullptr, out_width, out_height, out_height, 1};
    resample_page(true, input, size_only, &sink, request);
}
