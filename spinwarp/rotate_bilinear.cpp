#include "common/exact_arithmetic.h"
#include "spinwarp/rotate_bilinear.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "common/cache_line.h"
#include "spinwarp/bilinear_blend.h"
#include "spinwarp/rotate_bilinear_lanes.h"
#include "spinwarp/rotation_geometry.h"

#include "hwy/cache_control.h"

// How the fast scan walks the canvas.
//
// The source position of output pixel (X, Y), at frame point (x, y), is
// u = (x*c - y*s) + off_x and v = (y*c + x*s) + off_y. A float subtraction is
// the addition of the negated operand, bit for bit, and float addition
// commutes, so u = (x*c + -(y*s)) + off_x as well. Each coordinate of a pixel
// is therefore "a product along the line plus a product of the line" whether
// the line is an output row (x varies) or an output column (y varies): with
// the tables x*c, x*s, -(y*s), y*c made once, rows and columns are walked by
// the same code, and every pixel gets the bits of the plain column-order scan.
//
// Lines run along the output's contiguous axis, so that the writes are
// sequential in any layout: rows for a natural view, columns for the host's
// column-major one. Along a line u and v are monotone (every step of their
// evaluation is a monotone rounding), so bisection splits each line into runs
// that touch no input pixel, some, or all four neighbours.
//
// The canvas is walked in tiles of band lines by piece pixels, line by line
// within a tile: a whole output line of a turned image crosses many input
// lines, and a piece of it keeps the input lines it reads, and their pages,
// cached from one output line to the next. A tile reads about as many input
// pixels as it writes, so 128 x 1024 of them (half a megabyte) stay in a
// core's second-level cache; pieces much shorter than 1024 pay their fixed
// cost (runs clipped, calls, the vector loop's ends) too often, and bands
// much narrower than 128 fetch the input lines along their edges twice.
//
// Where the output's contiguous lines run nearly across the input's lines
// (within about 40 degrees of a quarter turn), every pixel of such a line
// reads other input lines, often a power-of-two stride apart, and near a
// quarter turn, where a line keeps to nearly one input column, the
// first-level cache, whose sets hold eight lines of one stride, misses on
// nearly every read. There the lines are taken along the other output axis,
// which runs mostly along the input's lines: a tile of 128 such lines by 512
// pixels is made in a buffer, then transposed into the output's contiguous
// lines (about twice as fast at a quarter turn for a 2048 x 2048 image as
// walking across). That needs output lines a whole number of cache lines
// apart (see turn_view); elsewhere, and where the output has no unit step,
// the lines stay along its shorter step, in tiles of 256 x 256. The runs are found once per line, for the lines of a band,
// so nothing the size of the canvas is allocated. The value of a pixel does
// not depend on the walk.
//
// A canvas too large for the caches is written by streaming stores from a
// piece made in a small buffer: the canvas's memory is then not
// read in before it is overwritten, which otherwise costs as much traffic as
// the writes themselves.

