// rotate_bilinear against rotate_bilinear_reference, bit for bit and size for
// size, on the enlarged canvas and keep-size, for any angle (non-finite ones
// refused with invalid_argument) and any background; inputs shorter than
// width * height refused; rotation_canvas on sizes up to the int32 range;
// and rotate_bilinear_view on transposed and padded layouts. Every call of
// the fast scan runs on each instruction set built and the CPU has, forced
// one at a time.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/common/vector_target_walk.h"

#include "common/pixel_buffer.h"
#include "fuzz_input.h"
#include "fuzz_views.h"
#include "spinwarp/rotate_bilinear.h"
#include "spinwarp/rotate_bilinear_reference.h"

namespace {

constexpr int32_t kMaxSide = 64;

float fuzz_angle(FuzzInput& in)
{
    const uint8_t mode = in.byte();
    if (mode < 96) return static_cast<float>(static_cast<int16_t>(in.byte() | (in.byte() << 8))) / 64.0f;
    if (mode < 160) {
        static constexpr float kTurns[] = {0.0f, 90.0f, 180.0f, 270.0f, 360.0f, -90.0f, -180.0f,
            -270.0f, -360.0f, 45.0f, -45.0f, 30.0f, 720.0f, 1e6f, 0.001f, -0.001f};
        return kTurns[in.byte() % 16];
    }
    if (mode < 208) return in.special_float();
    return in.bits_float();
}

// Sizes far beyond what is allocated: rotation_canvas computes corners only.
int32_t any_size(FuzzInput& in)
{
    static constexpr int32_t kSizes[] = {0, 1, 2, -1, INT32_MIN, INT32_MAX, 46341, 1 << 30,
        (1 << 24) + 1, 1518500250, 2147483617, 65536};
    const uint8_t pick = in.byte();
    return pick < 192 ? kSizes[pick % 12] : static_cast<int32_t>(in.u32());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    const uint8_t mode = in.byte();
    const int marker = 1;
    const void* keep_size = (mode & 1) ? &marker : nullptr;
    const float angle = fuzz_angle(in);
    const bool finite_angle = std::isfinite(angle);

    if ((mode & 0xe0) == 0xe0) {
        // The canvas alone, on any size: refused or a canvas of positive sides.
        const int32_t w = any_size(in), h = any_size(in);
        int32_t ow = -7, oh = -7;
        const Outcome o = outcome_of([&] { rotation_canvas(w, h, &angle, keep_size, &ow, &oh); });
        if (!finite_angle) {
            require_outcome(o, Outcome::kInvalidArgument, "non-finite angle refused by the canvas");
        } else if (w < 0 || h < 0) {
            require_outcome(o, Outcome::kLengthError, "negative sizes refused by the canvas");
        } else if (o == Outcome::kReturned) {
            fuzz_require((keep_size ? (ow == w && oh == h) : (ow >= 1 && oh >= 1)) && fitting_count(ow, oh) >= 0,
                "canvas sides");
        } else {
            require_outcome(o, Outcome::kLengthError, "a canvas beyond int32 is a length error");
        }
        return 0;
    }

    const int32_t w = in.small(kMaxSide), h = in.small(kMaxSide);
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const uint8_t buffers = in.byte() % 8;  // 0: shorter, 1: longer, else exact
    const std::size_t delta = 1 + in.small(3);
    const std::size_t input_length = (buffers == 0 && count >= delta) ? count - delta
        : buffers == 1                                                ? count + delta
                                                                      : count;
    const float background = in.byte() < 160 ? static_cast<float>(in.byte()) : in.special_float();
    const PixelBuffer input = fuzz_pixels(in, input_length);

    PixelBuffer reference(in.small(7), -3.0f);
    int32_t rw = -9, rh = -9;
    const Outcome reference_outcome = outcome_of([&] {
        rotate_bilinear_reference(input, reference, w, h, &rw, &rh, &angle, &background, keep_size);
    });
    const size_t fast_length = in.small(7);
    // Paddings of the views, the same for every build: source and result,
    // transposed then padded natural.
    const int32_t pads[4] = {in.small(2), in.small(2), 1 + in.small(2), in.small(2)};
    for (const int64_t build : runnable_vector_targets()) {
        const forced_vector_target forced(build);
        // Whatever the output held is replaced.
        PixelBuffer fast(fast_length, 3.0f);
        int32_t fw = -7, fh = -7;
        const Outcome fast_outcome = outcome_of([&] {
            rotate_bilinear(input, fast, w, h, &fw, &fh, &angle, &background, keep_size);
        });
        require_outcome(fast_outcome, reference_outcome, "fast and reference end alike");
        if (!finite_angle) {
            require_outcome(fast_outcome, Outcome::kInvalidArgument, "non-finite angle refused");
            continue;
        }
        if (input_length < count) {
            require_outcome(fast_outcome, Outcome::kInvalidArgument, "short input refused");
            continue;
        }
        require_outcome(fast_outcome, Outcome::kReturned, "rotation runs");
        fuzz_require(fw == rw && fh == rh, "fast and reference canvases");
        fuzz_require(fast.size() == static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh),
            "output holds the canvas");
        require_same_bits(fast.data(), reference.data(), fast.size(), "fast against reference");

        int32_t cw = -5, ch = -5;
        rotation_canvas(w, h, &angle, keep_size, &cw, &ch);
        fuzz_require(cw == fw && ch == fh, "rotation_canvas gives the rotation's canvas");
        if (input_length != count) continue;

        for (const bool transposed : {true, false}) {
            const int32_t* pad = transposed ? &pads[0] : &pads[2];
            const ViewStorage source = view_holding(input, w, h, transposed, pad[0]);
            ViewStorage result = make_view_storage(fw, fh, transposed, pad[1]);
            rotate_bilinear_view(source.view, result.view, &angle, &background, keep_size);
            require_same_bits(pixels_of(result).data(), fast.data(), fast.size(),
                transposed ? "transposed view against PixelBuffer" : "padded view against PixelBuffer");
            require_guards_kept(result, "view entry point writes only its view");
        }
    }
    return 0;
}
