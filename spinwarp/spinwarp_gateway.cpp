// Host entry point of spinwarp: RESULT = spinwarp(IMAGE, ANGLE).

#include <cmath>

#include "common/mex_call.h"
#include "spinwarp/rotate_bilinear.h"

// Mid-grey for 8-bit images, the class most images arrive in.
static constexpr float spinwarp_background = 128.0f;

static const char* angle_refusal(float angle)
{
    return std::isfinite(angle) ? nullptr : "must be finite";
}

static void resample_page(const PixelBuffer& input, int32_t width, int32_t height, float angle,
    PixelBuffer& output, int32_t* out_width, int32_t* out_height)
{
    rotate_bilinear(input, output, width, height, out_width, out_height, &angle,
        &spinwarp_background, nullptr);
}

static const module_gateway spinwarp_gateway = {
    WARP_MODULE_IDS("spinwarp", "badAngle"),
    "SPINWARP(IMAGE, ANGLE)",
    "angle",
    angle_refusal,
    true,
    resample_page,
};

WARP_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    call_error error = {nullptr, {0}};
    run_call(spinwarp_gateway, nlhs, plhs, nrhs, prhs, &error);
    if (error.id != nullptr) {
        mexErrMsgIdAndTxt(error.id, "%s", error.message);
    }
}
