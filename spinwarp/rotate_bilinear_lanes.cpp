#include "common/exact_arithmetic.h"
// The rotation's background and interior runs on Google Highway, built once
// per instruction set (foreach_target) and picked at run time on the running
// CPU (Highway's portable target where the CPU has no vector unit it is
// built for). Every lane does what the per-pixel path of line_fills.cpp
// (sample_tested) does to one pixel, rounding for rounding: float sums for
// the position, truncation or floor for the cell, float differences for the
// fractions, and the blend of bilinear_blend.h with its products and sums in
// double and one rounding to float at the end. Products and sums stay separate operations (no fused
// multiply-add), so every target gives the per-pixel path's bits.
//
// A vector holds as many pixels as it holds doubles, so that the blend runs
// in full double vectors while the positions, cells and neighbours sit in
// float and int32 vectors of the same lane count.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "spinwarp/rotate_bilinear_lanes.cpp"
#include "projective/vector_targets.h"  // the one target set of every kernel
#include "hwy/foreach_target.h"         // IWYU pragma: keep

#include "hwy/cache_control.h"
#include "hwy/highway.h"
#include "projective/lane_helpers-inl.h"
#include "spinwarp/rotate_bilinear_lanes.h"
#include "spinwarp/rotation_tuning.h"

HWY_BEFORE_NAMESPACE();
namespace rotation_lanes {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Source positions u and v of pixels k .. k + lanes - 1 of the line.
template <class DF>
HWY_INLINE void positions(DF df, const line_positions& line, int32_t k, hn::Vec<DF>& u, hn::Vec<DF>& v)
{
    u = hn::Add(hn::Add(hn::LoadU(df, line.u_along + k), hn::Set(df, line.u_line)), hn::Set(df, line.off_x));
    v = hn::Add(hn::Add(hn::LoadU(df, line.v_along + k), hn::Set(df, line.v_line)), hn::Set(df, line.off_y));
}

// bilinear_blend of bilinear_blend.h in each lane.
template <class DD, class VF>
HWY_INLINE VF blend(DD dd, VF p00, VF p10, VF p01, VF p11, VF fu, VF fv)
{
    const auto one = hn::Set(dd, 1.0);
    const auto fv_wide = hn::PromoteTo(dd, fv);
    const auto wu = hn::Sub(one, hn::PromoteTo(dd, fu));
    const auto wv = hn::Sub(one, fv_wide);
    const auto row0 = hn::Add(hn::Mul(hn::PromoteTo(dd, p00), wu), hn::PromoteTo(dd, hn::Mul(p10, fu)));
    const auto row1 = hn::Add(hn::Mul(hn::PromoteTo(dd, p01), wu), hn::PromoteTo(dd, hn::Mul(p11, fu)));
    return warp_lanes::HWY_NAMESPACE::round_to_floats(dd, hn::Add(hn::Mul(row0, wv), hn::Mul(row1, fv_wide)));
}

// Pixels k .. k + lanes - 1 with no neighbour inside. t - floor(t) is the
// plain path's t - float(int64(floor(t))) for every |t| below 2^63 once the
// floor's zero is made +0, which adding +0 does (floor(-0) is -0, the
// integer's float +0).
template <class DD>
HWY_INLINE void background_block(DD dd, const line_positions& line, int32_t k, float background, float* out)
{
    const hn::Rebind<float, DD> df;
    hn::Vec<decltype(df)> u, v;
    positions(df, line, k, u, v);
    const auto zero = hn::Zero(df);
    const auto fu = hn::Sub(u, hn::Add(hn::Floor(u), zero));
    const auto fv = hn::Sub(v, hn::Add(hn::Floor(v), zero));
    const auto b = hn::Set(df, background);
    hn::StoreU(blend(dd, b, b, b, b, fu, fv), df, out + k);
}

// block(k) for pixels k .. k + lanes - 1 of a run of n >= lanes pixels, in
// whole vectors: the last pixels in one more full vector, which makes some
// pixels a second time with the same bits.
template <class Block>
HWY_INLINE void whole_vectors(int32_t n, int32_t lanes, Block block)
{
    for (int32_t k = 0; n - k >= lanes; k += lanes) {
        block(k);
    }
    if (n % lanes != 0) {
        block(n - lanes);
    }
}

void fill_background(float* HWY_RESTRICT out, const line_positions& line, int32_t n, float background)
{
    const hn::ScalableTag<double> dd;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(dd));
    if (n >= lanes) {
        whole_vectors(n, lanes, [&](int32_t k) { background_block(dd, line, k, background, out); });
        return;
    }
    const hn::CappedTag<double, 1> d1;
    for (int32_t k = 0; k < n; ++k) {
        background_block(d1, line, k, background, out);
    }
}

