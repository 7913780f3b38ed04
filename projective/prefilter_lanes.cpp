#include "common/exact_arithmetic.h"
#include "projective/prefilter_lanes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <emmintrin.h>

#include "projective/finvspline.h"



namespace {

#define LANES_INLINE inline __attribute__((always_inline))

// A native vector of doubles: two under SSE2, four under AVX2. One sample of
// kLanes lines is held in kLanes / width of them, and arithmetic on them is
// element by element, so each lane sees the operations of prefilter_line in
// the same order.
typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));

// prefilter_line on kLanes interleaved lines of n >= 2 samples: sample i of
// lane l is block[i * kLanes + l]. source(i, row) writes the unscaled sample i
// of every lane into row (the block's own), and the gain is applied as it
// arrives. sink(i, c) receives the final sample i as vectors c[0 .. G - 1];
// the last pole no longer stores it.
template <typename V, typename Source, typename Sink>
LANES_INLINE void filter_lanes(double* block, int32_t n, const double* poles, int32_t pole_count,
    double gain, const Source& source, const Sink& sink)
{
    constexpr int G = kLanes * sizeof(double) / sizeof(V);
    // Sample i of all lanes as G vectors; the block is aligned for them.
    const auto at = [block](int32_t i) {
        return reinterpret_cast<V*>(block + static_cast<std::ptrdiff_t>(i) * kLanes);
    };
    for (int32_t k = 0; k < pole_count; ++k) {
        const double z = poles[k];
        const bool first_pole = k == 0;
        const bool last_pole = k == pole_count - 1;

        // Start value (causal_init): the sum needs c[n - 1] first, so the
        // gain reaches the two ends before the inner samples.
        const double p = std::pow(z, static_cast<double>(n - 1));
        const double r = 1.0 / z;
        double u = p * p * r;
        double v = z;
        if (first_pole) {
            for (int32_t i : {n - 1, 0}) {
                V* c = at(i);
                source(i, reinterpret_cast<double*>(c));
                for (int g = 0; g < G; ++g) c[g] = c[g] * gain;
            }
        }
        V s[G];
        for (int g = 0; g < G; ++g) s[g] = p * at(n - 1)[g] + at(0)[g];
        for (int32_t i = 1; i <= n - 2; ++i) {
            V* c = at(i);
            if (first_pole) {
                source(i, reinterpret_cast<double*>(c));
                for (int g = 0; g < G; ++g) c[g] = c[g] * gain;
            }
            const double weight = u + v;
            for (int g = 0; g < G; ++g) s[g] = s[g] + weight * c[g];
            u = u * r;
            v = v * z;
        }

        // Causal recursion, carried in registers.
        const double denominator = 1.0 - v * v;
        V c[G];
        for (int g = 0; g < G; ++g) {
            c[g] = s[g] / denominator;
            at(0)[g] = c[g];
        }
        for (int32_t i = 1; i < n; ++i) {
            V* row = at(i);
            for (int g = 0; g < G; ++g) {
                c[g] = c[g] * z + row[g];
                row[g] = c[g];
            }
        }

        // Anti-causal start and recursion.
        const double end_factor = z / (z * z - 1.0);
        for (int g = 0; g < G; ++g) c[g] = end_factor * (z * at(n - 2)[g] + c[g]);
        for (int32_t i = n - 1;; --i) {
            if (last_pole) {
                sink(i, c);
            } else {
                for (int g = 0; g < G; ++g) at(i)[g] = c[g];
            }
            if (i == 0) {
                break;
            }
            const V* row = at(i - 1);
            for (int g = 0; g < G; ++g) c[g] = (c[g] - row[g]) * z;
        }
    }
}

typedef float FloatPair __attribute__((vector_size(8)));

// Where the row pass result R(x, y), a double, waits for the column pass.
//
// Columns x < held (a multiple of kLanes, at most width / 2) wait in the
// output itself: R(x, y) fills the two output pixels (2x, y) and (2x + 1, y),
// its first four bytes in the first. With rows contiguous (x_step 1) output
// row y reads, h = held:
//
//   pixel  0    1    2    3        2h-2 2h-1  2h   ...   width-1
//        [ R(0, y) ][ R(1, y) ] ... [ R(h-1, y) ][ not used by the row pass ]
//
// In a column-major page (y_step 1) the two pixels lie in neighbouring
// columns: column 2x holds the first halves of R(x, 0 .. height - 1) and
// column 2x + 1 the second halves, each a run of height floats.
//
// The column pass visits panels in increasing x0 and copies a held panel out
// before filtering it; the floats it then writes for columns x0 .. x0 +
// kLanes - 1 cover R of columns x0 / 2 .. x0 / 2 + kLanes / 2 - 1, which
// belong to this panel (x0 = 0) or to earlier ones. So only the other columns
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
};

