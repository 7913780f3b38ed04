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

// Where the row pass result waits for the column pass. Columns x < held (a
// multiple of kLanes, at most width / 2) wait in the output itself: the
// 4 * width bytes of output row y hold their doubles in column order. The
// column pass visits panels in increasing x0 and copies a held panel out
// before filtering it; the floats it then writes for columns
// x0 .. x0 + kLanes - 1 cover the doubles of columns x0 / 2 .. x0 / 2 +
// kLanes / 2 - 1, which belong to this panel (x0 = 0) or to earlier ones. So
// only the other columns need fresh memory, which halves the pages touched
// for the first time. Row y's doubles stay within row y, written after the
// row is read, so the output may still be the input itself. They are kept in panels of kLanes columns: the panel of columns
// x0 .. x0 + pw - 1 (pw = kLanes except for the last one) starts at
// (x0 - held) * height and holds pw values per row, a ready group of
// interleaved columns read as one sequential run.
struct RowResults {
    unsigned char* output_bytes;
    int32_t held;
    double* panels;
    int32_t width;
    int32_t height;
};

LANES_INLINE unsigned char* held_at(const RowResults& r, int32_t x, int32_t y)
{
    return r.output_bytes + (static_cast<size_t>(y) * r.width * sizeof(float) + static_cast<size_t>(x) * sizeof(double));
}

LANES_INLINE double* panel_at(const RowResults& r, int32_t x, int32_t y)
{
    const int32_t x0 = x - x % kLanes;
    const int32_t pw = r.width - x0 < kLanes ? r.width - x0 : kLanes;
    return r.panels + (static_cast<size_t>(x0 - r.held) * r.height + static_cast<size_t>(y) * pw + (x - x0));
}

LANES_INLINE void put_row_result(const RowResults& r, int32_t x, int32_t y, double value)
{
    if (x < r.held) {
        std::memcpy(held_at(r, x, y), &value, sizeof value);
    } else {
        *panel_at(r, x, y) = value;
    }
}

LANES_INLINE double row_result(const RowResults& r, int32_t x, int32_t y)
{
    double value;
    if (x < r.held) {
        std::memcpy(&value, held_at(r, x, y), sizeof value);
    } else {
        value = *panel_at(r, x, y);
    }
    return value;
}

typedef float FloatPair __attribute__((vector_size(8)));

// Two rows a, b of two samples become two columns of two: the 2 x 2 step of
// the transposes between rows and interleaved lines.
LANES_INLINE void transpose_pairs(Pair& a, Pair& b)
{
    const Pair first = {a[0], b[0]};
    b = Pair{a[1], b[1]};
    a = first;
}

// kLanes input rows, widened, into the block as interleaved lines.
LANES_INLINE void load_rows(const float* rows, size_t w, int32_t width, double* block)
{
    int32_t x = 0;
    for (; x + 2 <= width; x += 2) {
        double* to = block + static_cast<size_t>(x) * kLanes;
        for (int32_t l = 0; l < kLanes; l += 2) {
            FloatPair fa, fb;
            std::memcpy(&fa, rows + l * w + x, sizeof fa);
            std::memcpy(&fb, rows + (l + 1) * w + x, sizeof fb);
            Pair a = __builtin_convertvector(fa, Pair);
            Pair b = __builtin_convertvector(fb, Pair);
            transpose_pairs(a, b);
            std::memcpy(to + l, &a, sizeof a);
            std::memcpy(to + kLanes + l, &b, sizeof b);
        }
    }
    for (; x < width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            block[static_cast<size_t>(x) * kLanes + l] = static_cast<double>(rows[l * w + x]);
        }
    }
}

