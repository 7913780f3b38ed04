// Row-result storage of the lane pass: where the row pass result waits for
// the column pass (in the output itself, or in panels of its own), and the
// stores of filtered row blocks into it.
// A part of prefilter_lanes.cpp, built once per target with it: include it
// after <hwy/highway.h> (the guard below lets foreach_target.h take it in
// again for each target).

#if defined(WARP_PREFILTER_ROW_RESULTS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef WARP_PREFILTER_ROW_RESULTS_INL_H_
#undef WARP_PREFILTER_ROW_RESULTS_INL_H_
#else
#define WARP_PREFILTER_ROW_RESULTS_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <hwy/highway.h>

#include "common/cache_line.h"
#include "common/image_view.h"
#include "projective/prefilter_recursion-inl.h"

HWY_BEFORE_NAMESPACE();
namespace warp_prefilter {
namespace HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR

// Where the row pass result R(x, y), a double, waits for the column pass.
//
// Columns x < held (a multiple of kLanes, at most width / 2) wait in the
// output itself: R(x, y) fills the two output pixels (s + 2x, y) and
// (s + 2x + 1, y), its first four bytes in the first. The shift s is 0 but
// for a row-contiguous output whose result is streamed, where it is the
// pixels from row y's start to its first cache line boundary (0 to
// kCacheLineFloats - 1, see held_shift), and held leaves room for it. With
// rows contiguous (x_step 1) output row y reads, h = held:
//
//   pixel  0 .. s-1   s    s+1  s+2  s+3      s+2h-2 s+2h-1  s+2h ... width-1
//        [ not used ][ R(0, y) ][ R(1, y) ] ... [  R(h-1, y)  ][ not used ]
//
// In a column-major page (y_step 1) the two pixels lie in neighbouring
// columns: column 2x holds the first halves of R(x, 0 .. height - 1) and
// column 2x + 1 the second halves, each a run of height floats.
//
// The column pass visits panels in increasing x0 and copies a held panel out
// before filtering it; the floats it then writes for columns x0 .. x0 +
// kLanes - 1 cover R of columns at most (x0 + kLanes - 1) / 2, which belong
// to this panel (x0 = 0) or to earlier ones. So only the other columns
// need fresh memory, which halves the pages touched for the first time. R of
// row y sits in row y's own pixels, written after the row is read, so the
// output may be the input itself (the same view) in any memory order.
// An output view whose pixels may share memory holds nothing.
//
// Columns x >= held wait in panels of kLanes columns: the panel of columns
// x0 .. x0 + pw - 1 (pw = kLanes except for the last one) starts at
// (x0 - held) * height and holds pw values per row, a ready group of
// interleaved lines read as one sequential run:
//
//   panel x0: [ R(x0, 0) .. R(x0+pw-1, 0) ][ R(x0, 1) .. R(x0+pw-1, 1) ] ...
struct row_results {
    image_view output;
    int32_t held;
    double* panels;
    int32_t width;
    int32_t height;
    // Whether the result goes out by streaming stores (see store_rows).
    bool stream;
    // A band of the rows of a taller image (the row pass in tiles, see
    // prefilter_lanes.cpp): its row y is the image's row first_row + y, in
    // panels of panel_rows rows. 0 and height for the whole image.
    int32_t first_row = 0;
    int32_t panel_rows = height;
};

HWY_INLINE double* panel_at(const row_results& r, int32_t x, int32_t y)
{
    const int32_t x0 = x - x % kLanes;
    const int32_t pw = r.width - x0 < kLanes ? r.width - x0 : kLanes;
    return r.panels
        + (static_cast<size_t>(x0 - r.held) * static_cast<size_t>(r.panel_rows)
            + static_cast<size_t>(r.first_row + y) * static_cast<size_t>(pw) + static_cast<size_t>(x - x0));
}

// Where the held values of row y begin in a row-contiguous output whose
// row pass result is streamed out: the first pixel on a cache line
// boundary, so that tiles of held rows go out as whole lines (see
// store_row_tile) whatever the alignment of the rows. Other outputs begin at
// pixel 0 (with rows aligned to lines, stores of a tile into neighbouring
// rows fall in one cache set, which costs more than partial lines do).
HWY_INLINE int32_t held_shift(image_view out, bool stream, int32_t y)
{
    if (out.x_step != 1 || !stream) {
        return 0;
    }
    const std::uintptr_t line_offset = reinterpret_cast<std::uintptr_t>(&out.at(0, y)) / sizeof(float) % kCacheLineFloats;
    return static_cast<int32_t>((kCacheLineFloats - line_offset) % kCacheLineFloats);
}

// The output pixel that holds the first half of R(x, y), x < held; the
// second half is in the next pixel along x.
HWY_INLINE int32_t held_pixel(const row_results& r, int32_t x, int32_t y)
{
    return held_shift(r.output, r.stream, y) + 2 * x;
}

HWY_INLINE void put_row_result(const row_results& r, int32_t x, int32_t y, double value)
{
    if (x < r.held) {
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        const int32_t pixel = held_pixel(r, x, y);
        std::memcpy(&r.output.at(pixel, y), bytes, sizeof(float));
        std::memcpy(&r.output.at(pixel + 1, y), bytes + sizeof(float), sizeof(float));
    } else {
        *panel_at(r, x, y) = value;
    }
}

HWY_INLINE double row_result(const row_results& r, int32_t x, int32_t y)
{
    double value;
    if (x < r.held) {
        unsigned char bytes[sizeof value];
        const int32_t pixel = held_pixel(r, x, y);
        std::memcpy(bytes, &r.output.at(pixel, y), sizeof(float));
        std::memcpy(bytes + sizeof(float), &r.output.at(pixel + 1, y), sizeof(float));
        std::memcpy(&value, bytes, sizeof value);
    } else {
        value = *panel_at(r, x, y);
    }
    return value;
}

// The row pass result of an image of one row where it waits for the column
// pass, as a line for prefilter_line_moded_at: the held values in the output's
// pixels (two floats each, from held_pixel on), the others in the panels,
// which for one row are a single run. The row is filtered there, with no
// buffer of its length besides.
struct single_row_line {
    const row_results* results;
    int32_t held;  // results->held, kept here: the line's stores cannot change it
    // The first held pixel of a row-contiguous output, else null.
    unsigned char* held_bytes;
    double* rest;  // R(held, 0) on
    double get(int32_t x) const
    {
        if (x >= held) {
            return rest[x - held];
        }
        if (held_bytes == nullptr) {
            return row_result(*results, x, 0);
        }
        double value;
        std::memcpy(&value, held_bytes + static_cast<std::size_t>(x) * sizeof value, sizeof value);
        return value;
    }
    void set(int32_t x, double value) const
    {
        if (x >= held) {
            rest[x - held] = value;
        } else if (held_bytes == nullptr) {
            put_row_result(*results, x, 0, value);
        } else {
            std::memcpy(held_bytes + static_cast<std::size_t>(x) * sizeof value, &value, sizeof value);
        }
    }
};

HWY_INLINE single_row_line single_row_result(const row_results& r)
{
    unsigned char* held_bytes = nullptr;
    if (r.held > 0 && r.output.x_step == 1) {
        held_bytes = reinterpret_cast<unsigned char*>(&r.output.at(held_pixel(r, 0, 0), 0));
    }
    return single_row_line{&r, r.held, held_bytes, r.held < r.width ? panel_at(r, r.held, 0) : nullptr};
}

// Column x >= held of the row pass result, in its panel (rows `stride`
// doubles apart), as a line for prefilter_line_moded_at: the leftover columns are
// filtered where they wait.
struct panel_column_line {
    double* first;
    std::size_t stride;
    double get(int32_t y) const { return first[static_cast<std::size_t>(y) * stride]; }
    void set(int32_t y, double value) const { first[static_cast<std::size_t>(y) * stride] = value; }
};

inline std::size_t magnitude(std::ptrdiff_t step)
{
    return step < 0 ? 0 - static_cast<std::size_t>(step) : static_cast<std::size_t>(step);
}

// Whether no two pixels of the view share memory: one step must clear the
// whole extent of the other (|outer| >= extent * |inner|, inner at least 1).
inline bool pixels_distinct(const_image_view v)
{
    const std::size_t a = magnitude(v.x_step);
    const std::size_t b = magnitude(v.y_step);
    const std::size_t width = static_cast<std::size_t>(v.width);
    const std::size_t height = static_cast<std::size_t>(v.height);
    if (width <= 1 && height <= 1) {
        return true;
    }
    if (height <= 1) {
        return a >= 1;
    }
    if (width <= 1) {
        return b >= 1;
    }
    return (a >= 1 && b / width >= a) || (b >= 1 && a / height >= b);
}

// ---- Row pass output: the filtered block of rows y0 .. y0 + kLanes - 1 to
// where the column pass expects it. When the row pass result is larger than
// the caches could keep (kStreamBytes, see prefilter_tuning.h), tiles that
// become long runs (panels, and held rows of a row-contiguous output) are
// written by streaming stores where they are aligned for them: nothing
// reads this result before all of it is written, so fetching its lines into
// the cache first would only double the memory traffic. A smaller result
// stays in the cache for the column pass, which streaming stores would send
// to memory and back.

// A tile transposed into rows: row y0 + l of columns x0 .. x0 + kLanes - 1,
// kLanes doubles (2 * kLanes floats' room), to row_at(l). The tile is
// turned in a small buffer first (square by square, see transpose_square),
// then each row goes out in full vectors one after the other. Streamed, so
// every line is written whole and at once: streaming stores that fill lines
// in pieces, two rows in turn, cost about as much as plain ones. Streamed
// rows must be aligned for the widest float vector.
template <typename RowAt>
HWY_INLINE void store_tile_rows(const double* block, int32_t x0, const RowAt& row_at, bool stream)
{
    const D d;
    const hn::ScalableTag<float> df;
    constexpr size_t N = hn::MaxLanes(D());
    constexpr size_t F = hn::MaxLanes(hn::ScalableTag<float>());
    HWY_ALIGN double tile[kLanes * kLanes];
    for (size_t l = 0; l < kLanes; l += N) {
        for (size_t i = 0; i < kLanes; i += N) {
            hn::Vec<D> v[N];
            for (size_t k = 0; k < N; ++k) v[k] = hn::Load(d, block + (static_cast<size_t>(x0) + i + k) * kLanes + l);
            transpose_square(d, v);
            for (size_t r = 0; r < N; ++r) hn::Store(v[r], d, tile + (l + r) * kLanes + i);
        }
    }
    for (int32_t l = 0; l < kLanes; ++l) {
        const float* from = reinterpret_cast<const float*>(tile + l * kLanes);
        float* to = row_at(l);
        if (stream) {
            stream_copy(from, 2 * kLanes, to);
        } else {
            for (size_t f = 0; f < 2 * kLanes; f += F) hn::StoreU(hn::Load(df, from + f), df, to + f);
        }
    }
}

// The kLanes doubles from `from` as two runs of floats: their first halves
// to `firsts`, their second halves to `seconds`.
HWY_INLINE void split_halves(const double* from, float* firsts, float* seconds)
{
    const D2 d2;
    const F4 f4;
    for (int32_t l = 0; l < kLanes; l += 4) {
        const auto p = hn::BitCast(f4, hn::Load(d2, from + l));
        const auto q = hn::BitCast(f4, hn::Load(d2, from + l + 2));
        hn::StoreU(hn::ConcatEven(f4, q, p), f4, firsts + l);
        hn::StoreU(hn::ConcatOdd(f4, q, p), f4, seconds + l);
    }
}

// A held tile of a column-major page: block row x is
// R(x, y0 .. y0 + kLanes - 1) already, so no transpose is needed; its first
// halves go to the run of floats from pixel (2x, y0), its second halves to
// that from (2x + 1, y0). Plain stores: the runs are short and seldom whole
// cache lines, which streaming stores would write in pieces.
HWY_INLINE void store_tile_split(const double* block, int32_t x0, image_view out, int32_t y0)
{
    for (int32_t x = x0; x < x0 + kLanes; ++x) {
        split_halves(block + static_cast<size_t>(x) * kLanes, &out.at(2 * x, y0), &out.at(2 * x + 1, y0));
    }
}

// Tile x0 .. x0 + kLanes - 1 of the filtered block of rows
// y0 .. y0 + kLanes - 1 to where the column pass expects it.
HWY_INLINE void store_row_tile(const double* block, const row_results& results, int32_t y0, int32_t x0)
{
    const image_view out = results.output;
    const bool stream = results.stream;
    if (out.y_step == 1 && out.x_step != 1 && x0 < results.held) {
        store_tile_split(block, x0, out, y0);
    } else if (x0 >= results.held) {
        float* panel = reinterpret_cast<float*>(panel_at(results, x0, y0));
        const auto row_at = [panel](int32_t l) { return panel + static_cast<size_t>(l) * kLanes * 2; };
        store_tile_rows(block, x0, row_at, stream);
    } else if (out.x_step == 1) {
        // Each row's run of 2 * kLanes floats starts on a line boundary.
        const auto row_at = [&results, out, x0, y0](int32_t l) {
            return &out.at(held_pixel(results, x0, y0 + l), y0 + l);
        };
        store_tile_rows(block, x0, row_at, stream);
    } else {
        for (int32_t x = x0; x < x0 + kLanes; ++x) {
            for (int32_t l = 0; l < kLanes; ++l) {
                put_row_result(results, x, y0 + l, block[static_cast<size_t>(x) * kLanes + l]);
            }
        }
    }
}

// The columns past the last whole tile (x >= width - width % kLanes), one
// value at a time.
HWY_INLINE void store_row_tail(const double* block, const row_results& results, int32_t y0)
{
    for (int32_t x = results.width - results.width % kLanes; x < results.width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            put_row_result(results, x, y0 + l, block[static_cast<size_t>(x) * kLanes + l]);
        }
    }
}

// The whole tiles of a filtered block of rows y0 .. y0 + kLanes - 1 out,
// then the columns past them. They go out after the recursions rather than from their sink: the tile
// transposes and streaming stores inside the anti-causal loop slow the
// recursion more than they gain by overlapping it. Nor do they wait for the
// next groups' first walk, to go out tile by tile as those groups' samples
// are read in over them: that took longer at every size measured (7% at
// 4096 columns, 45% at 1024).
HWY_INLINE void store_rows(const double* block, const row_results& results, int32_t y0)
{
    for (int32_t x0 = 0; results.width - x0 >= kLanes; x0 += kLanes) {
        store_row_tile(block, results, y0, x0);
    }
    store_row_tail(block, results, y0);
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace warp_prefilter
HWY_AFTER_NAMESPACE();

#endif  // WARP_PREFILTER_ROW_RESULTS_INL_H_ toggle
