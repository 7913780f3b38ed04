#include "common/exact_arithmetic.h"

// The lane pass of finvspline, written once on Highway and built for every
// instruction set the library targets (see projective/vector_targets.h);
// HWY_DYNAMIC_DISPATCH runs the best one the CPU has.
//
// The recursions are those of prefilter_line (M. Unser, A. Aldroubi, M. Eden,
// "B-spline signal processing: Part II - Efficient design and applications",
// IEEE Trans. Signal Processing 41(2), 1993), run on kLanes lines at once:
// every vector lane sees the operations of one line in the same order, add,
// multiply and divide only (never a fused multiply-add), so each line's bits
// are those of prefilter_line on every target.

#include "projective/prefilter_lanes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "common/correctly_rounded_power.h"
#include "common/scratch_array.h"
#include "projective/finvspline.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "projective/prefilter_lanes.cpp"
#include "projective/vector_targets.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "projective/lane_helpers-inl.h"

HWY_BEFORE_NAMESPACE();
namespace warp_prefilter {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_SCALAR

// One lane and no shuffles: the image goes line by line (only where the
// compiler's portable 128-bit target is unusable and the CPU has no SSE4).
void PrefilterImage(const_image_view input, image_view output, const double* poles, int32_t pole_count)
{
    prefilter_image_plain(input, output, poles, pole_count);
}

#else

namespace hn = hwy::HWY_NAMESPACE;

// The widest vector of doubles the target has, at most kLanes of them: one
// sample of kLanes lines is held in kLanes / N of them.
using D = hn::CappedTag<double, kLanes>;
// Two doubles, two and four floats: the steps of the transposes between rows
// and interleaved lines, the same on every target.
using D2 = hn::FixedTag<double, 2>;
using F2 = hn::FixedTag<float, 2>;
using F4 = hn::FixedTag<float, 4>;

using warp_lanes::HWY_NAMESPACE::round_to_floats;
using warp_lanes::HWY_NAMESPACE::stream_copy;
using warp_lanes::HWY_NAMESPACE::transpose_square;

// prefilter_line on kLanes interleaved lines of n >= 2 samples in each of B
// blocks: sample i of lane l is blocks[b][i * kLanes + l]. source(i) writes
// the unscaled sample i of every lane into the blocks when the samples are
// fetched as the first pole's start sum reaches them; samples_in_block says
// they are there already. The gain is applied as they arrive. sink(i, c)
// receives the final sample i as vectors c[0 .. B * G - 1], block by block;
// the last pole no longer stores it.
//
// Each pole walks the blocks three times, as the recursions need: forward
// for the start sum (which needs the whole line), forward for the causal
// recursion, backward for the anti-causal one. The recursions carry their
// value in registers, B * G independent chains side by side: each step of
// a chain waits for the one before (a multiply and an add), so two blocks
// walked together take little more time than one.
//
// ahead(i) is called at each step i of the first pole's causal recursion,
// whose chains leave the memory system idle: the caller may fetch what it
// reads next there.
template <size_t B, class Source, class Sink, class Ahead>
HWY_INLINE void filter_lanes(double* const (&blocks)[B], int32_t n, const double* poles,
    int32_t pole_count, double gain, const Source& source, const Sink& sink, const Ahead& ahead)
{
    const D d;
    using V = hn::Vec<D>;
    constexpr size_t N = hn::MaxLanes(D());
    // Vectors of one sample: G per block, BG in all.
    constexpr size_t G = kLanes / N;
    constexpr size_t BG = B * G;
    // Vector j of sample i: lanes (j % G) * N on of block j / G.
    const auto at = [&blocks](int32_t i, size_t j) {
        return blocks[j / G] + static_cast<std::ptrdiff_t>(i) * kLanes + (j % G) * N;
    };
    const V gain_v = hn::Set(d, gain);
    for (int32_t k = 0; k < pole_count; ++k) {
        const double z = poles[k];
        const V z_v = hn::Set(d, z);
        const bool first_pole = k == 0;
        const bool last_pole = k == pole_count - 1;

        // Start value (causal_init): the sum needs c[n - 1] first, so the
        // gain reaches the two ends before the inner samples.
        const double p = correctly_rounded_power(z, n - 1);
        const double r = 1.0 / z;
        double u = p * p * r;
        double v = z;
        if (first_pole) {
            for (int32_t i : {n - 1, 0}) {
                source(i);
                for (size_t j = 0; j < BG; ++j) {
                    hn::Store(hn::Mul(hn::Load(d, at(i, j)), gain_v), d, at(i, j));
                }
            }
        }
        V s[BG];
        const V p_v = hn::Set(d, p);
        for (size_t j = 0; j < BG; ++j) {
            s[j] = hn::Add(hn::Mul(p_v, hn::Load(d, at(n - 1, j))), hn::Load(d, at(0, j)));
        }
        for (int32_t i = 1; i <= n - 2; ++i) {
            const V weight = hn::Set(d, u + v);
            if (first_pole) {
                source(i);
                for (size_t j = 0; j < BG; ++j) {
                    const V scaled = hn::Mul(hn::Load(d, at(i, j)), gain_v);
                    hn::Store(scaled, d, at(i, j));
                    s[j] = hn::Add(s[j], hn::Mul(weight, scaled));
                }
            } else {
                for (size_t j = 0; j < BG; ++j) {
                    s[j] = hn::Add(s[j], hn::Mul(weight, hn::Load(d, at(i, j))));
                }
            }
            u = u * r;
            v = v * z;
        }

        // Causal recursion.
        const V denominator = hn::Set(d, 1.0 - v * v);
        V c[BG];
        for (size_t j = 0; j < BG; ++j) {
            c[j] = hn::Div(s[j], denominator);
            hn::Store(c[j], d, at(0, j));
        }
        for (int32_t i = 1; i < n; ++i) {
            if (first_pole) ahead(i);
            for (size_t j = 0; j < BG; ++j) {
                c[j] = hn::Add(hn::Mul(c[j], z_v), hn::Load(d, at(i, j)));
                hn::Store(c[j], d, at(i, j));
            }
        }

        // Anti-causal start and recursion.
        const V end_factor = hn::Set(d, z / (z * z - 1.0));
        for (size_t j = 0; j < BG; ++j) {
            c[j] = hn::Mul(end_factor, hn::Add(hn::Mul(z_v, hn::Load(d, at(n - 2, j))), c[j]));
        }
        for (int32_t i = n - 1;; --i) {
            if (last_pole) {
                sink(i, c);
            } else {
                for (size_t j = 0; j < BG; ++j) hn::Store(c[j], d, at(i, j));
            }
            if (i == 0) {
                break;
            }
            for (size_t j = 0; j < BG; ++j) c[j] = hn::Mul(hn::Sub(c[j], hn::Load(d, at(i - 1, j))), z_v);
        }
    }
}

// filter_lanes on one block.
template <class Source, class Sink, class Ahead>
HWY_INLINE void filter_lanes(double* block, int32_t n, const double* poles, int32_t pole_count,
    double gain, const Source& source, const Sink& sink, const Ahead& ahead)
{
    double* const blocks[1] = {block};
    filter_lanes(blocks, n, poles, pole_count, gain, source, sink, ahead);
}

// The source of filter_lanes when the samples are in the block already, and
// its ahead when nothing is fetched. The block pointers carry no restrict
// qualifier: sources and sinks write into the blocks through pointers of
// their own.
constexpr auto samples_in_block = [](int32_t) {};
constexpr auto nothing_ahead = [](int32_t) {};

template <class Source, class Sink>
HWY_INLINE void filter_lanes(double* block, int32_t n, const double* poles,
    int32_t pole_count, double gain, const Source& source, const Sink& sink)
{
    filter_lanes(block, n, poles, pole_count, gain, source, sink, nothing_ahead);
}

// Where the row pass result R(x, y), a double, waits for the column pass.
//
// Columns x < held (a multiple of kLanes, at most width / 2) wait in the
// output itself: R(x, y) fills the two output pixels (s + 2x, y) and
// (s + 2x + 1, y), its first four bytes in the first. The shift s is 0 but
// for a row-contiguous output whose result is streamed, where it is the
// pixels from row y's start to its first cache line boundary (0 to 15, see
// held_shift), and held leaves room for it. With rows contiguous (x_step 1)
// output row y reads, h = held:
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
struct RowResults {
    image_view output;
    int32_t held;
    double* panels;
    int32_t width;
    int32_t height;
    // Whether the result goes out by streaming stores (see store_rows).
    bool stream;
};

HWY_INLINE double* panel_at(const RowResults& r, int32_t x, int32_t y)
{
    const int32_t x0 = x - x % kLanes;
    const int32_t pw = r.width - x0 < kLanes ? r.width - x0 : kLanes;
    return r.panels + (static_cast<size_t>(x0 - r.held) * static_cast<size_t>(r.height)
        + static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x - x0));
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
HWY_INLINE int32_t held_pixel(const RowResults& r, int32_t x, int32_t y)
{
    return held_shift(r.output, r.stream, y) + 2 * x;
}

HWY_INLINE void put_row_result(const RowResults& r, int32_t x, int32_t y, double value)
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

HWY_INLINE double row_result(const RowResults& r, int32_t x, int32_t y)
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

// ---- Row pass input: kLanes lines along x into the block, sample x of
// lane l at block[x * kLanes + l]. Each reader walks its layout's runs.

// Rows contiguous (x_step 1): the kLanes rows are read side by side, each a
// sequential run, and turned into interleaved samples two by two (a 2 x 2
// transpose of each pair of rows and pair of samples). A pair of rows gives
// kLanes samples (a cache line) before the next pair is read: with a
// power-of-two row step all kLanes rows fall in one cache set, more than it
// has ways, so a line read two samples at a time across all rows would be
// evicted before its next visit.
HWY_INLINE void load_rows(const float* rows, std::ptrdiff_t row_step, int32_t width, double* block)
{
    const D2 d2;
    const F2 f2;
    const D d;
    const hn::Rebind<float, D> df;
    constexpr size_t N = hn::MaxLanes(D());
    int32_t x = 0;
    for (; width - x >= kLanes; x += kLanes) {
        for (int32_t l = 0; l < kLanes; l += static_cast<int32_t>(N)) {
            for (int32_t i = x; i < x + kLanes; i += static_cast<int32_t>(N)) {
                hn::Vec<D> v[N];
                for (size_t r = 0; r < N; ++r) {
                    v[r] = hn::PromoteTo(d, hn::LoadU(df, rows + (l + static_cast<int32_t>(r)) * row_step + i));
                }
                transpose_square(d, v);
                for (size_t k = 0; k < N; ++k) {
                    hn::Store(v[k], d, block + (static_cast<size_t>(i) + k) * kLanes + static_cast<size_t>(l));
                }
            }
        }
    }
    for (; width - x >= 2; x += 2) {
        double* to = block + static_cast<size_t>(x) * kLanes;
        for (int32_t l = 0; l < kLanes; l += 2) {
            const auto a = hn::PromoteTo(d2, hn::LoadU(f2, rows + l * row_step + x));
            const auto b = hn::PromoteTo(d2, hn::LoadU(f2, rows + (l + 1) * row_step + x));
            hn::Store(hn::InterleaveLower(d2, a, b), d2, to + l);
            hn::Store(hn::InterleaveUpper(d2, a, b), d2, to + kLanes + l);
        }
    }
    for (; x < width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            block[static_cast<size_t>(x) * kLanes + l] = static_cast<double>(rows[l * row_step + x]);
        }
    }
}