namespace {

// Tiles (band lines by piece pixels) for lines mostly along the input's
// lines, for lines mostly across them, and for lines along the output's
// other axis, transposed into its contiguous lines.
constexpr int32_t band_along = 128;
constexpr int32_t piece_along = 1024;
constexpr int32_t band_across = 256;
constexpr int32_t piece_across = 256;
constexpr int32_t band_transposed = 128;
constexpr int32_t piece_transposed = 512;
// Elements between the lines of a transposed tile: its piece and a few
// more, so that the lines do not lie a power of two apart (a transpose reads
// one element of each).
constexpr int32_t tile_padding = 16;
// The input a line reads is asked for (prefetched) this many lines ahead,
// at every prefetch_step-th pixel of its interior (see turn_view): about the
// rate at which a line meets input it is the first to read.
constexpr int32_t prefetch_lines = 8;
constexpr int32_t prefetch_step = 16;
// Input lines crossed per output pixel from which a line counts as across.
constexpr float across_rate = 0.75f;
// Canvases of at least this many pixels (6 MiB) are streamed out. A call
// that follows other work of its size finds little of a canvas that large
// still cached, and reads it in again before overwriting it: at 30 degrees
// from 1024 x 1024 (7.8 MB) streaming takes 10 to 15% less time, at 20 degrees
// (6.9 MB) 11% less, while at 10 degrees (5.6 MB) it takes 5% more. The 30
// degree turn is bench/opencv_peers_bench.cpp's
// BM_rotate_vs_warp_affine_linear/natural/1024; no bench case holds the
// other two.
constexpr int64_t streamed_canvas = int64_t{3} << 19;

// Sample at (u, v) with every neighbour tested on its own; the background
// stands in for those outside. Floors are kept in 64 bits because far from
// the input they need not fit in 32, and an offset is formed only for a
// neighbour inside the input.
inline float sample_tested(const_image_view in, float u, float v, float background)
{
    const int64_t i = static_cast<int64_t>(std::floor(u));
    const int64_t j = static_cast<int64_t>(std::floor(v));
    const float fu = u - static_cast<float>(i);
    const float fv = v - static_cast<float>(j);
    auto pixel = [&](int64_t a, int64_t b) {
        return (a >= 0 && a < in.width && b >= 0 && b < in.height)
            ? in.data[a * in.x_step + b * in.y_step] : background;
    };
    return bilinear_blend(pixel(i, j), pixel(i + 1, j), pixel(i, j + 1), pixel(i + 1, j + 1), fu, fv);
}

// The run [*lo, *hi) of pixels 0 .. n-1 (n > 0) where pred holds, for a
// pred that is monotone along the line (true then false, or false then
// true). Its one change is searched from `guess`, an estimate of where it
// lies: steps doubling away from the guess bracket it, and bisection on pred
// itself closes in. A guess only shortens the search; the run is decided by
// pred alone, so a wild guess costs time, never bits.
template <class Pred>
void monotone_run(int32_t n, Pred pred, double guess, int32_t* lo, int32_t* hi)
{
    const bool first = pred(0);
    if (first == pred(n - 1)) {
        *lo = 0;
        *hi = first ? n : 0;
        return;
    }
    int32_t a = 0, b = n - 1;  // pred(a) == first, pred(b) != first
    const int32_t start = guess >= 1.0 && guess < static_cast<double>(n - 1) ? static_cast<int32_t>(guess) : 0;
    if (start > 0) {
        if (pred(start) == first) {
            a = start;
            for (int64_t step = 1; step < b - a; step *= 2) {
                const int32_t k = static_cast<int32_t>(a + step);
                if (pred(k) != first) {
                    b = k;
                    break;
                }
                a = k;
            }
        } else {
            b = start;
            for (int64_t step = 1; step < b - a; step *= 2) {
                const int32_t k = static_cast<int32_t>(b - step);
                if (pred(k) == first) {
                    a = k;
                    break;
                }
                b = k;
            }
        }
    }
    while (b - a > 1) {
        const int32_t mid = a + (b - a) / 2;
        (pred(mid) == first ? a : b) = mid;
    }
    *lo = first ? 0 : b;
    *hi = first ? b : n;
}

// Where along a line of n pixels a coordinate running from at_first to
// at_last (nearly evenly: its steps are rounded) reaches value.
inline double crossing_guess(float at_first, float at_last, int32_t n, double value)
{
    const double span = static_cast<double>(at_last) - static_cast<double>(at_first);
    if (span == 0.0) {
        return 0.0;  // a constant coordinate: no crossing to find
    }
    return (value - static_cast<double>(at_first)) / span * static_cast<double>(n - 1);
}

// Splits one output line of n pixels into runs: [0, runs[0]) and
// [runs[3], n) have no neighbour inside the input, [runs[1], runs[2]) has all
// four inside, the rest some. Each bound on the floors holds on one run, and
// intersecting the runs decides every pixel by the same floors it is sampled
// with. Each bound changes where its coordinate crosses a whole number, which
// the guesses estimate, so a line costs a few evaluations per bound.
void split_line(const line_positions& line, int32_t n, int32_t width, int32_t height, int32_t runs[4])
{
    auto floor_u = [&](int32_t k) { return static_cast<int64_t>(std::floor(line.u(k))); };
    auto floor_v = [&](int32_t k) { return static_cast<int64_t>(std::floor(line.v(k))); };
    const float u_first = line.u(0), u_last = line.u(n - 1);
    const float v_first = line.v(0), v_last = line.v(n - 1);
    auto u_at = [&](double value) { return crossing_guess(u_first, u_last, n, value); };
    auto v_at = [&](double value) { return crossing_guess(v_first, v_last, n, value); };
    const double w = width, h = height;
    int32_t first = 0, last = n;
    auto clip = [&](auto pred, double guess) {
        int32_t a, b;
        monotone_run(n, pred, guess, &a, &b);
        first = std::max(first, a);
        last = std::max(first, std::min(last, b));
    };
    clip([&](int32_t k) { return floor_u(k) >= -1; }, u_at(-1.0));
    clip([&](int32_t k) { return floor_u(k) < width; }, u_at(w));
    clip([&](int32_t k) { return floor_v(k) >= -1; }, v_at(-1.0));
    clip([&](int32_t k) { return floor_v(k) < height; }, v_at(h));
    runs[0] = first;
    runs[3] = last;
    clip([&](int32_t k) { return floor_u(k) >= 0; }, u_at(0.0));
    clip([&](int32_t k) { return floor_u(k) + 1 < width; }, u_at(w - 1.0));
    clip([&](int32_t k) { return floor_v(k) >= 0; }, v_at(0.0));
    clip([&](int32_t k) { return floor_v(k) + 1 < height; }, v_at(h - 1.0));
    runs[1] = first;
    runs[2] = last;
}

void fill_tested(float* out, const line_positions& line, int32_t n, const_image_view in, float background)
{
    for (int32_t k = 0; k < n; ++k) {
        out[k] = sample_tested(in, line.u(k), line.v(k), background);
    }
}

// Pixels with all four neighbours inside, in three plain passes so that the
// arithmetic ones vectorise: positions and fractions, the four reads, the
// blend. u and v are non-negative here, so truncation is floor, and the
// floors fit in 32 bits because they lie inside the input. scratch holds
// 6 * n floats and at n offsets.
void fill_interior(float* __restrict out, const line_positions& line, int32_t n,
    const_image_view in, float* __restrict scratch, std::ptrdiff_t* __restrict at)
{
    const float* __restrict u_along = line.u_along;
    const float* __restrict v_along = line.v_along;
    const std::ptrdiff_t x_step = in.x_step;
    const std::ptrdiff_t y_step = in.y_step;
    float* __restrict fu = scratch;
    float* __restrict fv = fu + n;
    for (int32_t k = 0; k < n; ++k) {
        const float u = source_coordinate(u_along[k], line.u_line, line.off_x);
        const float v = source_coordinate(v_along[k], line.v_line, line.off_y);
        const int32_t i = static_cast<int32_t>(u);
        const int32_t j = static_cast<int32_t>(v);
        fu[k] = u - static_cast<float>(i);
        fv[k] = v - static_cast<float>(j);
        at[k] = static_cast<std::ptrdiff_t>(i) * x_step + static_cast<std::ptrdiff_t>(j) * y_step;
    }
    float* __restrict p00 = fv + n;
    float* __restrict p10 = p00 + n;
    float* __restrict p01 = p10 + n;
    float* __restrict p11 = p01 + n;
    const float* __restrict data = in.data;
    for (int32_t k = 0; k < n; ++k) {
        const float* p = data + at[k];
        p00[k] = p[0];
        p10[k] = p[x_step];
        p01[k] = p[y_step];
        p11[k] = p[x_step + y_step];
    }
    for (int32_t k = 0; k < n; ++k) {
        out[k] = bilinear_blend(p00[k], p10[k], p01[k], p11[k], fu[k], fv[k]);
    }
}

// How a piece of a line is filled: background runs by a plain fill where
// the blend gives the background back, else by the vector runs; interior
// runs by the vector runs where the input's indices fit in 32-bit lanes,
// else by the plain runs.
struct run_fills {
    bool background_fill;
    bool interior_lanes;
    lane_source lanes;
};

// Whether four backgrounds blend back to the background itself at every
// pair of fractions in [0, 1]: so for zero and for +-2^k, k >= 0. Scaling by
// such a value is exact, in float (b * fu) and in double (b * (1 - fu)), and
// rounding 1 - fu to double moves it by at most 2^-54, so each sum is b
// times a number within 2^-54 of 1 and rounds to b (a tie rounds to b's even
// significand). Background runs of such a value are a plain fill; the host's
// grey 128 is one.
bool blend_keeps_background(float background)
{
    if (background == 0.0f) {
        return true;
    }
    if (!std::isfinite(background)) {
        return false;
    }
    int exponent = 0;
    return std::frexp(std::abs(background), &exponent) == 0.5f && exponent >= 1;
}

run_fills choose_fills(const_image_view in, float background)
{
    run_fills f{};
    f.background_fill = blend_keeps_background(background);
    // The lowest and highest offsets of a pixel from pixel (0, 0); with the
    // lowest as base every index is non-negative.
    const std::ptrdiff_t x_far = static_cast<std::ptrdiff_t>(std::max(in.width - 1, 0)) * in.x_step;
    const std::ptrdiff_t y_far = static_cast<std::ptrdiff_t>(std::max(in.height - 1, 0)) * in.y_step;
    const std::ptrdiff_t low = std::min<std::ptrdiff_t>(x_far, 0) + std::min<std::ptrdiff_t>(y_far, 0);
    const std::ptrdiff_t high = std::max<std::ptrdiff_t>(x_far, 0) + std::max<std::ptrdiff_t>(y_far, 0);
    f.interior_lanes = in.width > 0 && in.height > 0 && high - low <= INT32_MAX
        && std::abs(in.x_step) <= INT32_MAX && std::abs(in.y_step) <= INT32_MAX;
    if (f.interior_lanes) {
        const int32_t origin = static_cast<int32_t>(-low);
        const int32_t x_step = static_cast<int32_t>(in.x_step);
        const int32_t y_step = static_cast<int32_t>(in.y_step);
        const bool short_sides = in.width <= (1 << 23) && in.height <= (1 << 23);
        const uint32_t two_23_bits = 0x4B000000u;
        const uint32_t bits_origin = static_cast<uint32_t>(origin) - two_23_bits * static_cast<uint32_t>(x_step)
            - two_23_bits * static_cast<uint32_t>(y_step);
        f.lanes = {in.data + low, origin, x_step, y_step, short_sides, static_cast<int32_t>(bits_origin)};
    }
    return f;
}

void fill_background_run(float* out, const line_positions& line, int32_t n, float background,
    const run_fills& fills)
{
    if (fills.background_fill) {
        std::fill_n(out, n, background);
        return;
    }
    fill_background_lanes(out, line, n, background);
}

void fill_interior_run(float* out, const line_positions& line, int32_t n, const_image_view in,
    float* scratch, std::ptrdiff_t* at, const run_fills& fills)
{
    if (fills.interior_lanes) {
        fill_interior_lanes(out, line, n, fills.lanes);
        return;
    }
    fill_interior(out, line, n, in, scratch, at);
}

// Pixels [k0, k1) of one line, whose runs are runs[0..3] over the whole line.
void fill_line_piece(float* out, const line_positions& line, const int32_t runs[4], int32_t k0, int32_t k1,
    const_image_view in, float background, float* scratch, std::ptrdiff_t* at, const run_fills& fills)
{
    // The five runs of the line, clipped to the piece.
    const int32_t cut[6] = {k0, std::clamp(runs[0], k0, k1), std::clamp(runs[1], k0, k1),
        std::clamp(runs[2], k0, k1), std::clamp(runs[3], k0, k1), k1};
    fill_background_run(out + (cut[0] - k0), line.from(cut[0]), cut[1] - cut[0], background, fills);
    fill_tested(out + (cut[1] - k0), line.from(cut[1]), cut[2] - cut[1], in, background);
    fill_interior_run(out + (cut[2] - k0), line.from(cut[2]), cut[3] - cut[2], in, scratch, at, fills);
    fill_tested(out + (cut[3] - k0), line.from(cut[3]), cut[4] - cut[3], in, background);
    fill_background_run(out + (cut[4] - k0), line.from(cut[4]), cut[5] - cut[4], background, fills);
}

// The end of the block that starts at k0 < n: at most `side` long, and never
// past n, so no counter steps beyond n however close n is to INT32_MAX.
inline int32_t block_end(int32_t k0, int32_t n, int32_t side)
{
    return k0 + std::min(side, n - k0);
}

// Writes a tile of `lines` lines of `pixels` pixels, tile_step apart, into
// the output: pixel k of tile line L is pixel L of the output's contiguous
// line k, which starts at dest + k * line_gap. Four contiguous lines at a
// time; a streamed canvas takes them through `rows` (4 * lines floats) and
// streaming stores.
void write_tile(const float* tile, std::ptrdiff_t tile_step, int32_t lines, int32_t pixels, float* dest,
    std::ptrdiff_t line_gap, bool streamed, float* rows)
{
    for (int32_t k = 0; k < pixels; k += 4) {
        const int32_t count = std::min(4, pixels - k);
        float* to = dest + k * line_gap;
        if (!streamed) {
            transpose_lanes(tile + k, tile_step, to, line_gap, lines, count);
            continue;
        }
        transpose_lanes(tile + k, tile_step, rows, lines, lines, count);
        for (int32_t q = 0; q < count; ++q) {
            stream_out_lanes(to + q * line_gap, rows + static_cast<std::ptrdiff_t>(q) * lines, lines);
        }
    }
}

// Fills every pixel of out, whose pixel (0, 0) is the frame point (x_min,
// y_min), from in: one block of the canvas.
void turn_block(const_image_view in, image_view out, float c, float s, int32_t x_min, int32_t y_min,
    float off_x, float off_y, float background)
{
    const int32_t ow = out.width;
    const int32_t oh = out.height;
    if (ow == 0 || oh == 0) {
        return;
    }

    // The products x*c, x*s once per output column and -(y*s), y*c once per
    // output row.
    std::vector<float> x_c(static_cast<size_t>(ow)), x_s(static_cast<size_t>(ow));
    std::vector<float> minus_y_s(static_cast<size_t>(oh)), y_c(static_cast<size_t>(oh));
    for (int32_t X = 0; X < ow; ++X) {
        const float x = static_cast<float>(x_min + X);
        x_c[X] = x * c;
        x_s[X] = x * s;
    }
    for (int32_t Y = 0; Y < oh; ++Y) {
        const float y = static_cast<float>(y_min + Y);
        minus_y_s[Y] = -(y * s);
        y_c[Y] = y * c;
    }

    // The output's contiguous axis: columns when y_step is the shorter step,
    // rows otherwise. The source moves by (c, s) per pixel along an output
    // row, (-s, c) along a column; the input's lines run along its shorter
    // step, and `rate` is how many of them a step along an output line
    // crosses.
    const bool contiguous_columns = std::abs(out.y_step) < std::abs(out.x_step);
    const bool input_rows = std::abs(in.x_step) <= std::abs(in.y_step);
    auto rate = [&](bool columns) { return std::abs(input_rows ? (columns ? c : s) : (columns ? s : c)); };
    const bool across = rate(contiguous_columns) >= across_rate;
    const std::ptrdiff_t contiguous_step = contiguous_columns ? out.y_step : out.x_step;
    // Lines along the other axis, made in tiles transposed into the
    // contiguous lines, where those lines are a whole number of cache lines
    // apart: the bands then start at the same place in a cache line in every
    // contiguous line, and are made to start at the beginning of one, so
    // that a tile writes whole cache lines. Bands that began anywhere would
    // leave a part of a cache line at each end of each piece of a line, to be
    // read in from memory before it is written, twice (once for each band),
    // which costs more than the walk gains.
    const std::ptrdiff_t contiguous_gap = contiguous_columns ? out.x_step : out.y_step;
    const bool transposing = across && contiguous_step == 1 && contiguous_gap % kCacheLineFloats == 0;
    const bool along_columns = transposing ? !contiguous_columns : contiguous_columns;

    const int32_t along = along_columns ? oh : ow;
    const int32_t lines = along_columns ? ow : oh;
    const std::ptrdiff_t along_step = along_columns ? out.y_step : out.x_step;
    const std::ptrdiff_t line_step = along_columns ? out.x_step : out.y_step;
    const float* u_along = along_columns ? minus_y_s.data() : x_c.data();
    const float* v_along = along_columns ? y_c.data() : x_s.data();
    const float* u_of_line = along_columns ? x_c.data() : minus_y_s.data();
    const float* v_of_line = along_columns ? x_s.data() : y_c.data();

    const run_fills fills = choose_fills(in, background);
    const int32_t band_lines = transposing ? band_transposed : across ? band_across : band_along;
    const int32_t piece_length = transposing ? piece_transposed : across ? piece_across : piece_along;
    const int32_t piece = std::min(along, piece_length);
    const int32_t band = std::min(lines, band_lines);
    std::vector<float> scratch(6 * static_cast<size_t>(piece));
    std::vector<std::ptrdiff_t> at(static_cast<size_t>(piece));
    // A line whose pixels are not adjacent in memory is made here and then
    // spread out, so that the fills always write a contiguous piece; so is a
    // piece of a streamed canvas, then copied out by streaming stores (for a
    // transposed tile: four of its output lines at a time).
    const bool streamed = (along_step == 1 || transposing) && static_cast<int64_t>(ow) * oh >= streamed_canvas;
    const bool buffered = (along_step != 1 && !transposing) || streamed;
    const size_t spaced_size = transposing ? 4 * static_cast<size_t>(band) : static_cast<size_t>(piece);
    std::vector<float> spaced(buffered ? spaced_size : 0);
    std::vector<int32_t> runs(4 * static_cast<size_t>(band));
    const std::ptrdiff_t tile_step = static_cast<std::ptrdiff_t>(piece) + tile_padding;
    std::vector<float> tile(transposing ? static_cast<size_t>(tile_step) * static_cast<size_t>(band) : 0);

    // Where a cache line starts relative to the output's first pixel.
    const int32_t phase
        = static_cast<int32_t>((reinterpret_cast<uintptr_t>(out.data) / sizeof(float)) % kCacheLineFloats);
    auto band_end = [&](int32_t L0) {
        return block_end(L0, lines, transposing ? band_lines - (L0 + phase) % kCacheLineFloats : band_lines);
    };
    for (int32_t L0 = 0; L0 < lines; L0 = band_end(L0)) {
        const int32_t L1 = band_end(L0);
        for (int32_t L = L0; L < L1; ++L) {
            const line_positions line = {u_along, v_along, u_of_line[L], v_of_line[L], off_x, off_y};
            split_line(line, along, in.width, in.height, &runs[4 * static_cast<size_t>(L - L0)]);
        }
        for (int32_t k0 = 0; k0 < along; k0 = block_end(k0, along, piece_length)) {
            const int32_t k1 = block_end(k0, along, piece_length);
            for (int32_t L = L0; L < L1; ++L) {
                // While line L is made, the input that line L +
                // prefetch_lines of the band reads in its interior run is
                // asked for: the top left neighbour of every
                // prefetch_step-th pixel. Most of the input is cached
                // already; the few lines a line reads first lie scattered
                // along its path, one in about sixteen pixels, where the
                // hardware's prefetchers do not find them, and a read from
                // memory then waits for each. A prefetch per sixteen pixels
                // finds enough of them: two every fourth pixel (the bottom
                // right neighbour too), whose positions are worked out one by
                // one, cost 10 to 15% more time at 30 degrees for 512 to 4096
                // pixels square, and the second neighbour adds nothing at
                // this rate.
                // Prefetches change no value. (Written out here:
                // GCC takes a function whose only effect is prefetching for
                // one without effects, and drops its calls.)
                if (L + prefetch_lines < L1) {
                    const int32_t A = L + prefetch_lines;
                    const line_positions ahead = {u_along, v_along, u_of_line[A], v_of_line[A], off_x, off_y};
                    const int32_t* ahead_runs = &runs[4 * static_cast<size_t>(A - L0)];
                    const int32_t first = std::clamp(ahead_runs[1], k0, k1);
                    const int32_t last = std::clamp(ahead_runs[2], first, k1);
                    for (int32_t k = first; k < last; k += prefetch_step) {
                        // Inside the input u and v are non-negative:
                        // truncation is floor.
                        const float* p = in.data
                            + static_cast<std::ptrdiff_t>(static_cast<int32_t>(ahead.u(k))) * in.x_step
                            + static_cast<std::ptrdiff_t>(static_cast<int32_t>(ahead.v(k))) * in.y_step;
                        hwy::Prefetch(p);
                    }
                }
                const line_positions line = {u_along, v_along, u_of_line[L], v_of_line[L], off_x, off_y};
                const int32_t* line_runs = &runs[4 * static_cast<size_t>(L - L0)];
                if (transposing) {
                    fill_line_piece(tile.data() + static_cast<std::ptrdiff_t>(L - L0) * tile_step, line, line_runs,
                        k0, k1, in, background, scratch.data(), at.data(), fills);
                    continue;
                }
                float* dest = out.data + static_cast<std::ptrdiff_t>(L) * line_step
                    + static_cast<std::ptrdiff_t>(k0) * along_step;
                if (streamed && fills.background_fill) {
                    // Background runs that are a plain fill go straight
                    // out; only the pixels between them are made in the
                    // piece buffer.
                    const int32_t first = std::clamp(line_runs[0], k0, k1);
                    const int32_t last = std::clamp(line_runs[3], first, k1);
                    stream_fill_lanes(dest, background, first - k0);
                    fill_line_piece(spaced.data(), line, line_runs, first, last, in, background, scratch.data(),
                        at.data(), fills);
                    stream_out_lanes(dest + (first - k0), spaced.data(), last - first);
                    stream_fill_lanes(dest + (last - k0), background, k1 - last);
                    continue;
                }
                float* piece_out = buffered ? spaced.data() : dest;
                fill_line_piece(piece_out, line, line_runs, k0, k1, in, background, scratch.data(), at.data(),
                    fills);
                if (streamed) {
                    stream_out_lanes(dest, spaced.data(), k1 - k0);
                    continue;
                }
                if (along_step != 1) {
                    for (int32_t k = 0; k < k1 - k0; ++k) {
                        dest[k * along_step] = spaced[k];
                    }
                }
            }
            if (transposing) {
                write_tile(tile.data(), tile_step, L1 - L0, k1 - k0,
                    out.data + static_cast<std::ptrdiff_t>(k0) * along_step + static_cast<std::ptrdiff_t>(L0) * line_step,
                    along_step, streamed, spaced.data());
            }
        }
    }
    if (streamed) {
        finish_streaming_lanes();
    }
}

// The canvas is made in blocks of at most block_side columns by as many
// rows, each with the products of its own columns and rows (8 B apiece): a
// long thin canvas would otherwise need tables as long as its long side, two
// thirds of its own size again. A pixel's value depends on its frame point
// alone, so the blocks give the bits of one walk over the whole canvas.
constexpr int32_t block_side = 65536;

// Fills every pixel of out (whose size is the canvas) from in.
void turn_view(const_image_view in, image_view out, float c, float s, int32_t x_min, int32_t y_min,
    float off_x, float off_y, float background)
{
    for (int32_t Y0 = 0; Y0 < out.height; Y0 = block_end(Y0, out.height, block_side)) {
        const int32_t rows = block_end(Y0, out.height, block_side) - Y0;
        for (int32_t X0 = 0; X0 < out.width; X0 = block_end(X0, out.width, block_side)) {
            const int32_t columns = block_end(X0, out.width, block_side) - X0;
            const image_view block{&out.at(X0, Y0), columns, rows, out.x_step, out.y_step};
            turn_block(in, block, c, s, x_min + X0, y_min + Y0, off_x, off_y, background);
        }
    }
}

}  // namespace