// The cells (i, j) of pixels k .. k + lanes - 1, all four neighbours inside
// (so u, v >= 0 and truncation is floor), their fractions, and the index of
// neighbour (i, j) in the lane source. (Out-parameters: vectors may be
// sizeless, and cannot be members.)
template <class DD, class VF, class VI>
HWY_INLINE void cells_of(DD, const line_positions& line, int32_t k, const lane_source& in,
    VF& fu, VF& fv, VI& at)
{
    const hn::Rebind<float, DD> df;
    const hn::Rebind<int32_t, DD> di;
    VF u, v;
    positions(df, line, k, u, v);
    const auto i = hn::ConvertTo(di, u);
    const auto j = hn::ConvertTo(di, v);
    fu = hn::Sub(u, hn::ConvertTo(df, i));
    fv = hn::Sub(v, hn::ConvertTo(df, j));
    // Each product and the sum lie within the source's index range, which
    // fits in int32.
    at = hn::Add(hn::Add(hn::Mul(i, hn::Set(di, in.x_step)), hn::Mul(j, hn::Set(di, in.y_step))),
        hn::Set(di, in.origin));
}

// Pixels k .. k + lanes - 1 with all four neighbours inside, each neighbour
// fetched by a float gather (the runs of inputs with no unit step). A vector
// of one lane (a run shorter than a full vector) loads each neighbour by
// itself instead: Highway's gathers fetch a whole register on some targets
// even for a vector of fewer lanes, reading whatever the unused lanes index.
template <class DD>
HWY_INLINE void interior_block(DD dd, const line_positions& line, int32_t k, const lane_source& in, float* out)
{
    const hn::Rebind<float, DD> df;
    const hn::Rebind<int32_t, DD> di;
    hn::Vec<decltype(df)> fu, fv;
    hn::Vec<decltype(di)> at;
    cells_of(dd, line, k, in, fu, fv, at);
    auto fetch = [&](int32_t offset) {
        if constexpr (hn::MaxLanes(df) == 1) {
            return hn::Set(df, in.base[hn::GetLane(at) + offset]);
        } else {
            return hn::GatherIndex(df, in.base, hn::Add(at, hn::Set(di, offset)));
        }
    };
    const auto p00 = fetch(0);
    const auto p10 = fetch(in.x_step);
    const auto p01 = fetch(in.y_step);
    const auto p11 = fetch(in.x_step + in.y_step);
    hn::StoreU(blend(dd, p00, p10, p01, p11, fu, fv), df, out + k);
}

// Where the input has a unit step, neighbours along it are adjacent floats:
// two 64-bit loads per pixel fetch the four, each lane a pair whose first
// float (in memory) sits in its low half on a little-endian machine.
// Along x (x_step 1) the pairs are (p00, p10) and (p01, p11), otherwise
// (p00, p01) and (p10, p11). The loads are scalar and assembled into
// vectors: on the AMD Zen 4 measured that is 10 to 15% faster than Highway's
// hardware 64-bit gathers (GatherOffset), whose throughput there is low
// (BM_rotate_bilinear/30); the targets without hardware gathers do the same
// inside GatherOffset.
//
// The cells of a chunk of pixels are made first, in whole vectors, and kept
// in small arrays (fractions and neighbour indices); the pairs are then
// fetched by indices read back from memory. Done in one pass, the compiler
// moves each index from a vector lane into a general register by shuffles,
// which compete with the blend's conversions for the same execution ports;
// a store and eight scalar loads use the load ports instead (about 20% less
// time per pixel on the Zen 4 measured). The chunk's length is kCellChunk
// (rotation_tuning.h).