LANES_INLINE double* panel_at(const RowResults& r, int32_t x, int32_t y)
{
    const int32_t x0 = x - x % kLanes;
    const int32_t pw = r.width - x0 < kLanes ? r.width - x0 : kLanes;
    return r.panels + (static_cast<size_t>(x0 - r.held) * static_cast<size_t>(r.height)
        + static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x - x0));
}

LANES_INLINE void put_row_result(const RowResults& r, int32_t x, int32_t y, double value)
{
    if (x < r.held) {
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        std::memcpy(&r.output.at(2 * x, y), bytes, sizeof(float));
        std::memcpy(&r.output.at(2 * x + 1, y), bytes + sizeof(float), sizeof(float));
    } else {
        *panel_at(r, x, y) = value;
    }
}

LANES_INLINE double row_result(const RowResults& r, int32_t x, int32_t y)
{
    double value;
    if (x < r.held) {
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &r.output.at(2 * x, y), sizeof(float));
        std::memcpy(bytes + sizeof(float), &r.output.at(2 * x + 1, y), sizeof(float));
        std::memcpy(&value, bytes, sizeof value);
    } else {
        value = *panel_at(r, x, y);
    }
    return value;
}

std::size_t magnitude(std::ptrdiff_t step)
{
    return step < 0 ? 0 - static_cast<std::size_t>(step) : static_cast<std::size_t>(step);
}

// Whether no two pixels of the view share memory: one step must clear the
// whole extent of the other (|outer| >= extent * |inner|, inner at least 1).
bool pixels_distinct(const_image_view v)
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

bool aligned_16(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

// Two rows a, b of two samples become two columns of two: the 2 x 2 step of
// the transposes between rows and interleaved lines.
LANES_INLINE void transpose_pairs(Pair& a, Pair& b)
{
    const Pair first = {a[0], b[0]};
    b = Pair{a[1], b[1]};
    a = first;
}

// ---- Row pass input: kLanes lines along x into the block, sample x of
// lane l at block[x * kLanes + l]. Each reader walks its layout's runs.

// Rows contiguous (x_step 1): the kLanes rows are read side by side, each a
// sequential run, and turned into interleaved samples two by two.
LANES_INLINE void load_rows(const float* rows, std::ptrdiff_t row_step, int32_t width, double* block)
{
    int32_t x = 0;
    for (; width - x >= 2; x += 2) {
        double* to = block + static_cast<size_t>(x) * kLanes;
        for (int32_t l = 0; l < kLanes; l += 2) {
            FloatPair fa, fb;
            std::memcpy(&fa, rows + l * row_step + x, sizeof fa);
            std::memcpy(&fb, rows + (l + 1) * row_step + x, sizeof fb);
            Pair a = __builtin_convertvector(fa, Pair);
            Pair b = __builtin_convertvector(fb, Pair);
            transpose_pairs(a, b);
            std::memcpy(to + l, &a, sizeof a);
            std::memcpy(to + kLanes + l, &b, sizeof b);
        }
    }
    for (; x < width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            block[static_cast<size_t>(x) * kLanes + l] = static_cast<double>(rows[l * row_step + x]);
        }
    }
}

// Column-major page (y_step 1): sample x of the kLanes lines is one run of
// kLanes floats, already interleaved, so it is only widened.
//
// Those runs lie a column apart, each in a cache line and page of its own,
// where no hardware prefetcher follows. So the row pass takes two groups
// (32 lines, two neighbouring cache lines per column) in one walk along x,
// fetches a few columns ahead, and reads the samples as the first pole's
// start sum needs them, so that the loads overlap its arithmetic. A few
// columns ahead only: with a power-of-two column step all those lines share
// a handful of cache sets, and lines fetched further ahead would be evicted
// before they are used.
constexpr int32_t kPrefetchAhead = 12;
LANES_INLINE void widen_lanes(const float* from, double* to)
{
    for (int32_t l = 0; l < kLanes; l += 2) {
        FloatPair f;
        std::memcpy(&f, from + l, sizeof f);
        const Pair d = __builtin_convertvector(f, Pair);
        std::memcpy(to + l, &d, sizeof d);
    }
}