HWY_INLINE void load_any_lines(const_image_view input, int32_t y0, double* block)
{
    for (int32_t x = 0; x < input.width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            block[static_cast<size_t>(x) * kLanes + l] = static_cast<double>(input.at(x, y0 + l));
        }
    }
}

// ---- Row pass output: the filtered block of rows y0 .. y0 + kLanes - 1 to
// where the column pass expects it. When the row pass result is larger than
// the caches could keep, tiles that become long runs (panels, and held rows
// of a row-contiguous output) are written by streaming stores where they are
// aligned for them: nothing reads this result before all of it is written,
// so fetching its lines into the cache first would only double the memory
// traffic. A smaller result stays in the cache for the column pass, which
// streaming stores would send to memory and back.
constexpr size_t kStreamBytes = size_t{16} << 20;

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

// A held tile of a column-major page: block row x is R(x, y0 .. y0 + 15)
// already, so no transpose is needed; its first halves go to the run of
// floats from pixel (2x, y0), its second halves to that from (2x + 1, y0).
// Plain stores: the runs are short and seldom whole cache lines, which
// streaming stores would write in pieces.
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

HWY_INLINE void store_tile_split(const double* block, int32_t x0, image_view out, int32_t y0)
{
    for (int32_t x = x0; x < x0 + kLanes; ++x) {
        split_halves(block + static_cast<size_t>(x) * kLanes, &out.at(2 * x, y0), &out.at(2 * x + 1, y0));
    }
}

