// The tilt core: its size rule, rows = trunc(float(height) * (1 / t)) in
// single precision and the input's columns, for any t and any size (refused
// with length_error where the count is NaN, below 0 after truncation or
// beyond int32, or where a result with pixels has an input side beyond
// 2^23); and on small images its result against projective_resample_plain
// in the tilt's configuration (order 3, background 0, output-frame mode,
// frame (0, 0), (ow, 0), (0, oh)), bit for bit, through the PixelBuffer entry
// point and through transposed and padded views. Inputs with mode bit 3 set
// also pick the boundary mode, 'Antialias' and 1 to 3 threads, through the
// view entry point.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "common/call_work.h"
#include "common/image_view.h"
#include "common/pixel_buffer.h"
#include "fuzz_input.h"
#include "fuzz_views.h"
#include "projective/projective_resample_plain.h"
#include "tiltwarp/tilt_resample.h"

#include <vector>

#include "tests/common/vector_target_walk.h"

namespace {

constexpr int32_t kMaxSide = 64;

float fuzz_tilt(FuzzInput& in)
{
    const uint8_t mode = in.byte();
    if (mode < 128) return static_cast<float>(1 + in.byte()) / static_cast<float>(1 + in.byte());
    if (mode < 192) return in.special_float();
    return in.bits_float();
}

int32_t any_size(FuzzInput& in)
{
    static constexpr int32_t kSizes[] = {0, 1, 2, 9, -1, INT32_MIN, INT32_MAX, INT32_MAX - 63,
        INT32_MAX - 64, 2147483520, 16777217, 1 << 30, 1 << 23, (1 << 23) + 1};
    const uint8_t pick = in.byte();
    return pick < 192 ? kSizes[pick % 14] : static_cast<int32_t>(in.u32());
}

// The size rule written out: NaN compares false, so it is refused as well.
bool expected_size(int32_t width, int32_t height, float tilt, int32_t* ow, int32_t* oh)
{
    const volatile float reciprocal = 1.0f / tilt;
    const float rows = static_cast<float>(height) * reciprocal;
    if (!(static_cast<double>(rows) > -1.0 && static_cast<double>(rows) < 2147483648.0)) return false;
    *ow = width;  // the columns as they are, never through a float
    *oh = static_cast<int32_t>(std::trunc(static_cast<double>(rows)));
    // A result with pixels samples the input at positions that address
    // sides of up to 2^23 pixels.
    const int32_t limit = 1 << 23;
    return *ow == 0 || *oh == 0 || (width <= limit && height <= limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    const uint8_t mode = in.byte();
    const float tilt = fuzz_tilt(in);

    if ((mode & 0xc0) == 0xc0) {
        // The size rule alone, on any size.
        const int32_t w = any_size(in), h = any_size(in);
        int32_t ow = -7, oh = -7, ew = 0, eh = 0;
        const Outcome o = outcome_of([&] { tilt_output_size(w, h, tilt, &ow, &oh); });
        if (w < 0 || h < 0 || !expected_size(w, h, tilt, &ew, &eh)) {
            require_outcome(o, Outcome::kLengthError, "sizes the rule cannot give are refused");
        } else {
            require_outcome(o, Outcome::kReturned, "size rule");
            fuzz_require(ow == ew && oh == eh, "rows trunc(float(height) * (1 / t)), columns the width");
        }
        return 0;
    }

    // Bit 3: the options byte follows.
    const uint8_t options = (mode & 8) != 0 ? in.byte() : 0;
    const bool own_options = (mode & 8) == 0;
    const boundary_mode boundary = static_cast<boundary_mode>(((options >> 1) & 7) % 5);
    call_work work;
    work.threads = 1 + ((options >> 4) & 3) % 3;

    const int32_t w = in.small(kMaxSide), h = in.small(kMaxSide);
    int32_t ew = 0, eh = 0;
    if (!expected_size(w, h, tilt, &ew, &eh) || eh > kMaxSide) return 0;  // keep each run short
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // The row filter's taps, about 6 t, over the image: bounded so that one
    // input stays short under the sanitizers.
    const bool antialias = (options & 1) != 0 && static_cast<double>(tilt) * static_cast<double>(count) < 1.0e5;
    const bool short_input = (mode & 7) == 0 && count > 0;
    // The vector target of the fast paths, picked by the input among those
    // built and supported.
    const forced_vector_target forced(picked_vector_target(in.byte()));
    const PixelBuffer input = fuzz_pixels(in, short_input ? count - 1 : count);

    int32_t ow = -7, oh = -7;
    PixelBuffer result;
    const Outcome o = outcome_of([&] {
        if (own_options) {
            result = tilt_resample(input, w, h, tilt, &ow, &oh);
            return;
        }
        if (input.size() < count) {
            throw std::invalid_argument("short input");  // what tilt_resample refuses; views have no length
        }
        tilt_output_size(w, h, tilt, &ow, &oh);
        result.assign(static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh), 0.0f);
        tilt_resample_view(natural_view(input.data(), w, h), tilt, natural_view(result.data(), ow, oh),
            boundary, work, antialias);
    });
    if (short_input) {
        require_outcome(o, Outcome::kInvalidArgument, "short input refused");
        return 0;
    }
    require_outcome(o, Outcome::kReturned, "tilt runs");
    fuzz_require(ow == ew && oh == eh, "result size follows the size rule");
    const std::size_t out_count = static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh);
    fuzz_require(result.size() == out_count, "result holds out_width * out_height");

    PixelBuffer plain(out_count, 0.0f);
    const float background = 0.0f;
    const int32_t order = 3;
    const float keys_a = 0.0f;
    const int marker = 1;
    resample_request request = request_from_arguments(&background, &order, &keys_a, &marker,
        0.0f, 0.0f, static_cast<float>(ow), 0.0f, 0.0f, static_cast<float>(oh), nullptr, nullptr);
    request.boundary = boundary;
    request.antialias = antialias;
    projective_resample_plain(input, plain, w, h, ow, oh, request);
    require_same_bits(result.data(), plain.data(), out_count, "tilt against the plain resampler");

    for (const bool transposed : {true, false}) {
        const int32_t pad = transposed ? in.small(2) : 1 + in.small(2);
        const ViewStorage source = view_holding(input, w, h, transposed, pad);
        ViewStorage out = make_view_storage(ow, oh, transposed, in.small(2));
        tilt_resample_view(source.view, tilt, out.view, boundary, work, antialias);
        require_same_bits(pixels_of(out).data(), result.data(), out_count,
            transposed ? "transposed view against PixelBuffer" : "padded view against PixelBuffer");
        require_guards_kept(out, "view entry point writes only its view");
    }
    return 0;
}