LANES_INLINE void load_any_lines(const_image_view input, int32_t y0, double* block)
{
    for (int32_t x = 0; x < input.width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            block[static_cast<size_t>(x) * kLanes + l] = static_cast<double>(input.at(x, y0 + l));
        }
    }
}

// ---- Row pass output: the filtered block of rows y0 .. y0 + kLanes - 1 to
// where the column pass expects it. Tiles that become long runs (panels, and
// held rows of a row-contiguous output) are written by streaming stores where
// they are aligned for them: nothing reads this result before all of it is
// written, so fetching its lines into the cache first would only double the
// memory traffic.

// A tile transposed into rows: row y0 + l of columns x0 .. x0 + kLanes - 1,
// kLanes doubles, to row_at(l).
template <typename RowAt>
LANES_INLINE void store_tile_rows(const double* block, int32_t x0, const RowAt& row_at, bool stream)
{
    for (int32_t l = 0; l < kLanes; l += 2) {
        unsigned char* row_a = row_at(l);
        unsigned char* row_b = row_at(l + 1);
        for (int32_t i = 0; i < kLanes; i += 2) {
            const double* from = block + static_cast<size_t>(x0 + i) * kLanes + l;
            Pair a, b;
            std::memcpy(&a, from, sizeof a);
            std::memcpy(&b, from + kLanes, sizeof b);
            transpose_pairs(a, b);
            const size_t offset = static_cast<size_t>(i) * sizeof(double);
            if (stream) {
                _mm_stream_pd(reinterpret_cast<double*>(row_a + offset), a);
                _mm_stream_pd(reinterpret_cast<double*>(row_b + offset), b);
            } else {
                std::memcpy(row_a + offset, &a, sizeof a);
                std::memcpy(row_b + offset, &b, sizeof b);
            }
        }
    }
}

// A held tile of a column-major page: block row x is R(x, y0 .. y0 + 15)
// already, so no transpose is needed; its first halves go to the run of
// floats from pixel (2x, y0), its second halves to that from (2x + 1, y0).
// With a second block (rows y0 + 16 .. y0 + 31) each run is 32 floats.
// Plain stores: the runs are short and seldom whole cache lines, which
// streaming stores would write in pieces.
LANES_INLINE void store_tile_split(const double* block, const double* second, int32_t x0,
    image_view out, int32_t y0)
{
    const int32_t blocks = second != nullptr ? 2 : 1;
    for (int32_t x = x0; x < x0 + kLanes; ++x) {
        float* firsts = &out.at(2 * x, y0);
        float* seconds = &out.at(2 * x + 1, y0);
        for (int32_t b = 0; b < blocks; ++b) {
            const double* from = (b == 0 ? block : second) + static_cast<size_t>(x) * kLanes;
            for (int32_t l = 0; l < kLanes; l += 4) {
                const __m128 p = _mm_castpd_ps(_mm_load_pd(from + l));
                const __m128 q = _mm_castpd_ps(_mm_load_pd(from + l + 2));
                _mm_storeu_ps(firsts + b * kLanes + l, _mm_shuffle_ps(p, q, _MM_SHUFFLE(2, 0, 2, 0)));
                _mm_storeu_ps(seconds + b * kLanes + l, _mm_shuffle_ps(p, q, _MM_SHUFFLE(3, 1, 3, 1)));
            }
        }
    }
}

