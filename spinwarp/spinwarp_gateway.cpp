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

// The enlarged canvas that holds every turned corner.
static void page_size(int32_t width, int32_t height, float angle, int32_t* out_width,
    int32_t* out_height)
{
    rotation_canvas(width, height, &angle, nullptr, out_width, out_height);
}

static void resample_page(const_image_view input, float angle, image_view output)
{
    rotate_bilinear_view(input, output, &angle, &spinwarp_background, nullptr);
}

static const module_gateway spinwarp_gateway = {
    WARP_MODULE_IDS("spinwarp", "badAngle"),
    "SPINWARP(IMAGE, ANGLE)",
    "angle",
    angle_refusal,
    true,
    page_size,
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
