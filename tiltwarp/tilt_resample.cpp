#include "tiltwarp/tilt_resample.h"

#include <cstddef>
#include <stdexcept>

#include "common/element_count.h"
#include "tiltwarp/projective_resample.h"

PixelBuffer tilt_resample(const PixelBuffer& input, int32_t width, int32_t height,
    float tilt, int32_t* out_width, int32_t* out_height)
{
    if (width < 0 || height < 0) {
        throw std::length_error("tilt_resample: negative image size");
    }
    if (input.size() < static_cast<std::size_t>(element_count(width, height))) {
        throw std::invalid_argument("tilt_resample: input smaller than width * height");
    }
    // The row count is the single-precision product with the reciprocal, not
    // a quotient: 9 * (1 / 0.3f) gives 30 rows where 9 / 0.3f would give 29.
    const float reciprocal = 1.0f / tilt;
    const float columns = static_cast<float>(width);
    const float rows = static_cast<float>(height) * reciprocal;
    // Truncation toward zero must be defined: NaN, counts below zero after
    // truncation, and counts beyond int32_t are refused before anything is made.
    // float(width) reaches 2^31 for widths just below it.
    if (!(rows > -1.0f && static_cast<double>(rows) < 2147483648.0)
        || static_cast<double>(columns) >= 2147483648.0) {
        throw std::length_error("tilt_resample: output size does not fit in int32_t");
    }
    const int32_t ow = static_cast<int32_t>(columns);
    const int32_t oh = static_cast<int32_t>(rows);
    PixelBuffer output(static_cast<std::size_t>(element_count(ow, oh)), 0.0f);
    *out_width = ow;
    *out_height = oh;

    const float background = 0.0f;
    const int32_t order = 3;
    const float keys_a = 0.0f;
    const int frame_in_output = 1;
    projective_resample(input, output, width, height, &ow, &oh, &background, &order, &keys_a,
        &frame_in_output, 0.0f, 0.0f, static_cast<float>(ow), 0.0f, 0.0f, static_cast<float>(oh),
        nullptr, nullptr);
    return output;
}