// Tile x0 .. x0 + kLanes - 1 of the filtered block of rows y0 .. y0 + 15
// to where the column pass expects it.
HWY_INLINE void store_row_tile(const double* block, const RowResults& results, int32_t y0, int32_t x0)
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
HWY_INLINE void store_row_tail(const double* block, const RowResults& results, int32_t y0)
{
    for (int32_t x = results.width - results.width % kLanes; x < results.width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            put_row_result(results, x, y0 + l, block[static_cast<size_t>(x) * kLanes + l]);
        }
    }
}

// Sink of the recursions: the final samples back into the blocks they came
// from (sample i of block b at blocks[b][i * kLanes]).
template <size_t B>
HWY_INLINE auto sink_into(double* const (&blocks)[B])
{
    return [blocks](int32_t x, const hn::Vec<D>* c) {
        const D d;
        constexpr size_t N = hn::MaxLanes(D());
        constexpr size_t G = kLanes / N;
        for (size_t b = 0; b < B; ++b) {
            double* to = blocks[b] + static_cast<size_t>(x) * kLanes;
            for (size_t g = 0; g < G; ++g) hn::Store(c[b * G + g], d, to + g * N);
        }
    };
}

// The whole tiles of a filtered block of rows y0 .. y0 + 15 out, then the
// columns past them.
// They go out after the recursions rather than from their sink: the tile
// transposes and streaming stores inside the anti-causal loop slow the
// recursion more than they gain by overlapping it. Nor do they wait for the
// next groups' first walk, to go out tile by tile as those groups' samples
// are read in over them: that took longer at every size measured (7% at
// 4096 columns, 45% at 1024).
HWY_INLINE void store_rows(const double* block, const RowResults& results, int32_t y0)
{
    for (int32_t x0 = 0; results.width - x0 >= kLanes; x0 += kLanes) {
        store_row_tile(block, results, y0, x0);
    }
    store_row_tail(block, results, y0);
}

// The rows of the next group while this one is filtered: one cache line
// per causal step, each of the kLanes rows in turn, which covers the next
// rows whole (a line holds kLanes floats) by the end of the walk. The reads
// of load_rows then come from the cache rather than stall on memory while no
// arithmetic runs.
HWY_INLINE auto next_rows_ahead(const float* next, std::ptrdiff_t row_step, int32_t groups)
{
    return [next, row_step, groups](int32_t i) {
        for (int32_t g = 0; g < groups; ++g) {
            hwy::Prefetch(next + (g * kLanes + i % kLanes) * row_step + (i - i % kLanes));
        }
    };
}

// Groups of kLanes rows are filtered B at a time, their recursions side by
// side (see filter_lanes), from blocks of width * kLanes doubles one after
// another in `block`. Each step of a recursion waits for the one before, so
// one group's two chains leave most of the arithmetic units idle; with two
// groups the row pass took 9-12% less time at 1024 to 2048 columns, four
// gained nothing more (measured on AVX-512).
constexpr int32_t kRowGroupsAtOnce = 2;

template <size_t B>
HWY_INLINE void group_blocks(double* block, int32_t width, double* (&blocks)[B])
{
    for (size_t b = 0; b < B; ++b) blocks[b] = block + b * static_cast<size_t>(width) * kLanes;
}

// B groups of contiguous rows from row y: read into their blocks, filtered
// with the rows of the next groups fetched ahead, and stored.
template <size_t B>
HWY_INLINE void filter_row_groups(const_image_view input, const RowResults& results, double* block,
    int32_t y, const double* poles, int32_t pole_count, double gain)
{
    const int32_t width = input.width;
    double* blocks[B];
    group_blocks(block, width, blocks);
    for (size_t b = 0; b < B; ++b) {
        load_rows(&input.at(0, y + static_cast<int32_t>(b) * kLanes), input.y_step, width, blocks[b]);
    }
    const int32_t next = y + static_cast<int32_t>(B) * kLanes;
    const int32_t next_groups = (input.height - next) / kLanes;
    if (next_groups > 0) {
        filter_lanes(blocks, width, poles, pole_count, gain, samples_in_block, sink_into(blocks),
            next_rows_ahead(&input.at(0, next), input.y_step,
                next_groups < static_cast<int32_t>(B) ? next_groups : static_cast<int32_t>(B)));
    } else {
        filter_lanes(blocks, width, poles, pole_count, gain, samples_in_block, sink_into(blocks), nothing_ahead);
    }
    for (size_t b = 0; b < B; ++b) store_rows(blocks[b], results, y + static_cast<int32_t>(b) * kLanes);
}