void rotate_bilinear(const PixelBuffer& input, PixelBuffer& output,
    int32_t width, int32_t height, int32_t* out_width, int32_t* out_height,
    const float* angle, const float* background,
    const void* keep_size)
{
    // Sizes are reported and the input's length checked before output is
    // replaced; then the view entry point turns the natural views.
    float c, s, off_x, off_y;
    int32_t x_min, y_min, count;
    prepare_rotation(input.size(), width, height, *angle, keep_size != nullptr, &c, &s,
        &x_min, &y_min, &off_x, &off_y, out_width, out_height, &count);
    output.assign(static_cast<size_t>(count), 0.0f);
    rotate_bilinear_view(natural_view(input.data(), width, height),
        natural_view(output.data(), *out_width, *out_height), angle, background, keep_size);
}

void rotation_canvas(int32_t width, int32_t height, const float* angle,
    const void* keep_size, int32_t* out_width, int32_t* out_height)
{
    // The canvas depends on the sizes alone: no pixels to check against them.
    float c, s, off_x, off_y;
    int32_t x_min, y_min, out_count;
    prepare_rotation(SIZE_MAX, width, height, *angle, keep_size != nullptr, &c, &s,
        &x_min, &y_min, &off_x, &off_y, out_width, out_height, &out_count);
}

void rotate_bilinear_view(const_image_view input, image_view output,
    const float* angle, const float* background, const void* keep_size)
{
    // A view carries no length of its own, so only the sizes are checked.
    float c, s, off_x, off_y;
    int32_t x_min, y_min, count, ow, oh;
    prepare_rotation(SIZE_MAX, input.width, input.height, *angle, keep_size != nullptr, &c, &s,
        &x_min, &y_min, &off_x, &off_y, &ow, &oh, &count);
    if (ow != output.width || oh != output.height) {
        throw std::invalid_argument("rotate_bilinear_view: output size differs from the canvas");
    }
    turn_view(input, output, c, s, x_min, y_min, off_x, off_y, *background);
}