// The filtered interleaved lines of rows y .. y + kLanes - 1 back into rows,
// where the column pass expects them: held in the output or in the panels.
// Each row of a kLanes-column tile is written whole, by streaming stores
// where it is aligned for them: nothing reads this result before all of it
// is written, so fetching its lines into the cache first would only double
// the memory traffic.
LANES_INLINE void store_rows(const double* block, const RowResults& results, int32_t y)
{
    const int32_t width = results.width;
    const bool held_rows_aligned = width % 4 == 0
        && reinterpret_cast<std::uintptr_t>(results.output_bytes) % sizeof(Pair) == 0;
    int32_t x0 = 0;
    for (; x0 + kLanes <= width; x0 += kLanes) {
        const bool held = x0 < results.held;
        const bool stream = !held || held_rows_aligned;
        for (int32_t l = 0; l < kLanes; l += 2) {
            // Rows y + l and y + l + 1 of columns x0 .. x0 + kLanes - 1.
            unsigned char* row_a;
            unsigned char* row_b;
            if (held) {
                row_a = held_at(results, x0, y + l);
                row_b = held_at(results, x0, y + l + 1);
            } else {
                row_a = reinterpret_cast<unsigned char*>(panel_at(results, x0, y + l));
                row_b = row_a + kLanes * sizeof(double);
            }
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
    for (int32_t x = x0; x < width; ++x) {
        for (int32_t l = 0; l < kLanes; ++l) {
            put_row_result(results, x, y + l, block[static_cast<size_t>(x) * kLanes + l]);
        }
    }
}

// Row pass. Groups of kLanes rows are filtered together as interleaved lines;
// leftover rows go through prefilter_line one by one.
template <typename V>
LANES_INLINE void filter_rows(const float* input, const RowResults& results, double* block,
    int32_t width, int32_t height, const double* poles, int32_t pole_count, double gain)
{
    const size_t w = static_cast<size_t>(width);
    int32_t y = 0;
    if (width >= 2) {
        for (; y + kLanes <= height; y += kLanes) {
            load_rows(input + static_cast<size_t>(y) * w, w, width, block);
            const auto source = [](int32_t, double*) __attribute__((always_inline)) {};
            const auto sink = [block](int32_t x, const V* c) __attribute__((always_inline)) {
                constexpr int G = kLanes * sizeof(double) / sizeof(V);
                V* to = reinterpret_cast<V*>(block + static_cast<size_t>(x) * kLanes);
                for (int g = 0; g < G; ++g) to[g] = c[g];
            };
            filter_lanes<V>(block, width, poles, pole_count, gain, source, sink);
            store_rows(block, results, y);
        }
    }
    for (; y < height; ++y) {
        const float* in = input + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) {
            block[x] = static_cast<double>(in[x]);
        }
        prefilter_line(block, width, poles, pole_count);
        for (int32_t x = 0; x < width; ++x) {
            put_row_result(results, x, y, block[x]);
        }
    }
}

// Column pass into the output, panels in increasing x0: full panels are
// filtered as kLanes interleaved lines (those held in the output are first
// copied out to the block), the last partial one column by column.
template <typename V>
LANES_INLINE void filter_columns(const RowResults& results, float* output, double* block,
    int32_t width, int32_t height, const double* poles, int32_t pole_count, double gain)
{
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    int32_t x0 = 0;
    if (height >= 2) {
        for (; x0 + kLanes <= width; x0 += kLanes) {
            double* panel = block;
            if (x0 < results.held) {
                for (int32_t y = 0; y < height; ++y) {
                    std::memcpy(block + static_cast<size_t>(y) * kLanes, held_at(results, x0, y),
                        kLanes * sizeof(double));
                }
            } else {
                panel = panel_at(results, x0, 0);
            }
            // The samples are already in place.
            const auto source = [](int32_t, double*) __attribute__((always_inline)) {};
            float* out = output + x0;
            const auto sink = [out, w](int32_t y, const V* c) __attribute__((always_inline)) {
                constexpr int W = sizeof(V) / sizeof(double);
                float* row = out + static_cast<size_t>(y) * w;
                for (int32_t l = 0; l < kLanes; ++l) {
                    row[l] = static_cast<float>(c[l / W][l % W]);
                }
            };
            filter_lanes<V>(panel, height, poles, pole_count, gain, source, sink);
        }
    }
    for (int32_t x = x0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            block[y] = row_result(results, x, y);
        }
        prefilter_line(block, height, poles, pole_count);
        for (size_t y = 0; y < h; ++y) {
            output[y * w + x] = static_cast<float>(block[y]);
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
LANES_INLINE void prefilter_image(const float* input, float* output, int32_t width, int32_t height,
    const double* poles, int32_t pole_count, double gain)
{
    // The panels of the row pass result not held in the output, and one group
    // of interleaved lines. Both are fully written before they are read, so
    // they are left uninitialised rather than cleared first.
    const int32_t held = width / 2 / kLanes * kLanes;
    const std::unique_ptr<double[], AlignedDelete> panels(
        aligned_doubles(static_cast<size_t>(width - held) * static_cast<size_t>(height)));
    const std::unique_ptr<double[], AlignedDelete> block(
        aligned_doubles(static_cast<size_t>(width > height ? width : height) * kLanes));
    const RowResults results{reinterpret_cast<unsigned char*>(output), held, panels.get(), width, height};
    filter_rows<V>(input, results, block.get(), width, height, poles, pole_count, gain);
    // The streamed stores are complete before the column pass reads.
    _mm_sfence();
    filter_columns<V>(results, output, block.get(), width, height, poles, pole_count, gain);
}

}  // namespace

void prefilter_image_sse2(const float* input, float* output, int32_t width, int32_t height,
    const double* poles, int32_t pole_count)
{
    prefilter_image<Pair>(input, output, width, height, poles, pole_count, line_gain(poles, pole_count));
}

__attribute__((target("avx2")))
void prefilter_image_avx2(const float* input, float* output, int32_t width, int32_t height,
    const double* poles, int32_t pole_count)
{
    prefilter_image<Quad>(input, output, width, height, poles, pole_count, line_gain(poles, pole_count));
}