// ---- Row pass of a column-major page (y_step 1). Sample x of a group of
// kLanes rows is one run of kLanes floats, already interleaved, but the runs
// of neighbouring x lie a column apart: with a power-of-two column step all
// of them fall in a few cache sets (every one of them in the same L1 set),
// so runs read a cache line or two at a time as the filter needs them are
// evicted before they are used, and each group fetches its lines afresh.
// So the rows go in stripes of kStripeRows rows (four cache lines per column
// run). A stripe is gathered first, column by column, each column's whole
// run in one go with the runs of the next few columns fetched ahead, into a
// staging buffer with a slot of width runs for each group:
//
//   stage: [ group 0: run x = 0 (kLanes floats), x = 1, ..., x = width - 1 ]
//          [ group 1: ... ] ... [ group kStripeRows / kLanes - 1: ... ]
//
// Each group is then filtered from its slot, read in order. A column-major
// output gets the held values of the stripe the same way back: a filtered
// group leaves them in its own slot (free once the first pole has read it)
// as the runs of output columns 0 .. 2 * held - 1 (see RowResults), and the
// stripe goes out column by column, kStripeRows floats to each. Every row of
// a stripe is read before any is written, so the output may be the input.
//
// Measured at 2048 and 4096 rows, stripes of 64 rows beat 32 (two lines per
// column, as when groups are read in pairs straight from the page) and match
// 128, though at 4096 columns the staging buffer (1 MiB) outgrows the L2
// cache: its slots are read and written in order, which the prefetchers
// follow.
constexpr int32_t kStripeRows = 4 * kLanes;
// Columns fetched ahead of the gathering and of the held runs going out: a
// few, as the lines of all columns share the same L1 sets.
constexpr int32_t kColumnsAhead = 4;

HWY_INLINE void gather_stripe(const float* lines, std::ptrdiff_t x_step, int32_t width, int32_t groups,
    float* stage)
{
    const size_t slot = static_cast<size_t>(width) * kLanes;
    for (int32_t x = 0; x < width; ++x) {
        const float* from = lines + x * x_step;
        if (width - x > kColumnsAhead) {
            const float* ahead = from + kColumnsAhead * x_step;
            for (int32_t g = 0; g < groups; ++g) hwy::Prefetch(ahead + g * kLanes);
            hwy::Prefetch(ahead + groups * kLanes - 1);
        }
        float* to = stage + static_cast<size_t>(x) * kLanes;
        for (int32_t g = 0; g < groups; ++g) {
            std::memcpy(to + g * slot, from + g * kLanes, kLanes * sizeof(float));
        }
    }
}

// Sample x of a group from its slot into the block, widened.
HWY_INLINE void widen_lanes(const float* from, double* to)
{
    const D d;
    const hn::Rebind<float, D> df;
    constexpr size_t N = hn::MaxLanes(D());
    for (size_t l = 0; l < kLanes; l += N) {
        hn::Store(hn::PromoteTo(d, hn::LoadU(df, from + l)), d, to + l);
    }
}

// The held values of tile x0 .. x0 + kLanes - 1 of a filtered group into
// its slot: block row x is R(x, y0 .. y0 + kLanes - 1), whose first halves
// make the run of output column 2x and its second halves that of 2x + 1.
HWY_INLINE void hold_split_tile(const double* block, int32_t x0, float* slot)
{
    for (int32_t x = x0; x < x0 + kLanes; ++x) {
        float* firsts = slot + static_cast<size_t>(2 * x) * kLanes;
        split_halves(block + static_cast<size_t>(x) * kLanes, firsts, firsts + kLanes);
    }
}

// The held runs of a stripe from its slots to output columns 0 .. columns -
// 1, rows y0 .. y0 + groups * kLanes - 1, a column at a time.
HWY_INLINE void put_stripe_split(const float* stage, int32_t width, int32_t groups, int32_t columns,
    image_view out, int32_t y0)
{
    const size_t slot = static_cast<size_t>(width) * kLanes;
    for (int32_t c = 0; c < columns; ++c) {
        float* to = &out.at(c, y0);
        if (columns - c > kColumnsAhead) {
            const float* ahead = to + kColumnsAhead * out.x_step;
            for (int32_t g = 0; g < groups; ++g) hwy::Prefetch(ahead + g * kLanes);
            hwy::Prefetch(ahead + groups * kLanes - 1);
        }
        const float* from = stage + static_cast<size_t>(c) * kLanes;
        for (int32_t g = 0; g < groups; ++g) {
            std::memcpy(to + g * kLanes, from + g * slot, kLanes * sizeof(float));
        }
    }
}

// The floats of the staging buffer for a column-major page of this size
// (0 for any other input).
inline size_t stage_floats(const_image_view input)
{
    if (input.width < 2 || input.height < kLanes || input.x_step == 1 || input.y_step != 1) {
        return 0;
    }
    const int32_t rows = input.height < kStripeRows ? input.height / kLanes * kLanes : kStripeRows;
    return static_cast<size_t>(rows) * static_cast<size_t>(input.width);
}

// Groups g .. g + B - 1 of a gathered stripe from row y0, filtered from
// their slots together (see kRowGroupsAtOnce) and stored; with `split`, the
// held values go back into the slots for put_stripe_split.
template <size_t B>
HWY_INLINE void filter_staged_groups(const RowResults& results, double* block, float* stage, int32_t y0,
    int32_t g, bool split, const double* poles, int32_t pole_count, double gain)
{
    const int32_t width = results.width;
    const size_t slot = static_cast<size_t>(width) * kLanes;
    double* blocks[B];
    group_blocks(block, width, blocks);
    float* froms[B];
    for (size_t b = 0; b < B; ++b) froms[b] = stage + (static_cast<size_t>(g) + b) * slot;
    const auto source = [&blocks, &froms](int32_t x) {
        for (size_t b = 0; b < B; ++b) {
            widen_lanes(froms[b] + static_cast<size_t>(x) * kLanes, blocks[b] + static_cast<size_t>(x) * kLanes);
        }
    };
    filter_lanes(blocks, width, poles, pole_count, gain, source, sink_into(blocks), nothing_ahead);
    for (size_t b = 0; b < B; ++b) {
        const int32_t y = y0 + (g + static_cast<int32_t>(b)) * kLanes;
        if (split) {
            int32_t x0 = 0;
            for (; x0 < results.held; x0 += kLanes) hold_split_tile(blocks[b], x0, froms[b]);
            for (; width - x0 >= kLanes; x0 += kLanes) store_row_tile(blocks[b], results, y, x0);
            store_row_tail(blocks[b], results, y);
        } else {
            store_rows(blocks[b], results, y);
        }
    }
}