// The filtered block of rows y0 .. y0 + 15, and optionally a second one of
// rows y0 + 16 .. y0 + 31, to where the column pass expects them.
LANES_INLINE void store_rows(const double* block, const double* second, const RowResults& results,
    int32_t y0)
{
    const image_view out = results.output;
    const int32_t width = results.width;
    const bool held_rows_aligned = out.x_step == 1 && out.y_step % 4 == 0 && aligned_16(out.data);
    const int32_t blocks = second != nullptr ? 2 : 1;
    int32_t x0 = 0;
    for (; width - x0 >= kLanes; x0 += kLanes) {
        if (out.y_step == 1 && out.x_step != 1 && x0 < results.held) {
            store_tile_split(block, second, x0, out, y0);
            continue;
        }
        for (int32_t b = 0; b < blocks; ++b) {
            const double* from = b == 0 ? block : second;
            const int32_t y = y0 + b * kLanes;
            if (x0 >= results.held) {
                unsigned char* panel = reinterpret_cast<unsigned char*>(panel_at(results, x0, y));
                store_tile_rows(from, x0, [panel](int32_t l) __attribute__((always_inline)) {
                    return panel + static_cast<size_t>(l) * kLanes * sizeof(double);
                }, true);
            } else if (out.x_step == 1) {
                store_tile_rows(from, x0, [out, x0, y](int32_t l) __attribute__((always_inline)) {
                    return reinterpret_cast<unsigned char*>(&out.at(2 * x0, y + l));
                }, held_rows_aligned);
            } else {
                for (int32_t x = x0; x < x0 + kLanes; ++x) {
                    for (int32_t l = 0; l < kLanes; ++l) {
                        put_row_result(results, x, y + l, from[static_cast<size_t>(x) * kLanes + l]);
                    }
                }
            }
        }
    }
    for (int32_t b = 0; b < blocks; ++b) {
        const double* from = b == 0 ? block : second;
        for (int32_t x = x0; x < width; ++x) {
            for (int32_t l = 0; l < kLanes; ++l) {
                put_row_result(results, x, y0 + b * kLanes + l, from[static_cast<size_t>(x) * kLanes + l]);
            }
        }
    }
}

