#include "common/exact_arithmetic.h"
// Host entry point of tiltwarp: RESULT = tiltwarp(IMAGE, TILT).

#include <cmath>

#include "common/mex_call.h"
#include "tiltwarp/tilt_resample.h"

// A tilt of +Inf would give 1 / t = 0 and silently no rows; a zero, negative
// or NaN tilt has no meaning. Only finite positive factors are taken.
static const char* tilt_refusal(float tilt)
{
    return std::isfinite(tilt) && tilt > 0.0f ? nullptr : "must be finite and positive";
}

static void page_size(int32_t width, int32_t height, float tilt, int32_t* out_width,
    int32_t* out_height)
{
    tilt_output_size(width, height, tilt, out_width, out_height);
}

static void resample_page(const_image_view input, float tilt, image_view output)
{
    tilt_resample_view(input, tilt, output);
}

static const module_gateway tiltwarp_gateway = {
    WARP_MODULE_IDS("tiltwarp", "badTilt"),
    "TILTWARP(IMAGE, TILT)",
    "tilt factor",
    tilt_refusal,
    false,
    page_size,
    resample_page,
};

WARP_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    call_error error = {nullptr, {0}};
    run_call(tiltwarp_gateway, nlhs, plhs, nrhs, prhs, &error);
    if (error.id != nullptr) {
        mexErrMsgIdAndTxt(error.id, "%s", error.message);
    }
}