// The whole groups of a column-major page, stripe by stripe; returns the
// first row left over (fewer than kLanes remain).
HWY_INLINE int32_t filter_column_major_rows(const_image_view input, const RowResults& results,
    double* block, float* stage, const double* poles, int32_t pole_count, double gain)
{
    const int32_t width = input.width;
    const int32_t height = input.height;
    const image_view out = results.output;
    const bool split = out.y_step == 1 && out.x_step != 1 && results.held > 0;
    int32_t y0 = 0;
    while (height - y0 >= kLanes) {
        const int32_t left = (height - y0) / kLanes;
        const int32_t groups = left < kStripeRows / kLanes ? left : kStripeRows / kLanes;
        gather_stripe(&input.at(0, y0), input.x_step, width, groups, stage);
        for (int32_t g = 0; g < groups;) {
            if (groups - g >= kRowGroupsAtOnce) {
                filter_staged_groups<kRowGroupsAtOnce>(results, block, stage, y0, g, split, poles, pole_count, gain);
                g += kRowGroupsAtOnce;
            } else {
                filter_staged_groups<1>(results, block, stage, y0, g, split, poles, pole_count, gain);
                ++g;
            }
        }
        if (split) {
            put_stripe_split(stage, width, groups, 2 * results.held, out, y0);
        }
        y0 += groups * kLanes;
    }
    return y0;
}

// Row pass. Groups of kLanes rows are filtered together as interleaved lines;
// leftover rows go through prefilter_line one by one. Contiguous rows are
// read as 16 sequential streams; a column-major page in stripes of whole
// column runs (see kStripeRows), through `stage` (stage_floats floats);
// any other view element by element.
HWY_INLINE void filter_rows(const_image_view input, const RowResults& results, double* block,
    float* stage, const double* poles, int32_t pole_count, double gain)
{
    const int32_t width = input.width;
    const int32_t height = input.height;
    int32_t y = 0;
    if (width >= 2 && input.x_step != 1 && input.y_step == 1) {
        y = filter_column_major_rows(input, results, block, stage, poles, pole_count, gain);
    } else if (width >= 2) {
        while (height - y >= kLanes) {
            if (input.x_step == 1 && height - y >= kRowGroupsAtOnce * kLanes) {
                filter_row_groups<kRowGroupsAtOnce>(input, results, block, y, poles, pole_count, gain);
                y += kRowGroupsAtOnce * kLanes;
            } else if (input.x_step == 1) {
                filter_row_groups<1>(input, results, block, y, poles, pole_count, gain);
                y += kLanes;
            } else {
                double* const blocks[1] = {block};
                load_any_lines(input, y, block);
                filter_lanes(block, width, poles, pole_count, gain, samples_in_block, sink_into(blocks));
                store_rows(block, results, y);
                y += kLanes;
            }
        }
    }
    for (; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            block[x] = static_cast<double>(input.at(x, y));
        }
        prefilter_line(block, width, poles, pole_count);
        for (int32_t x = 0; x < width; ++x) {
            put_row_result(results, x, y, block[x]);
        }
    }
}

// ---- Column pass input of a held panel: R(x0 + l, y) to block[y * kLanes
// + l].

// Rows contiguous: row y's kLanes doubles are one run. The runs lie a row
// apart, each in a page of its own, where no hardware prefetcher follows, so
// the two lines of the run kRowsAhead rows on are fetched beforehand: more
// rows in flight than the reads alone would keep.
constexpr int32_t kRowsAhead = 24;
HWY_INLINE void copy_held_row(const RowResults& r, int32_t x0, int32_t y, double* block)
{
    if (r.height - y > kRowsAhead) {
        const float* ahead = &r.output.at(held_pixel(r, x0, y + kRowsAhead), y + kRowsAhead);
        hwy::Prefetch(ahead);
        hwy::Prefetch(ahead + 2 * kLanes - 1);
    }
    std::memcpy(block + static_cast<size_t>(y) * kLanes, &r.output.at(held_pixel(r, x0, y), y),
        kLanes * sizeof(double));
}

// Column-major page: the halves of R(x, y) come from columns 2x and 2x + 1,
// four rows at a time, joined and transposed two columns by two. Sixteen
// rows are taken per column pair so that each column run read is a whole
// cache line, used up before the next 16 columns are touched.
HWY_INLINE void join_split_4(image_view out, int32_t x, int32_t y, double* to)
{
    const D2 d2;
    const F4 f4;
    const auto f0 = hn::LoadU(f4, &out.at(2 * x, y));
    const auto s0 = hn::LoadU(f4, &out.at(2 * x + 1, y));
    const auto f1 = hn::LoadU(f4, &out.at(2 * x + 2, y));
    const auto s1 = hn::LoadU(f4, &out.at(2 * x + 3, y));
    // R(x, y), R(x, y + 1) in low[0] and R(x, y + 2), R(x, y + 3) in
    // high[0]; the same for x + 1 in low[1] and high[1].
    hn::Vec<D2> low[2] = {hn::BitCast(d2, hn::InterleaveLower(f4, f0, s0)),
        hn::BitCast(d2, hn::InterleaveLower(f4, f1, s1))};
    hn::Vec<D2> high[2] = {hn::BitCast(d2, hn::InterleaveUpper(f4, f0, s0)),
        hn::BitCast(d2, hn::InterleaveUpper(f4, f1, s1))};
    transpose_square(d2, low);
    transpose_square(d2, high);
    hn::Store(low[0], d2, to);
    hn::Store(low[1], d2, to + kLanes);
    hn::Store(high[0], d2, to + 2 * kLanes);
    hn::Store(high[1], d2, to + 3 * kLanes);
}

HWY_INLINE void load_held_split(const RowResults& r, int32_t x0, double* block)
{
    int32_t y = 0;
    for (; r.height - y >= 16; y += 16) {
        for (int32_t l = 0; l < kLanes; l += 2) {
            for (int32_t k = 0; k < 16; k += 4) {
                join_split_4(r.output, x0 + l, y + k, block + static_cast<size_t>(y + k) * kLanes + l);
            }
        }
    }
    for (; r.height - y >= 4; y += 4) {
        for (int32_t l = 0; l < kLanes; l += 2) {
            join_split_4(r.output, x0 + l, y, block + static_cast<size_t>(y) * kLanes + l);
        }
    }
    for (; y < r.height; ++y) {
        for (int32_t l = 0; l < kLanes; ++l) {
            block[static_cast<size_t>(y) * kLanes + l] = row_result(r, x0 + l, y);
        }
    }
}

