#include "common/exact_arithmetic.h"
// Host entry point of tiltwarp: RESULT = tiltwarp(IMAGE, TILT).

#include <cmath>

#include "common/mex_call.h"
#include "tiltwarp/tilt_resample.h"
#include "tiltwarp/tiltwarp_options.h"

namespace {

const module_ids tiltwarp_ids = WARP_MODULE_IDS("tiltwarp", "badTilt");

// What the page loop needs of one call besides the image.
struct tiltwarp_call {
    float tilt;
    tiltwarp_settings settings;
};

// A tilt of +Inf would give 1 / t = 0 and silently no rows; a zero, negative
// or NaN tilt has no meaning. Only finite positive factors are taken.
const char* tilt_refusal(float tilt)
{
    return std::isfinite(tilt) && tilt > 0.0f ? nullptr : "must be finite and positive";
}

bool read_inputs(const mxArray* const* inputs, tiltwarp_call* call, call_error* error)
{
    return read_scalar_parameter(inputs[1], "tilt factor", tilt_refusal, tiltwarp_ids,
        &call->tilt, error);
}

void page_size(int32_t width, int32_t height, const tiltwarp_call& call, int32_t* out_width,
    int32_t* out_height)
{
    tilt_output_size(width, height, call.tilt, out_width, out_height);
}

void resample_page(const_image_view input, const tiltwarp_call& call, image_view output)
{
    tilt_resample_view(input, call.tilt, output);
}

const module_gateway<tiltwarp_call> tiltwarp_gateway = {
    tiltwarp_ids,
    "TILTWARP(IMAGE, TILT)",
    2,
    false,
    read_inputs,
    tiltwarp_takes_options ? parse_tiltwarp_options : nullptr,
    nullptr,
    page_size,
    resample_page,
};

}  // namespace

WARP_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    serve_call(tiltwarp_gateway, tiltwarp_call{0.0f, default_tiltwarp_settings()}, nlhs, plhs, nrhs, prhs);
}
