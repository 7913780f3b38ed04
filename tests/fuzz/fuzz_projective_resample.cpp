// The fast scans of projective_resample, on the vector target the CPU picks
// and on one more the input picks among those built and supported, against
// the plain per-pixel scan, bit for bit, over every order, both frame modes, with and without the fourth
// point, frames of any float (non-finite and huge included), sizes from 0 and
// buffers shorter or longer than the sizes; then the view entry point on a
// transposed and a padded layout of the same data against the PixelBuffer one.
// Inputs with mode bit 3 set also pick 'Antialias', the boundary mode and
// 1 to 3 threads, frames that shrink one axis strongly or whose fourth
// point puts the horizon near the output, and thin images.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/pixel_buffer.h"
#include "fuzz_input.h"
#include "fuzz_views.h"
#include "projective/antialias_filter.h"
#include "projective/antialias_general.h"
#include "projective/boundary_mode.h"
#include "projective/projective_frame.h"
#include "projective/projective_resample.h"
#include "projective/projective_resample_plain.h"
#include "projective/projective_resample_scans.h"
#include "projective/separable_scan.h"

#include "tests/common/vector_target_walk.h"

namespace {

constexpr int32_t kOrders[] = {0, 1, -3, 3, 5, 7, 9, 11};
constexpr int32_t kMaxSide = 64;

// Sizes that stress the count checks; the buffers stay small, so every call
// either refuses at once or does little work.
int32_t extreme_size(FuzzInput& in)
{
    static constexpr int32_t kSizes[] = {0, 1, 2, 3, -1, -2, INT32_MIN, INT32_MAX, INT32_MAX - 1,
        46340, 46341, 65536, 1 << 30, 1 << 16 | 1, 7, 64};
    const uint8_t pick = in.byte();
    return pick < 224 ? kSizes[pick % 16] : static_cast<int32_t>(in.u32());
}

// The side of an axis-aligned frame: mostly a ratio of the image side it
// spans, so unit steps (the long interior runs of the fast scan), halvings
// and doublings come often; else quarter steps or any coordinate.
float frame_extent(FuzzInput& in, float side)
{
    static constexpr float kRatios[] = {1.0f, 1.0f, 1.0f, 2.0f, 0.5f, -1.0f, 1.5f, 0.75f, 3.0f,
        0.25f, 1.0009765625f, 0.9990234375f, 4.0f, -2.0f, 1.0f / 3.0f, 0.9f};
    const uint8_t mode = in.byte();
    if (mode < 144) return side * kRatios[in.byte() % 16];
    if (mode < 240) return static_cast<float>(static_cast<int8_t>(in.byte())) / 4.0f;
    return in.coordinate();
}

// The refusal the size checks call for, or returned when the call runs.
Outcome expected_outcome(int32_t w, int32_t h, int32_t ow, int32_t oh,
    std::size_t input_size, std::size_t output_size)
{
    const int64_t count = fitting_count(w, h);
    if (count < 0) return Outcome::kLengthError;
    if (input_size < static_cast<std::size_t>(count)) return Outcome::kInvalidArgument;
    if (ow <= 0 || oh <= 0) return Outcome::kReturned;
    const int64_t out_count = fitting_count(ow, oh);
    if (out_count < 0) return Outcome::kLengthError;
    if (output_size < static_cast<std::size_t>(out_count)) return Outcome::kInvalidArgument;
    return Outcome::kReturned;
}

// Buffer length for a count: exact, shorter by 1..4 (never below 0) or
// longer by 1..4.
std::size_t buffer_length(FuzzInput& in, int64_t count)
{
    const uint8_t choice = in.byte();
    const std::size_t n = count < 0 ? 0 : static_cast<std::size_t>(count);
    if (choice < 192) return n;
    const std::size_t delta = 1 + choice % 4;
    if (choice < 224) return n > delta ? n - delta : 0;
    return n + delta;
}

// The shrink by which a strong-shrink frame multiplies one side of an
// axis-aligned frame (in input pixels per output pixel).
float strong_shrink(FuzzInput& in)
{
    static constexpr float kShrinks[] = {4.0f, 16.0f, 64.0f, 300.0f, 2.5f, 1000.0f, 8.0f, 1.0e6f};
    return kShrinks[in.byte() % 8];
}

// How far along the diagonal a sampling frame's fourth point lies, in
// multiples of the frame's own sides: 1 is the affine frame, large values
// and values below 0 pull the map's horizon (its vanishing line) to the
// output's far corner or inside it.
float horizon_pull(FuzzInput& in)
{
    static constexpr float kPulls[] = {2.0f, 8.0f, 64.0f, 1024.0f, 1.0e6f, -1.0f, 0.5f, 0.0f,
        0.01f, -0.5f, 3.0f, 1.0e-3f, 200.0f, -8.0f, 1.5f, 1.0e9f};
    return kPulls[in.byte() % 16];
}

// Taps per side of each order's interpolation.
int32_t taps_of(int32_t order)
{
    return order == 0 ? 1 : order == 1 ? 2
        : order == -3                  ? 4
                                       : order + 1;
}

enum class AntialiasWork { kBounded,
    kTooMuch,
    kRefused };

// Whether 'Antialias' keeps one input's work bounded (well under a second
// for the five calls under the sanitizers): the filter's taps over the image
// for an axis-aligned frame, the footprint grid's samples times the
// method's taps for any other. A frame the grid refuses is cheap: the call
// refuses it before any work.
AntialiasWork antialias_work(int32_t w, int32_t h, int32_t ow, int32_t oh, const resample_request& request)
{
    constexpr double kMostWork = 1 << 22;
    if (w <= 0 || h <= 0 || ow <= 0 || oh <= 0) return AntialiasWork::kBounded;
    const projective_frame f = make_projective_frame(w, h, ow, oh, request.frame);
    if (frame_is_separable(f, w, h)) {
        double x_scale = 0.0, y_scale = 0.0;
        antialias_scales(f, &x_scale, &y_scale);
        const double taps = (x_scale > 1.0 ? 6.0 * x_scale + 1.0 : 0.0) + (y_scale > 1.0 ? 6.0 * y_scale + 1.0 : 0.0);
        return taps * w * h <= kMostWork ? AntialiasWork::kBounded : AntialiasWork::kTooMuch;
    }
    try {
        const footprint_grid grid = footprint_factors(f, w, h, ow, oh, request.boundary == boundary_mode::kFill);
        const double margin = 2.0 * kFootprintReach;
        const double samples = (ow + margin) * grid.kx * (oh + margin) * grid.ky;
        const double taps = static_cast<double>(taps_of(request.order)) * taps_of(request.order);
        return samples * taps <= kMostWork && samples <= kMostWork / 8 ? AntialiasWork::kBounded
                                                                       : AntialiasWork::kTooMuch;
    } catch (const std::length_error&) {
        return AntialiasWork::kRefused;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    const int32_t order = kOrders[in.byte() % 8];
    const uint8_t mode = in.byte();
    const bool in_output = (mode & 1) != 0;
    const bool has_p4 = (mode & 2) != 0;
    const bool axis_aligned = (mode & 4) != 0;  // the shape the separable scan takes
    const bool extreme_sizes = (mode & 0xf0) == 0xf0;
    // Bit 3: the options byte and its shapes follow.
    const uint8_t options = (mode & 8) != 0 ? in.byte() : 0;
    const bool antialias = (options & 1) != 0;
    const boundary_mode boundary = static_cast<boundary_mode>(((options >> 1) & 7) % 5);
    const int32_t threads = 1 + ((options >> 4) & 3) % 3;
    const bool steep = (options & 0x40) != 0;  // strong shrink, or the horizon near
    const bool thin = (options & 0x80) != 0;

    int32_t w, h, ow, oh;
    if (extreme_sizes) {
        w = extreme_size(in);
        h = extreme_size(in);
        ow = extreme_size(in);
        oh = extreme_size(in);
    } else {
        w = in.small(kMaxSide);
        h = in.small(kMaxSide);
        ow = in.small(kMaxSide);
        oh = in.small(kMaxSide);
    }
    if (thin) {
        // One or two rows or columns, of the input or of the output.
        int32_t* side[] = {&w, &h, &ow, &oh};
        const uint8_t pick = in.byte();
        *side[pick % 4] = 1 + (pick >> 2) % 2;
    }
    const float background = in.byte() < 200 ? static_cast<float>(static_cast<int8_t>(in.byte()))
                                             : in.special_float();
    const float keys_a = in.byte() < 200 ? static_cast<float>(static_cast<int8_t>(in.byte())) / 16.0f
                                         : in.coordinate();

    float p[8];
    if (axis_aligned) {
        // p4 - p1 is then exactly (p2 - p1) + (p3 - p1) in the frame's own
        // differences, so the fourth point, when given, leaves the map affine
        // and the fast scan still applies.
        const float x0 = static_cast<float>(static_cast<int8_t>(in.byte())) / 4.0f;
        const float y0 = static_cast<float>(static_cast<int8_t>(in.byte())) / 4.0f;
        float sx = frame_extent(in, static_cast<float>(in_output ? w : ow));
        float sy = frame_extent(in, static_cast<float>(in_output ? h : oh));
        if (steep) {
            // An output frame shrinks by making its sides short, a sampling
            // frame by making them long.
            const float shrink = strong_shrink(in);
            float& side = in.flag() ? sy : sx;
            side = in_output ? side / shrink : side * shrink;
        }
        const float q[8] = {x0, y0, x0 + sx, y0, x0, y0 + sy, x0 + sx, y0 + sy};
        for (int k = 0; k < 8; ++k) p[k] = q[k];
        // Now and then a fourth point off the corner: a bent frame of the same sides.
        if (in.byte() >= 224) p[6 + in.small(1)] = in.coordinate();
    } else if (steep) {
        // A sampling frame over the whole input, turned by a quarter step
        // or not, its fourth corner pulled along the diagonal.
        const float x0 = static_cast<float>(static_cast<int8_t>(in.byte())) / 8.0f;
        const float y0 = static_cast<float>(static_cast<int8_t>(in.byte())) / 8.0f;
        const float turn = static_cast<float>(static_cast<int8_t>(in.byte())) / 64.0f;
        const float sx = static_cast<float>(w), sy = static_cast<float>(h);
        const float pull = horizon_pull(in);
        const float q[8] = {x0, y0, x0 + sx, y0 + turn * sy, x0 - turn * sx, y0 + sy,
            x0 + pull * (sx - turn * sx), y0 + pull * (sy + turn * sy)};
        for (int k = 0; k < 8; ++k) p[k] = q[k];
    } else {
        for (float& v : p) v = in.coordinate();
    }

    const std::size_t input_length = extreme_sizes ? static_cast<std::size_t>(in.small(kMaxSide))
                                                   : buffer_length(in, fitting_count(w, h));
    const std::size_t output_length = extreme_sizes ? static_cast<std::size_t>(in.small(kMaxSide))
                                                    : buffer_length(in, fitting_count(ow, oh));
    const PixelBuffer input = fuzz_pixels(in, input_length);

    const int marker = 1;
    const void* frame_in_output = in_output ? &marker : nullptr;
    const bool fourth = has_p4 || (steep && !axis_aligned);
    const float* p4x = fourth ? &p[6] : nullptr;
    const float* p4y = fourth ? &p[7] : nullptr;
    resample_request request = request_from_arguments(&background, &order, &keys_a, frame_in_output,
        p[0], p[1], p[2], p[3], p[4], p[5], p4x, p4y);
    request.boundary = boundary;
    request.work.threads = threads;
    const AntialiasWork work = antialias && !extreme_sizes ? antialias_work(w, h, ow, oh, request)
                                                           : AntialiasWork::kTooMuch;  // off
    request.antialias = work != AntialiasWork::kTooMuch;
    // The pointer entry point where the options are its own.
    const bool own_options = (mode & 8) == 0;

    PixelBuffer fast(output_length, guard_value());
    PixelBuffer other(output_length, guard_value());
    PixelBuffer plain(output_length, guard_value());
    const uint8_t target_pick = in.byte();
    const Outcome fast_outcome = outcome_of([&] {
        if (own_options) {
            projective_resample(input, fast, w, h, &ow, &oh, &background, &order, &keys_a,
                frame_in_output, p[0], p[1], p[2], p[3], p[4], p[5], p4x, p4y);
        } else {
            projective_resample_buffers(true, input, fast, w, h, ow, oh, request);
        }
    });
    const Outcome other_outcome = outcome_of([&] {
        const forced_vector_target forced(picked_vector_target(target_pick));
        projective_resample_buffers(true, input, other, w, h, ow, oh, request);
    });
    const Outcome plain_outcome = outcome_of([&] {
        projective_resample_plain(input, plain, w, h, ow, oh, request);
    });
    require_outcome(fast_outcome, plain_outcome, "fast and plain scans end alike");
    require_outcome(other_outcome, plain_outcome, "fast scan on another target and plain scan end alike");
    const Outcome sized = expected_outcome(w, h, ow, oh, input.size(), output_length);
    // A frame the footprint grid cannot serve (not finite where the image
    // is read, or a shrink past the grid's largest factor) is refused with
    // a length error once the sizes pass.
    require_outcome(fast_outcome,
        work == AntialiasWork::kRefused && sized == Outcome::kReturned ? Outcome::kLengthError : sized,
        "size and buffer checks");
    // Whatever the outcome, both leave the same bits: all written on return,
    // nothing written on a refusal, elements past out_width * out_height kept.
    require_same_bits(fast.data(), plain.data(), output_length, "fast scan against plain scan");
    require_same_bits(other.data(), plain.data(), output_length,
        "fast scan on another target against plain scan");
    if (fast_outcome != Outcome::kReturned) {
        for (std::size_t k = 0; k < output_length; ++k) require_guard(&fast[k], "a refusal writes nothing");
        return 0;
    }
    const std::size_t out_count = (ow > 0 && oh > 0) ? static_cast<std::size_t>(ow) * oh : 0;
    for (std::size_t k = out_count; k < output_length; ++k) {
        require_guard(&fast[k], "elements past the output kept");
    }
    if (extreme_sizes || input.size() != static_cast<std::size_t>(w) * h) return 0;

    // The view entry point on other layouts of the same pixels.
    for (const bool transposed : {true, false}) {
        const int32_t pad = transposed ? in.small(2) : 1 + in.small(2);
        const ViewStorage source = view_holding(input, w, h, transposed, pad);
        ViewStorage result = make_view_storage(ow, oh, transposed, in.small(2));
        const Outcome view_outcome = outcome_of([&] {
            if (own_options) {
                projective_resample_view(source.view, result.view, &background, &order, &keys_a,
                    frame_in_output, p[0], p[1], p[2], p[3], p[4], p[5], p4x, p4y);
            } else {
                projective_resample_view(source.view, result.view, request);
            }
        });
        require_outcome(view_outcome, Outcome::kReturned, "view entry point runs");
        require_same_bits(pixels_of(result).data(), fast.data(), out_count,
            transposed ? "transposed view against PixelBuffer" : "padded view against PixelBuffer");
        require_guards_kept(result, "view entry point writes only its view");
    }
    return 0;
}