// How the cells of a chunk are made.
enum class cells {
    // By truncation to int32, as cells_of does: for any input.
    kTruncated,
    // Inputs whose sides are at most 2^23 (lane_source::short_sides): an
    // interior floor m lies in [0, 2^23), so floor(u) + 2^23 is exact and its
    // bits are 0x4B000000 + m, an index without a conversion; subtracting
    // 2^23 again gives m as a float (+0 for 0, as the plain path's float of
    // its integer), and u - m is the plain path's fraction.
    kFloatBits,
    // The same where the offsets are +0 and the line's products are not -0:
    // then (along + of_line) + 0 is the sum itself (a sum is -0 only of two
    // -0), and the addition of the offsets is left out.
    kFloatBitsNoOffsets,
};

template <cells How, bool AlongX, class DD>
HWY_INLINE void store_cells(DD dd, const line_positions& line, int32_t k, const lane_source& in,
    float* HWY_RESTRICT fu_out, float* HWY_RESTRICT fv_out, int32_t* HWY_RESTRICT at_out)
{
    const hn::Rebind<float, DD> df;
    const hn::Rebind<int32_t, DD> di;
    if (How == cells::kTruncated) {
        hn::Vec<decltype(df)> fu, fv;
        hn::Vec<decltype(di)> at;
        cells_of(dd, line, k, in, fu, fv, at);
        hn::StoreU(fu, df, fu_out + k);
        hn::StoreU(fv, df, fv_out + k);
        hn::StoreU(at, di, at_out + k);
        return;
    }
    hn::Vec<decltype(df)> u, v;
    if (How == cells::kFloatBitsNoOffsets) {
        u = hn::Add(hn::LoadU(df, line.u_along + k), hn::Set(df, line.u_line));
        v = hn::Add(hn::LoadU(df, line.v_along + k), hn::Set(df, line.v_line));
    } else {
        positions(df, line, k, u, v);
    }
    const auto two_23 = hn::Set(df, 8388608.0f);
    const auto i_bits = hn::Add(hn::Floor(u), two_23);
    const auto j_bits = hn::Add(hn::Floor(v), two_23);
    hn::StoreU(hn::Sub(u, hn::Sub(i_bits, two_23)), df, fu_out + k);
    hn::StoreU(hn::Sub(v, hn::Sub(j_bits, two_23)), df, fv_out + k);
    // index = (bits_i - 0x4B000000) * x_step + (bits_j - 0x4B000000) * y_step
    // + origin, wrapping in 32 bits, with the constant terms folded into
    // in.bits_origin; one of the steps is 1.
    const auto bi = hn::BitCast(di, i_bits);
    const auto bj = hn::BitCast(di, j_bits);
    const auto at = AlongX ? hn::Add(bi, hn::Mul(bj, hn::Set(di, in.y_step)))
                           : hn::Add(hn::Mul(bi, hn::Set(di, in.x_step)), bj);
    hn::StoreU(hn::Add(at, hn::Set(di, in.bits_origin)), di, at_out + k);
}

template <class DD>
HWY_INLINE void blend_pairs(DD dd, const float* HWY_RESTRICT base, int32_t across, bool along_x,
    const float* HWY_RESTRICT fu_in, const float* HWY_RESTRICT fv_in, const int32_t* HWY_RESTRICT at, int32_t k,
    float* HWY_RESTRICT out)
{
    const hn::Rebind<float, DD> df;
    const hn::Rebind<uint64_t, DD> du64;
    const hn::Rebind<uint32_t, DD> du32;
    HWY_ALIGN uint64_t first[hn::MaxLanes(du64)];
    HWY_ALIGN uint64_t second[hn::MaxLanes(du64)];
    for (size_t lane = 0; lane < hn::Lanes(du64); ++lane) {
        std::memcpy(&first[lane], base + at[k + lane], sizeof first[lane]);
        std::memcpy(&second[lane], base + at[k + lane] + across, sizeof second[lane]);
    }
    const auto q0 = hn::Load(du64, first);
    const auto q1 = hn::Load(du64, second);
    const auto a0 = hn::BitCast(df, hn::TruncateTo(du32, q0));
    const auto b0 = hn::BitCast(df, hn::TruncateTo(du32, hn::ShiftRight<32>(q0)));
    const auto a1 = hn::BitCast(df, hn::TruncateTo(du32, q1));
    const auto b1 = hn::BitCast(df, hn::TruncateTo(du32, hn::ShiftRight<32>(q1)));
    const auto fu = hn::LoadU(df, fu_in + k);
    const auto fv = hn::LoadU(df, fv_in + k);
    const auto r = along_x ? blend(dd, a0, b0, a1, b1, fu, fv) : blend(dd, a0, a1, b0, b1, fu, fv);
    hn::StoreU(r, df, out + k);
}

