#include "common/exact_arithmetic.h"
#include "tiltwarp/tilt_resample.h"

#include <cstddef>
#include <stdexcept>

#include "common/element_count.h"
#include "common/view_copy.h"
#include "projective/projective_resample.h"
#include "projective/projective_side_limit.h"

void tilt_output_size(int32_t width, int32_t height, float tilt,
    int32_t* out_width, int32_t* out_height)
{
    if (width < 0 || height < 0) {
        throw std::length_error("tilt_resample: negative image size");
    }
    // The row count is the single-precision product with the reciprocal, not
    // a quotient: 9 * (1 / 0.3f) gives 30 rows where 9 / 0.3f would give 29.
    const float reciprocal = 1.0f / tilt;
    const float rows = static_cast<float>(height) * reciprocal;
    // Truncation toward zero must be defined: NaN, counts below zero after
    // truncation, and counts beyond int32_t are refused before anything is made.
    if (!(rows > -1.0f && static_cast<double>(rows) < 2147483648.0)) {
        throw std::length_error("tilt_resample: output size does not fit in int32_t");
    }
    const int32_t row_count = static_cast<int32_t>(rows);
    // The columns are the input's, counted as integers: no float holds every
    // width. A result with pixels is read at positions the input's sides
    // must keep apart.
    if (width > 0 && row_count > 0) {
        require_projective_sides(width, height);
    }
    *out_width = width;
    *out_height = row_count;
}

namespace {

// One output-frame call at order 3, background 0, whose frame puts the
// input's corners on the output's; with a sink, output gives only the
// result's size, and the result goes band by band through the sink.
void resample_tilted(const_image_view input, image_view output, boundary_mode boundary,
    const call_work& work, bool antialias,
    const column_band_sink* sink = nullptr)
{
    resample_request request{};
    request.work = work;
    request.antialias = antialias;
    request.order = 3;
    request.boundary = boundary;
    request.frame.in_output = true;
    request.frame.x[1] = static_cast<float>(output.width);
    request.frame.y[2] = static_cast<float>(output.height);
    if (sink != nullptr) {
        projective_resample_bands(input, output.width, output.height, request, *sink);
        return;
    }
    projective_resample_view(input, output, request);
}

}  // namespace

PixelBuffer tilt_resample(const PixelBuffer& input, int32_t width, int32_t height,
    float tilt, int32_t* out_width, int32_t* out_height)
{
    if (width < 0 || height < 0) {
        throw std::length_error("tilt_resample: negative image size");
    }
    if (input.size() < static_cast<std::size_t>(element_count(width, height))) {
        throw std::invalid_argument("tilt_resample: input smaller than width * height");
    }
    int32_t ow = 0;
    int32_t oh = 0;
    tilt_output_size(width, height, tilt, &ow, &oh);
    PixelBuffer output(static_cast<std::size_t>(element_count(ow, oh)), 0.0f);
    *out_width = ow;
    *out_height = oh;
    resample_tilted(natural_view(input.data(), width, height), natural_view(output.data(), ow, oh),
        boundary_mode::kFill, call_work{}, false);
    return output;
}

void tilt_resample_view(const_image_view input, float tilt, image_view output, boundary_mode boundary,
    const call_work& work, bool antialias)
{
    int32_t ow = 0;
    int32_t oh = 0;
    tilt_output_size(input.width, input.height, tilt, &ow, &oh);
    if (output.width != ow || output.height != oh) {
        throw std::invalid_argument("tilt_resample_view: output size differs from the tilt's");
    }
    resample_tilted(input, output, boundary, work, antialias);
}

void tilt_resample_bands(const_image_view input, float tilt, const column_band_sink& sink,
    boundary_mode boundary, const call_work& work, bool antialias)
{
    int32_t ow = 0;
    int32_t oh = 0;
    tilt_output_size(input.width, input.height, tilt, &ow, &oh);
    resample_tilted(input, image_view{nullptr, ow, oh, oh, 1}, boundary, work, antialias, &sink);
}