// ---- Column pass output into a column-major page: rows y .. end - 1 of a
// filtered panel go to columns x0 .. x0 + kLanes - 1 by transposes of
// floats, so each column receives runs of consecutive rows rather than one
// float per row and column. The rounding is static_cast<float>'s.
HWY_INLINE hn::Vec<F4> four_floats(const double* from)
{
    const D2 d2;
    const F4 f4;
    return hn::Combine(f4, round_to_floats(d2, hn::Load(d2, from + 2)),
        round_to_floats(d2, hn::Load(d2, from)));
}

// A whole tile of kLanes rows from row y: squares of F x F floats (F those
// of two vectors of doubles, up to kLanes) turned in registers, so that each
// column receives F rows in one store. Streamed where F is kLanes (each
// store a whole cache line; the caller has the tile's columns start on
// line boundaries).
HWY_INLINE void store_column_tile(const double* panel, image_view out, int32_t x0, int32_t y, bool stream)
{
    const D d;
    const hn::Rebind<float, D> df;
    const hn::Twice<decltype(df)> df2;
    constexpr size_t N = hn::MaxLanes(D());
    constexpr size_t F = 2 * N;
    static_assert(kLanes % F == 0, "a tile is whole squares");
    for (size_t r0 = 0; r0 < kLanes; r0 += F) {
        for (size_t c0 = 0; c0 < kLanes; c0 += F) {
            hn::Vec<decltype(df2)> v[F];
            for (size_t r = 0; r < F; ++r) {
                const double* from = panel + (static_cast<size_t>(y) + r0 + r) * kLanes + c0;
                v[r] = hn::Combine(df2, round_to_floats(d, hn::Load(d, from + N)),
                    round_to_floats(d, hn::Load(d, from)));
            }
            transpose_square(df2, v);
            for (size_t c = 0; c < F; ++c) {
                float* to = &out.at(x0 + static_cast<int32_t>(c0 + c), y + static_cast<int32_t>(r0));
                if (F == kLanes && stream) {
                    hn::Stream(v[c], df2, to);
                } else {
                    hn::StoreU(v[c], df2, to);
                }
            }
        }
    }
}

HWY_INLINE void store_panel_columns(const double* panel, image_view out, int32_t x0, int32_t y,
    int32_t end, bool stream)
{
    if (end - y == kLanes) {
        store_column_tile(panel, out, x0, y, stream);
        return;
    }
    const F4 f4;
    for (int32_t l = 0; l < kLanes; l += 4) {
        int32_t row = y;
        for (; end - row >= 4; row += 4) {
            const double* from = panel + static_cast<size_t>(row) * kLanes + l;
            hn::Vec<F4> v[4];
            for (size_t r = 0; r < 4; ++r) v[r] = four_floats(from + r * kLanes);
            transpose_square(f4, v);
            for (int32_t c = 0; c < 4; ++c) hn::StoreU(v[c], f4, &out.at(x0 + l + c, row));
        }
        for (; row < end; ++row) {
            for (int32_t k = 0; k < 4; ++k) {
                out.at(x0 + l + k, row) = static_cast<float>(panel[static_cast<size_t>(row) * kLanes + l + k]);
            }
        }
    }
}

// The rows of the panel of columns x0 .. x0 + kLanes - 1 of an output that
// is not row-contiguous (those go through filter_row_panels) ready to
// filter: a panel of its own is filtered where it is; a held one is copied
// out to `to` first (height * kLanes doubles).
HWY_INLINE double* column_panel(const RowResults& results, int32_t x0, double* to)
{
    const image_view out = results.output;
    if (x0 >= results.held) {
        return panel_at(results, x0, 0);
    }
    if (out.y_step == 1) {
        load_held_split(results, x0, to);
    } else {
        for (int32_t y = 0; y < results.height; ++y) {
            for (int32_t l = 0; l < kLanes; ++l) {
                to[static_cast<size_t>(y) * kLanes + l] = row_result(results, x0 + l, y);
            }
        }
    }
    return to;
}

// Panels of a row-contiguous or column-major output are filtered up to four
// at a time, their chains side by side (see filter_lanes), as many as fit
// in kPanelGroupBytes: a panel's recursions walk it twice more once its
// start sum has read it, and one panel's two chains leave the arithmetic
// waiting on each step, so more of them at once cost little more than one.
// Measured on AVX-512 (1 MiB of L2), natural input into a row-contiguous
// output, the builds run in turn: four panels at a time took 17% less time
// than pairs at 1024 rows, 5% less at 2048 and the same at 4096, where
// either took about 20% less than single panels. Panels held in the output
// are copied into the block as they are read, at most kHeldPanelsAtOnce of
// them at a time, which keeps the block to two panels.
constexpr size_t kPanelGroupBytes = size_t{2} << 20;
constexpr int32_t kHeldPanelsAtOnce = 2;

// Whether the panels of this output go several at a time: those of a
// row-contiguous or column-major one.
HWY_INLINE bool panels_grouped(image_view out)
{
    return out.x_step == 1 || out.y_step == 1;
}

HWY_INLINE size_t panel_bytes(int32_t height)
{
    return static_cast<size_t>(height) * kLanes * sizeof(double);
}

HWY_INLINE int32_t held_panels_at_once(int32_t height)
{
    return kHeldPanelsAtOnce * panel_bytes(height) <= kPanelGroupBytes ? kHeldPanelsAtOnce : 1;
}

// body(std::integral_constant<size_t, count>()) for a count of 4, 2 or 1.
template <class Body>
HWY_INLINE void with_panel_count(int32_t count, const Body& body)
{
    if (count == 4) {
        body(std::integral_constant<size_t, 4>());
    } else if (count == 2) {
        body(std::integral_constant<size_t, 2>());
    } else {
        body(std::integral_constant<size_t, 1>());
    }
}

