#include "common/exact_arithmetic.h"
#include "spinwarp/rotation_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "common/correctly_rounded_trig.h"
#include "common/element_count.h"
#include "common/side_limit.h"

namespace {

// floor(value) as int32_t; a floor outside int32_t would be an undefined
// conversion, so it is refused instead.
int32_t floor_to_int32(float value)
{
    // The test is negated so that NaN fails it too. The upper bound is exclusive because
    // 2147483647 is not a float and would round to 2^31.
    const float whole = std::floor(value);
    if (!(whole >= -2147483648.0f && whole < 2147483648.0f)) {
        throw std::length_error("turned corner lies beyond the int32_t range");
    }
    return static_cast<int32_t>(whole);
}

// The turn's positions are singles with pixel (x, y) at the point (x, y):
// singles hold every whole number up to 2^24 and only the even ones past it,
// so an input side of 2^24 + 1 pixels (coordinates 0 to 2^24) is the longest
// whose pixels all have positions of their own. On such an input no turned
// corner lies farther than 2^24 from the origin in single precision (the
// other side is then below 128 pixels), so the canvas's coordinates are
// whole singles as well.
constexpr int64_t kRotationSideLimit = (int64_t{1} << 24) + 1;

void require_rotation_sides(int32_t width, int32_t height)
{
    const char* why = "single-precision positions address one by one";
    require_side_within("image", "columns", width, kRotationSideLimit, "2^24 + 1", why);
    require_side_within("image", "rows", height, kRotationSideLimit, "2^24 + 1", why);
}

int32_t side_length(int32_t low, int32_t high)
{
    // Both ends count: -3 to 4 gives 8, and the empty side 0 to -1 gives 0. Widening first keeps
    // the subtraction from overflowing before the test.
    const int64_t length = static_cast<int64_t>(high) - static_cast<int64_t>(low) + 1;
    if (length > INT32_MAX) {
        throw std::length_error("canvas side does not fit in int32_t");
    }
    return static_cast<int32_t>(length);
}

}  // namespace

rotation_frame prepare_rotation(std::size_t input_pixels, int32_t width, int32_t height, float angle,
    bool keep_size, int32_t* out_width, int32_t* out_height)
{
    // A non-finite angle would turn the corners into undefined conversions.
    if (!std::isfinite(angle)) {
        throw std::invalid_argument("rotation angle is not a finite number");
    }
    if (width < 0 || height < 0) {
        throw std::length_error("negative image size");
    }
    const int32_t in_count = element_count(width, height);
    if (input_pixels < static_cast<size_t>(in_count)) {
        throw std::invalid_argument("input holds fewer than width * height pixels");
    }

    const double radians = static_cast<double>(angle) * 3.141592653589793 / 180.0;
    const float cf = static_cast<float>(correctly_rounded_cos(radians));
    const float sf = static_cast<float>(correctly_rounded_sin(radians));

    int32_t x_low = 0, x_high = 0, y_low = 0, y_high = 0;
    float ox = 0.0f, oy = 0.0f;
    if (keep_size) {
        x_high = width - 1;
        y_high = height - 1;
        const double one_minus_c = 1.0 - static_cast<double>(cf);
        const double w1 = static_cast<double>(width - 1);
        const double h1 = static_cast<double>(height - 1);
        const float h1_s = static_cast<float>(height - 1) * sf;
        const float w1_s = static_cast<float>(width - 1) * sf;
        ox = static_cast<float>(0.5 * (w1 * one_minus_c + static_cast<double>(h1_s)));
        oy = static_cast<float>(0.5 * (h1 * one_minus_c - static_cast<double>(w1_s)));
    } else {
        // Corner (0, 0) lands on (0, 0); the other three widen the box.
        const int32_t corners[3][2] = {{width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
        for (const auto& corner : corners) {
            const float x = static_cast<float>(corner[0]);
            const float y = static_cast<float>(corner[1]);
            const float xt = static_cast<float>(x * cf) + static_cast<float>(y * sf);
            const float yt = static_cast<float>(y * cf) - static_cast<float>(x * sf);
            const int32_t xi = floor_to_int32(xt);
            const int32_t yi = floor_to_int32(yt);
            x_low = std::min(x_low, xi);
            x_high = std::max(x_high, xi);
            y_low = std::min(y_low, yi);
            y_high = std::max(y_high, yi);
        }
    }

    const int32_t ow = side_length(x_low, x_high);
    const int32_t oh = side_length(y_low, y_high);
    *out_width = ow;
    *out_height = oh;
    const int64_t canvas_count = static_cast<int64_t>(ow) * oh;
    if (canvas_count > INT32_MAX) {
        char message[160];
        std::snprintf(message, sizeof message,
            "the canvas that holds the turned image, %ld x %ld, would have more than "
            "2^31 - 1 pixels",
            static_cast<long>(oh), static_cast<long>(ow));
        throw std::length_error(message);
    }
    // Past the limit the turned corners, which the canvas is measured from,
    // are no longer whole singles either, so even an input with no pixels
    // would get a canvas off by the rounding; the kept size is the input's
    // own, and an input with no pixels is read nowhere.
    if (!keep_size || in_count > 0) {
        require_rotation_sides(width, height);
    }
    return {cf, sf, x_low, y_low, ox, oy};
}