// Row pass. Groups of kLanes rows are filtered together as interleaved lines;
// leftover rows go through prefilter_line one by one. Contiguous rows are
// read as 16 sequential streams; a column-major page two groups at a time as
// its column runs lie (see widen_lanes); any other view element by element.
template <typename V>
LANES_INLINE void filter_rows(const_image_view input, const RowResults& results, double* block,
    const double* poles, int32_t pole_count, double gain)
{
    const int32_t width = input.width;
    const int32_t height = input.height;
    int32_t y = 0;
    if (width >= 2) {
        const auto sink_into = [](double* lanes) {
            return [lanes](int32_t x, const V* c) __attribute__((always_inline)) {
                constexpr int G = kLanes * sizeof(double) / sizeof(V);
                V* to = reinterpret_cast<V*>(lanes + static_cast<size_t>(x) * kLanes);
                for (int g = 0; g < G; ++g) to[g] = c[g];
            };
        };
        const auto no_source = [](int32_t, double*) __attribute__((always_inline)) {};
        while (height - y >= kLanes) {
            if (input.x_step != 1 && input.y_step == 1) {
                const bool pair = height - y >= 2 * kLanes;
                double* second = block + static_cast<size_t>(width) * kLanes;
                const float* lines = &input.at(0, y);
                const std::ptrdiff_t x_step = input.x_step;
                const auto source = [lines, x_step, width, pair, second](int32_t x, double* to) __attribute__((always_inline)) {
                    const float* from = lines + x * x_step;
                    if (width - x > kPrefetchAhead) __builtin_prefetch(from + kPrefetchAhead * x_step);
                    widen_lanes(from, to);
                    if (pair) widen_lanes(from + kLanes, second + static_cast<size_t>(x) * kLanes);
                };
                filter_lanes<V>(block, width, poles, pole_count, gain, source, sink_into(block));
                if (pair) {
                    filter_lanes<V>(second, width, poles, pole_count, gain, no_source, sink_into(second));
                }
                store_rows(block, pair ? second : nullptr, results, y);
                y += pair ? 2 * kLanes : kLanes;
            } else {
                if (input.x_step == 1) {
                    load_rows(&input.at(0, y), input.y_step, width, block);
                } else {
                    load_any_lines(input, y, block);
                }
                filter_lanes<V>(block, width, poles, pole_count, gain, no_source, sink_into(block));
                store_rows(block, nullptr, results, y);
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

// Rows contiguous: row y's kLanes doubles are one run.
LANES_INLINE void load_held_rows(const RowResults& r, int32_t x0, double* block)
{
    for (int32_t y = 0; y < r.height; ++y) {
        std::memcpy(block + static_cast<size_t>(y) * kLanes, &r.output.at(2 * x0, y),
            kLanes * sizeof(double));
    }
}

// Column-major page: the halves of R(x, y) come from columns 2x and 2x + 1,
// four rows at a time, joined and transposed two columns by two. Sixteen
// rows are taken per column pair so that each column run read is a whole
// cache line, used up before the next 16 columns are touched.
LANES_INLINE void join_split_4(image_view out, int32_t x, int32_t y, double* to)
{
    const __m128 f0 = _mm_loadu_ps(&out.at(2 * x, y));
    const __m128 s0 = _mm_loadu_ps(&out.at(2 * x + 1, y));
    const __m128 f1 = _mm_loadu_ps(&out.at(2 * x + 2, y));
    const __m128 s1 = _mm_loadu_ps(&out.at(2 * x + 3, y));
    // R(x, y), R(x, y + 1) | R(x, y + 2), R(x, y + 3), and the same for x + 1.
    const __m128d a_low = _mm_castps_pd(_mm_unpacklo_ps(f0, s0));
    const __m128d a_high = _mm_castps_pd(_mm_unpackhi_ps(f0, s0));
    const __m128d b_low = _mm_castps_pd(_mm_unpacklo_ps(f1, s1));
    const __m128d b_high = _mm_castps_pd(_mm_unpackhi_ps(f1, s1));
    _mm_store_pd(to, _mm_unpacklo_pd(a_low, b_low));
    _mm_store_pd(to + kLanes, _mm_unpackhi_pd(a_low, b_low));
    _mm_store_pd(to + 2 * kLanes, _mm_unpacklo_pd(a_high, b_high));
    _mm_store_pd(to + 3 * kLanes, _mm_unpackhi_pd(a_high, b_high));
}

LANES_INLINE void load_held_split(const RowResults& r, int32_t x0, double* block)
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
// filtered panel go to columns x0 .. x0 + kLanes - 1 by 4 x 4 transposes of
// floats, so each column receives runs of consecutive rows rather than one
// float per row and column. The conversion is the one static_cast<float>
// makes (round to nearest).
LANES_INLINE void store_panel_columns(const double* panel, image_view out, int32_t x0, int32_t y,
    int32_t end)
{
    for (int32_t l = 0; l < kLanes; l += 4) {
        int32_t row = y;
        for (; end - row >= 4; row += 4) {
            const double* from = panel + static_cast<size_t>(row) * kLanes + l;
            __m128 r0 = _mm_movelh_ps(_mm_cvtpd_ps(_mm_load_pd(from)), _mm_cvtpd_ps(_mm_load_pd(from + 2)));
            from += kLanes;
            __m128 r1 = _mm_movelh_ps(_mm_cvtpd_ps(_mm_load_pd(from)), _mm_cvtpd_ps(_mm_load_pd(from + 2)));
            from += kLanes;
            __m128 r2 = _mm_movelh_ps(_mm_cvtpd_ps(_mm_load_pd(from)), _mm_cvtpd_ps(_mm_load_pd(from + 2)));
            from += kLanes;
            __m128 r3 = _mm_movelh_ps(_mm_cvtpd_ps(_mm_load_pd(from)), _mm_cvtpd_ps(_mm_load_pd(from + 2)));
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(&out.at(x0 + l, row), r0);
            _mm_storeu_ps(&out.at(x0 + l + 1, row), r1);
            _mm_storeu_ps(&out.at(x0 + l + 2, row), r2);
            _mm_storeu_ps(&out.at(x0 + l + 3, row), r3);
        }
        for (; row < end; ++row) {
            for (int32_t k = 0; k < 4; ++k) {
                out.at(x0 + l + k, row) = static_cast<float>(panel[static_cast<size_t>(row) * kLanes + l + k]);
            }
        }
    }
}

// Column pass into the output, panels in increasing x0: full panels are
// filtered as kLanes interleaved lines (those held in the output are first
// copied out to the block), the last partial one column by column.
template <typename V>
LANES_INLINE void filter_columns(const RowResults& results, double* block,
    const double* poles, int32_t pole_count, double gain)
{
    constexpr int W = sizeof(V) / sizeof(double);
    const image_view out = results.output;
    const int32_t width = results.width;
    const int32_t height = results.height;
    // The samples are already in place.
    const auto source = [](int32_t, double*) __attribute__((always_inline)) {};
    int32_t x0 = 0;
    if (height >= 2) {
        for (; width - x0 >= kLanes; x0 += kLanes) {
            double* panel = block;
            if (x0 >= results.held) {
                panel = panel_at(results, x0, 0);
            } else if (out.x_step == 1) {
                load_held_rows(results, x0, block);
            } else if (out.y_step == 1) {
                load_held_split(results, x0, block);
            } else {
                for (int32_t y = 0; y < height; ++y) {
                    for (int32_t l = 0; l < kLanes; ++l) {
                        block[static_cast<size_t>(y) * kLanes + l] = row_result(results, x0 + l, y);
                    }
                }
            }
            if (out.x_step == 1) {
                // Row y of the panel is one run of kLanes output floats.
                const auto sink = [out, x0](int32_t y, const V* c) __attribute__((always_inline)) {
                    float* row = &out.at(x0, y);
                    for (int32_t l = 0; l < kLanes; ++l) {
                        row[l] = static_cast<float>(c[l / W][l % W]);
                    }
                };
                filter_lanes<V>(panel, height, poles, pole_count, gain, source, sink);
            } else if (out.y_step == 1) {
                // Final samples wait in the panel (arriving from the last row
                // down) until a tile of kLanes rows can go out by columns.
                const auto sink = [panel, out, x0, height](int32_t y, const V* c) __attribute__((always_inline)) {
                    constexpr int G = kLanes / W;
                    V* to = reinterpret_cast<V*>(panel + static_cast<size_t>(y) * kLanes);
                    for (int g = 0; g < G; ++g) to[g] = c[g];
                    if (y % kLanes == 0) {
                        const int32_t end = height - y > kLanes ? y + kLanes : height;
                        store_panel_columns(panel, out, x0, y, end);
                    }
                };
                filter_lanes<V>(panel, height, poles, pole_count, gain, source, sink);
            } else {
                const auto sink = [out, x0](int32_t y, const V* c) __attribute__((always_inline)) {
                    for (int32_t l = 0; l < kLanes; ++l) {
                        out.at(x0 + l, y) = static_cast<float>(c[l / W][l % W]);
                    }
                };
                filter_lanes<V>(panel, height, poles, pole_count, gain, source, sink);
            }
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

// Work buffers aligned for the widest vector, so that every group of kLanes
// samples (and every panel, which starts at a multiple of kLanes) is too.
constexpr std::align_val_t kVectorAlignment{64};

double* aligned_doubles(size_t count)
{
    return static_cast<double*>(::operator new[](count * sizeof(double), kVectorAlignment));
}

struct AlignedDelete {
    void operator()(double* p) const { ::operator delete[](p, kVectorAlignment); }
};

template <typename V>
LANES_INLINE void prefilter_image(const_image_view input, image_view output,
    const double* poles, int32_t pole_count, double gain)
{
    const int32_t width = input.width;
    const int32_t height = input.height;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // The panels of the row pass result not held in the output, and the
    // block: one group (two for a column-major input) of interleaved rows,
    // one held panel copied out, or one leftover line. Both are fully
    // written before they are read, so they are left uninitialised rather
    // than cleared first. With about half of the row pass doubles held, the
    // panels take about 4 bytes per pixel: with the float output, 8 in all,
    // plus the block's few lines; 12 for an output without distinct pixels.
    const int32_t held = pixels_distinct(output) ? width / 2 / kLanes * kLanes : 0;
    size_t block_size = w > h ? w : h;
    if (width >= 2 && height >= kLanes && block_size < w * kLanes) {
        block_size = w * kLanes;
    }
    if (width >= 2 && height >= 2 * kLanes && input.x_step != 1 && input.y_step == 1
        && block_size < 2 * w * kLanes) {
        block_size = 2 * w * kLanes;
    }
    if (held > 0 && height >= 2 && block_size < h * kLanes) {
        block_size = h * kLanes;
    }
    const std::unique_ptr<double[], AlignedDelete> panels(
        aligned_doubles(static_cast<size_t>(width - held) * h));
    const std::unique_ptr<double[], AlignedDelete> block(aligned_doubles(block_size));
    const RowResults results{output, held, panels.get(), width, height};
    filter_rows<V>(input, results, block.get(), poles, pole_count, gain);
    // The streamed stores are complete before the column pass reads.
    _mm_sfence();
    filter_columns<V>(results, block.get(), poles, pole_count, gain);
}

}  // namespace

void prefilter_image_sse2(const_image_view input, image_view output,
    const double* poles, int32_t pole_count)
{
    prefilter_image<Pair>(input, output, poles, pole_count, line_gain(poles, pole_count));
}

__attribute__((target("avx2")))
void prefilter_image_avx2(const_image_view input, image_view output,
    const double* poles, int32_t pole_count)
{
    prefilter_image<Quad>(input, output, poles, pole_count, line_gain(poles, pole_count));
}