// How many panels from column x0 go together: 4, 2 or 1.
HWY_INLINE int32_t panels_at_once(const RowResults& r, int32_t x0)
{
    if (!panels_grouped(r.output)) {
        return 1;
    }
    const int32_t whole = (r.width - x0) / kLanes;
    const int32_t held = r.held > x0 ? (r.held - x0) / kLanes : 0;
    for (int32_t count : {4, 2}) {
        const int32_t held_among = held < count ? held : count;
        if (whole >= count && static_cast<size_t>(count) * panel_bytes(r.height) <= kPanelGroupBytes
            && held_among <= held_panels_at_once(r.height)) {
            return count;
        }
    }
    return 1;
}

// Filters the B panels of columns x0 .. x0 + B * kLanes - 1 of a
// row-contiguous output into sink. A panel held in the output is not copied
// out before its walks: the first pole's start sum reads its rows as it
// reaches them (see filter_lanes), into its own part of `block` (height *
// kLanes doubles each), so that the reads overlap the sum's arithmetic. The
// others are filtered where they are.
template <size_t B, class Sink>
HWY_INLINE void filter_row_panels(const RowResults& results, int32_t x0, double* block,
    const double* poles, int32_t pole_count, double gain, const Sink& sink)
{
    const size_t panel_size = static_cast<size_t>(results.height) * kLanes;
    double* blocks[B];
    bool held[B];
    for (size_t b = 0; b < B; ++b) {
        const int32_t x = x0 + static_cast<int32_t>(b) * kLanes;
        held[b] = x < results.held;
        blocks[b] = held[b] ? block + b * panel_size : panel_at(results, x, 0);
    }
    const auto source = [&](int32_t y) {
        for (size_t b = 0; b < B; ++b) {
            if (held[b]) copy_held_row(results, x0 + static_cast<int32_t>(b) * kLanes, y, blocks[b]);
        }
    };
    filter_lanes(blocks, results.height, poles, pole_count, gain, source, sink, nothing_ahead);
}

// Sinks of a row-contiguous output: the final sample y of `Vectors` vectors
// of lanes (one or two panels) to row y from column x0 on, rounded to
// floats. Streamed, the floats of two vectors of doubles make one full
// vector, which a streaming store needs aligned.
template <size_t Vectors>
HWY_INLINE auto streamed_row_sink(image_view out, int32_t x0)
{
    return [out, x0](int32_t y, const hn::Vec<D>* c) {
        const D d;
        const hn::Rebind<float, D> df;
        const hn::Twice<decltype(df)> df2;
        constexpr size_t N = hn::MaxLanes(D());
        float* row = &out.at(x0, y);
        for (size_t j = 0; j < Vectors; j += 2) {
            const auto low = round_to_floats(d, c[j]);
            const auto high = round_to_floats(d, c[j + 1]);
            hn::Stream(hn::Combine(df2, high, low), df2, row + j * N);
        }
    };
}

template <size_t Vectors>
HWY_INLINE auto stored_row_sink(image_view out, int32_t x0)
{
    return [out, x0](int32_t y, const hn::Vec<D>* c) {
        const D d;
        const hn::Rebind<float, D> df;
        constexpr size_t N = hn::MaxLanes(D());
        float* row = &out.at(x0, y);
        for (size_t j = 0; j < Vectors; ++j) hn::StoreU(round_to_floats(d, c[j]), df, row + j * N);
    };
}

// B panels of a row-contiguous output from column x0, streamed or stored.
template <size_t B>
HWY_INLINE void filter_row_panels_out(const RowResults& results, int32_t x0, double* block,
    const double* poles, int32_t pole_count, double gain, bool stream_lines)
{
    constexpr size_t G = kLanes / hn::MaxLanes(D());
    if (stream_lines) {
        filter_row_panels<B>(results, x0, block, poles, pole_count, gain, streamed_row_sink<B * G>(results.output, x0));
    } else {
        filter_row_panels<B>(results, x0, block, poles, pole_count, gain, stored_row_sink<B * G>(results.output, x0));
    }
}

// Filters the B panels of columns x0 .. x0 + B * kLanes - 1 of a
// column-major output. The held ones are copied out to `block` first, all
// of them before any coefficient is written over their values. Final
// samples wait in their panels (arriving from the last row down) until a
// tile of kLanes rows can go out by columns. The tiles begin at the rows
// where the columns cross a cache line (column_phase), so that whole tiles
// write whole lines.
template <size_t B>
HWY_INLINE void filter_column_panels(const RowResults& results, int32_t x0, double* block,
    int32_t column_phase, bool stream_columns, const double* poles, int32_t pole_count, double gain)
{
    const size_t panel_size = static_cast<size_t>(results.height) * kLanes;
    double* panels[B];
    for (size_t b = 0; b < B; ++b) {
        panels[b] = column_panel(results, x0 + static_cast<int32_t>(b) * kLanes, block + b * panel_size);
    }
    const image_view out = results.output;
    const int32_t height = results.height;
    const auto into = sink_into(panels);
    const auto sink = [&into, &panels, out, x0, height, column_phase, stream_columns](int32_t y, const hn::Vec<D>* c) {
        into(y, c);
        const bool tile_start = (y - column_phase) % kLanes == 0;
        if (tile_start || y == 0) {
            int32_t end = tile_start ? y + kLanes : column_phase;
            if (end > height) end = height;
            for (size_t b = 0; b < B; ++b) {
                store_panel_columns(panels[b], out, x0 + static_cast<int32_t>(b) * kLanes, y, end, stream_columns);
            }
        }
    };
    filter_lanes(panels, height, poles, pole_count, gain, samples_in_block, sink, nothing_ahead);
}