// A run of at least one full vector by pairs, chunk by chunk. A chunk
// shorter than a vector (the run's last) is moved back to end at the run's
// end, and within a chunk the last vector overlaps the one before it: some
// pixels are made twice, with the same bits.
template <cells How, bool AlongX>
HWY_NOINLINE void interior_run_pairs(float* HWY_RESTRICT out, const line_positions& line_in, int32_t n,
    const lane_source& in_source)
{
    const line_positions line = line_in;
    const lane_source in = in_source;
    const hn::ScalableTag<double> dd;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(dd));
    HWY_ALIGN float fu[kCellChunk];
    HWY_ALIGN float fv[kCellChunk];
    HWY_ALIGN int32_t at[kCellChunk];
    const int32_t across = AlongX ? in.y_step : in.x_step;
    for (int32_t k0 = 0; k0 < n; k0 += kCellChunk) {
        int32_t start = k0;
        int32_t m = n - k0 < kCellChunk ? n - k0 : kCellChunk;
        if (m < lanes) {
            start = n - lanes;
            m = lanes;
        }
        const line_positions chunk = line.from(start);
        for (int32_t k = 0; k < m; k += lanes) {
            store_cells<How, AlongX>(dd, chunk, k < m - lanes ? k : m - lanes, in, fu, fv, at);
        }
        for (int32_t k = 0; k < m; k += lanes) {
            blend_pairs(dd, in.base, across, AlongX, fu, fv, at, k < m - lanes ? k : m - lanes, out + start);
        }
    }
}

// A run of at least one full vector by four gathers a pixel, with copies of
// the line and the source held locally (the output cannot alias them then,
// so nothing is reloaded per vector).
HWY_INLINE void interior_run_single(float* HWY_RESTRICT out, const line_positions& line_in, int32_t n,
    const lane_source& in_source)
{
    const line_positions line = line_in;
    const lane_source in = in_source;
    const hn::ScalableTag<double> dd;
    whole_vectors(n, static_cast<int32_t>(hn::Lanes(dd)),
        [&](int32_t k) { interior_block(dd, line, k, in, out); });
}

bool little_endian()
{
    const uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Whether (along + of_line) + offset is (along + of_line) for every pixel of
// the line, in both coordinates: the offsets are +0 and no product of the
// line is -0.
bool offsets_add_nothing(const line_positions& line)
{
    auto bits = [](float value) {
        uint32_t b;
        std::memcpy(&b, &value, sizeof b);
        return b;
    };
    return bits(line.off_x) == 0 && bits(line.off_y) == 0 && bits(line.u_line) != 0x80000000u
        && bits(line.v_line) != 0x80000000u;
}

void fill_interior(float* HWY_RESTRICT out, const line_positions& line, int32_t n, const lane_source& in)
{
    const hn::ScalableTag<double> dd;
    if (n >= static_cast<int32_t>(hn::Lanes(dd))) {
        const bool along_x = in.x_step == 1;
        if (!little_endian() || (!along_x && in.y_step != 1)) {
            interior_run_single(out, line, n, in);
        } else if (!in.short_sides) {
            (along_x ? interior_run_pairs<cells::kTruncated, true>
                     : interior_run_pairs<cells::kTruncated, false>)(out, line, n, in);
        } else if (offsets_add_nothing(line)) {
            (along_x ? interior_run_pairs<cells::kFloatBitsNoOffsets, true>
                     : interior_run_pairs<cells::kFloatBitsNoOffsets, false>)(out, line, n, in);
        } else {
            (along_x ? interior_run_pairs<cells::kFloatBits, true>
                     : interior_run_pairs<cells::kFloatBits, false>)(out, line, n, in);
        }
        return;
    }
    const hn::CappedTag<double, 1> d1;
    for (int32_t k = 0; k < n; ++k) {
        interior_block(d1, line, k, in, out);
    }
}

// The whole cache lines by streaming stores, the ends as usual.
void stream_out(float* HWY_RESTRICT out, const float* HWY_RESTRICT pixels, int32_t n)
{
    warp_lanes::HWY_NAMESPACE::stream_copy(pixels, n, out);
}

// n copies of value, in whole aligned vectors by streaming stores.
void stream_fill(float* HWY_RESTRICT out, float value, int32_t n)
{
    const hn::ScalableTag<float> df;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(df));
    const size_t vector_bytes = static_cast<size_t>(lanes) * sizeof(float);
    const auto v = hn::Set(df, value);
    int32_t k = 0;
    for (; k < n && reinterpret_cast<uintptr_t>(out + k) % vector_bytes != 0; ++k) {
        out[k] = value;
    }
    for (; n - k >= lanes; k += lanes) {
        hn::Stream(v, df, out + k);
    }
    for (; k < n; ++k) {
        out[k] = value;
    }
}

