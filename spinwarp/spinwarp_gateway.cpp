#include "common/exact_arithmetic.h"
// Host entry point of spinwarp: RESULT = spinwarp(IMAGE, ANGLE, OPTIONS...),
// the options 'crop', 'loose' and 'Background', b.

#include <cmath>

#include "common/mex_call.h"
#include "spinwarp/rotate_bilinear.h"
#include "spinwarp/spinwarp_options.h"

static const char* angle_refusal(float angle)
{
    return std::isfinite(angle) ? nullptr : "must be finite";
}

static bool read_options(const option_argument* arguments, int count, void* settings,
    call_error* error)
{
    return parse_spinwarp_options(arguments, count, static_cast<spinwarp_settings*>(settings),
        error);
}

// The core's keep-size flag is any non-null pointer; null asks for the
// enlarged canvas that holds every turned corner.
static const void* keep_size_flag(const spinwarp_settings& settings)
{
    return settings.keep_size ? &settings : nullptr;
}

static void page_size(int32_t width, int32_t height, float angle, const void* settings,
    int32_t* out_width, int32_t* out_height)
{
    const spinwarp_settings& options = *static_cast<const spinwarp_settings*>(settings);
    rotation_canvas(width, height, &angle, keep_size_flag(options), out_width, out_height);
}

static void resample_page(const_image_view input, float angle, const void* settings,
    image_view output)
{
    const spinwarp_settings& options = *static_cast<const spinwarp_settings*>(settings);
    rotate_bilinear_view(input, output, &angle, &options.background, keep_size_flag(options));
}

static const module_gateway spinwarp_gateway = {
    WARP_MODULE_IDS("spinwarp", "badAngle"),
    "SPINWARP(IMAGE, ANGLE, OPTIONS...)",
    "angle",
    angle_refusal,
    true,
    nullptr,
    nullptr,
    read_options,
    page_size,
    resample_page,
};

WARP_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    call_error error = {nullptr, {0}};
    // Plain data, like error: nothing here needs a destructor when the error
    // function leaves by a long jump.
    spinwarp_settings settings = default_spinwarp_settings();
    run_call(spinwarp_gateway, nlhs, plhs, nrhs, prhs, &error, &settings);
    if (error.id != nullptr) {
        mexErrMsgIdAndTxt(error.id, "%s", error.message);
    }
}