// Column pass into the output, panels in increasing x0: full panels are
// filtered as kLanes interleaved lines (several at a time in a
// row-contiguous or column-major output, see panels_at_once; held panels of
// outputs that are not row-contiguous first copied out to the block),
// the last partial one column by column. A panel is one sequential run of
// its rows, so the walk down kLanes columns reads memory in order whatever
// the image's row step.
HWY_INLINE void filter_columns(const RowResults& results, double* block,
    const double* poles, int32_t pole_count, double gain)
{
    const D d;
    constexpr size_t N = hn::MaxLanes(D());
    constexpr size_t G = kLanes / N;
    static_assert(G % 2 == 0, "the lanes fill whole vectors of floats");
    using V = hn::Vec<D>;
    const image_view out = results.output;
    const int32_t width = results.width;
    const int32_t height = results.height;
    // Row y of a panel is one run of kLanes output floats in a row-contiguous
    // output: whole cache lines when the rows are aligned for it, then
    // written by streaming stores (see kStreamBytes), which spare the reads
    // of lines that plain stores would make first.
    const bool stream_lines = results.stream && out.x_step == 1 && out.y_step % kCacheLineFloats == 0
        && reinterpret_cast<std::uintptr_t>(out.data) % (kCacheLineFloats * sizeof(float)) == 0;
    // In a column-major page whose columns are whole cache lines apart, the
    // first row of each column that starts a line; tiles of kLanes rows from
    // there are whole lines, streamed in a large result.
    int32_t column_phase = 0;
    bool stream_columns = false;
    if (out.y_step == 1 && out.x_step % kCacheLineFloats == 0) {
        const std::uintptr_t line_offset = reinterpret_cast<std::uintptr_t>(out.data) / sizeof(float) % kCacheLineFloats;
        column_phase = static_cast<int32_t>((kCacheLineFloats - line_offset) % kCacheLineFloats);
        stream_columns = results.stream;
    }
    int32_t x0 = 0;
    if (height >= 2) {
        while (width - x0 >= kLanes) {
            if (panels_grouped(out)) {
                const int32_t count = panels_at_once(results, x0);
                with_panel_count(count, [&](auto panels) {
                    constexpr size_t B = decltype(panels)::value;
                    if (out.x_step == 1) {
                        filter_row_panels_out<B>(results, x0, block, poles, pole_count, gain, stream_lines);
                    } else {
                        filter_column_panels<B>(results, x0, block, column_phase, stream_columns, poles, pole_count, gain);
                    }
                });
                x0 += count * kLanes;
                continue;
            }
            double* const panel = column_panel(results, x0, block);
            const auto sink = [d, out, x0](int32_t y, const V* c) {
                HWY_ALIGN double lanes[kLanes];
                for (size_t g = 0; g < G; ++g) hn::Store(c[g], d, lanes + g * N);
                for (int32_t l = 0; l < kLanes; ++l) out.at(x0 + l, y) = static_cast<float>(lanes[l]);
            };
            filter_lanes(panel, height, poles, pole_count, gain, samples_in_block, sink);
            x0 += kLanes;
        }
    }
    for (int32_t x = x0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            block[y] = row_result(results, x, y);
        }
        prefilter_line(block, height, poles, pole_count);
        for (int32_t y = 0; y < height; ++y) {
            out.at(x, y) = static_cast<float>(block[y]);
        }
    }
}

// The work buffers are scratch arrays (common/scratch_array.h): aligned to a
// cache line, so that every group of kLanes samples (and every panel, which
// starts at a multiple of kLanes) is aligned for the widest vector, and the
// panels, as large as half the image and fresh on every call, in huge pages
// where the system gives them.
void PrefilterImage(const_image_view input, image_view output, const double* poles, int32_t pole_count)
{
    const double gain = line_gain(poles, pole_count);
    const int32_t width = input.width;
    const int32_t height = input.height;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // The panels of the row pass result not held in the output, and the
    // block: one group of interleaved rows, one held panel copied out, or
    // one leftover line; for a column-major input also the staging buffer
    // of a stripe of rows (kStripeRows floats per column). All are fully
    // written before they are read, so they are left uninitialised rather
    // than cleared first. With about half of the row pass doubles held, the
    // panels take about 4 bytes per pixel: with the float output, 8 in all,
    // plus the block's few lines; 12 for an output without distinct pixels.
    // Row-contiguous outputs give up to kCacheLineFloats - 1 pixels of each row to
    // the alignment of the held values (see held_shift).
    const bool stream = w * h * sizeof(double) > kStreamBytes;
    int32_t shift_room = 0;
    if (output.x_step == 1 && stream) {
        shift_room = height == 1 || output.y_step % kCacheLineFloats == 0 ? held_shift(output, stream, 0)
            : kCacheLineFloats - 1;
    }
    const int32_t held = pixels_distinct(output) && width > shift_room
        ? (width - shift_room) / 2 / kLanes * kLanes : 0;
    size_t block_size = w > h ? w : h;
    if (width >= 2 && height >= kLanes) {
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
    const RowResults results{output, held, panels.get(), width, height, stream};
    filter_rows(input, results, block.get(), stage.get(), poles, pole_count, gain);
    // The streamed stores are complete before the column pass reads.
    hwy::FlushStream();
    filter_columns(results, block.get(), poles, pole_count, gain);
    // And the streamed coefficients before anyone reads them.
    hwy::FlushStream();
}

#endif  // HWY_TARGET == HWY_SCALAR

int64_t DispatchedTarget()
{
    return HWY_TARGET;
}

}  // namespace HWY_NAMESPACE
}  // namespace warp_prefilter
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace warp_prefilter {
HWY_EXPORT(PrefilterImage);
HWY_EXPORT(DispatchedTarget);
}  // namespace warp_prefilter

// The dispatch names the per-target functions unqualified, as from inside
// their namespace: with a single target built (as for one CPU alone) it is
// a plain call into that target's namespace, which a qualified name would
// break.
using namespace warp_prefilter;

void prefilter_image_lanes(const_image_view input, image_view output,
    const double* poles, int32_t pole_count)
{
    HWY_DYNAMIC_DISPATCH(PrefilterImage)(input, output, poles, pole_count);
}

int64_t prefilter_lanes_dispatched_target()
{
    return HWY_DYNAMIC_DISPATCH(DispatchedTarget)();
}
#endif  // HWY_ONCE