// dst[b * dst_step + a] = src[a * src_step + b] for a < rows, b < columns:
// in blocks of 4 x 4 held in four 128-bit vectors, the rest one by one.
// Loads and stores are of whole 128-bit vectors on both sides, so the
// shuffles of the block are the only cost beyond the copy itself.
void transpose(const float* HWY_RESTRICT src, std::ptrdiff_t src_step, float* HWY_RESTRICT dst,
    std::ptrdiff_t dst_step, int32_t rows, int32_t columns)
{
    int32_t b0 = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::Full128<float> d4;
    for (; columns - b0 >= 4; b0 += 4) {
        int32_t a0 = 0;
        for (; rows - a0 >= 4; a0 += 4) {
            warp_lanes::HWY_NAMESPACE::copy_transposed(d4, src + a0 * src_step + b0, src_step,
                dst + b0 * dst_step + a0, dst_step);
        }
        for (; a0 < rows; ++a0) {
            for (int32_t b = b0; b < b0 + 4; ++b) {
                dst[b * dst_step + a0] = src[a0 * src_step + b];
            }
        }
    }
#endif
    for (; b0 < columns; ++b0) {
        for (int32_t a = 0; a < rows; ++a) {
            dst[b0 * dst_step + a] = src[a * src_step + b0];
        }
    }
}

void finish_streaming()
{
    hwy::FlushStream();
}

int64_t dispatched_target()
{
    return HWY_TARGET;
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace rotation_lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace rotation_lanes {

HWY_EXPORT(fill_background);
HWY_EXPORT(fill_interior);
HWY_EXPORT(stream_out);
HWY_EXPORT(stream_fill);
HWY_EXPORT(transpose);
HWY_EXPORT(finish_streaming);
HWY_EXPORT(dispatched_target);

}  // namespace rotation_lanes

// The dispatch names the kernels unqualified, from inside their namespace:
// where a build has one target only (one built for a single CPU), Highway calls it
// directly as <target namespace>::name, which a qualified name would break.
using namespace rotation_lanes;

void fill_background_lanes(float* out, const line_positions& line, int32_t n, float background)
{
    HWY_DYNAMIC_DISPATCH(fill_background)(out, line, n, background);
}

void fill_interior_lanes(float* out, const line_positions& line, int32_t n, const lane_source& in)
{
    HWY_DYNAMIC_DISPATCH(fill_interior)(out, line, n, in);
}

void stream_out_lanes(float* out, const float* pixels, int32_t n)
{
    HWY_DYNAMIC_DISPATCH(stream_out)(out, pixels, n);
}

void transpose_lanes(const float* src, std::ptrdiff_t src_step, float* dst, std::ptrdiff_t dst_step,
    int32_t rows, int32_t columns)
{
    HWY_DYNAMIC_DISPATCH(transpose)(src, src_step, dst, dst_step, rows, columns);
}

void stream_fill_lanes(float* out, float value, int32_t n)
{
    HWY_DYNAMIC_DISPATCH(stream_fill)(out, value, n);
}

void finish_streaming_lanes()
{
    HWY_DYNAMIC_DISPATCH(finish_streaming)();
}

int64_t rotation_lanes_dispatched_target()
{
    return HWY_DYNAMIC_DISPATCH(dispatched_target)();
}

#endif  // HWY_ONCE
