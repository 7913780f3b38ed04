// The input of the general scan's next tile, asked for ahead of time.
// A part of general_scan.cpp, which includes its parts once per target
// that has double lanes, in the order they build on (see there); a part
// holds no include guard, as foreach_target.h takes it in again for each
// target.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "common/cache_line.h"
#include "common/image_view.h"
#include "projective/general_scan.h"
#include "projective/general_scan_tuning.h"
#include "projective/projective_frame.h"

HWY_BEFORE_NAMESPACE();
namespace warp_general_scan {
namespace HWY_NAMESPACE {

// The input rectangle that holds the taps of a tile, one axis of it along
// the source's contiguous axis ("fast"), and its cache lines asked for ahead
// of time a share at a time. Along a line of a turned or projective frame
// the taps' addresses step by many rows at a stride that drifts from pixel to
// pixel, which the hardware's prefetchers do not follow; the loads of the
// tile that comes next then find its input in the caches. A hint only: a
// rectangle that misses taps costs time, never bits.
struct tile_rectangle {
    const float* first = nullptr;  // the rectangle's first element; null: nothing to ask for
    std::ptrdiff_t slow_step = 0;
    int32_t slow_count = 0;
    int32_t fast_count = 0;
};

tile_rectangle tile_input(const general_scan_job& job, bool columns_inner, int32_t line_begin, int32_t line_end,
    int32_t k_begin, int32_t k_end, int32_t reach)
{
    tile_rectangle t;
    const const_image_view s = job.source;
    if (line_begin >= line_end || k_begin >= k_end || (s.x_step != 1 && s.y_step != 1)) {
        return t;
    }
    const int32_t lines[2] = {line_begin, line_end - 1};
    const int32_t ks[2] = {k_begin, k_end - 1};
    float x_min = 0.0f, x_max = 0.0f, y_min = 0.0f, y_max = 0.0f;
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            float x, y;
            frame_position(*job.frame, job.x_offset + (columns_inner ? lines[a] : ks[b]),
                job.y_offset + (columns_inner ? ks[b] : lines[a]), x, y);
            // Corners beyond the input's reach (or not numbers) leave the tile
            // to the hardware.
            if (!(x > -1.0e6f && x < 1.0e6f && y > -1.0e6f && y < 1.0e6f)) {
                return t;
            }
            x_min = (a | b) ? std::min(x_min, x) : x;
            x_max = (a | b) ? std::max(x_max, x) : x;
            y_min = (a | b) ? std::min(y_min, y) : y;
            y_max = (a | b) ? std::max(y_max, y) : y;
        }
    }
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(x_min)) - reach);
    const int32_t x1 = std::min(s.width - 1, static_cast<int32_t>(std::floor(x_max)) + reach);
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(y_min)) - reach);
    const int32_t y1 = std::min(s.height - 1, static_cast<int32_t>(std::floor(y_max)) + reach);
    // An empty rectangle, or one far larger than the tile (a projective
    // frame whose horizon crosses it), is not asked for.
    const int64_t area = static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
    if (x1 < x0 || y1 < y0 || area > kPrefetchAreaPerPixel * static_cast<int64_t>(line_end - line_begin) * (k_end - k_begin)) {
        return t;
    }
    const bool x_fast = s.x_step == 1;
    t.first = s.data + x0 * s.x_step + y0 * s.y_step;
    t.slow_step = x_fast ? s.y_step : s.x_step;
    t.slow_count = x_fast ? y1 - y0 + 1 : x1 - x0 + 1;
    t.fast_count = x_fast ? x1 - x0 + 1 : y1 - y0 + 1;
    return t;
}

// Share `part` of `parts` of the rectangle's lines.
void prefetch_tile_input(const tile_rectangle& t, int32_t part, int32_t parts)
{
    const int32_t from = static_cast<int32_t>(static_cast<int64_t>(t.slow_count) * part / parts);
    const int32_t to = static_cast<int32_t>(static_cast<int64_t>(t.slow_count) * (part + 1) / parts);
    for (int32_t r = from; r < to; ++r) {
        const float* row = t.first + r * t.slow_step;
        for (int32_t c = 0; c < t.fast_count; c += kCacheLineFloats) {
            hwy::Prefetch(row + c);
        }
        hwy::Prefetch(row + t.fast_count - 1);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace warp_general_scan
HWY_AFTER_NAMESPACE();
