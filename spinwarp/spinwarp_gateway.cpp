#include "common/exact_arithmetic.h"
// Host entry point of spinwarp: RESULT = spinwarp(IMAGE, ANGLE, OPTIONS...),
// the options 'crop', 'loose', 'Background', b, 'OutputClass', c and 'Threads', n.

#include <cmath>

#include "common/mex_call.h"
#include "common/scalar_call.h"
#include "spinwarp/rotate_bilinear.h"
#include "spinwarp/spinwarp_options.h"

namespace {

struct rotation_angle {
    static constexpr const char* kName = "angle";
    static const char* refusal(float angle)
    {
        return std::isfinite(angle) ? nullptr : "must be finite";
    }
};

// What the page loop needs of one call besides the image.
using spinwarp_call = scalar_call<rotation_angle, spinwarp_settings>;

// The core's keep-size flag is any non-null pointer; null asks for the
// enlarged canvas that holds every turned corner.
const void* keep_size_flag(const spinwarp_settings& settings)
{
    return settings.keep_size ? &settings : nullptr;
}

void page_size(int32_t width, int32_t height, const spinwarp_call& call, int32_t* out_width,
    int32_t* out_height)
{
    rotation_canvas(width, height, &call.parameter, keep_size_flag(call.settings), out_width,
        out_height);
}

void resample_page(const_image_view input, const spinwarp_call& call, image_view output)
{
    rotate_bilinear_view(input, output, &call.parameter, &call.settings.background,
        keep_size_flag(call.settings), host_call_work(call.settings.threads));
}

void resample_bands(const_image_view input, const spinwarp_call& call, int32_t, int32_t,
    const column_band_sink& sink)
{
    rotate_bilinear_bands(input, sink, &call.parameter, &call.settings.background,
        keep_size_flag(call.settings), host_call_work(call.settings.threads));
}

const module_gateway<spinwarp_call> spinwarp_gateway = {
    WARP_MODULE_IDS("spinwarp", "badAngle"),
    "SPINWARP(IMAGE, ANGLE, OPTIONS...)",
    2,
    true,
    read_scalar_call,
    parse_spinwarp_options,
    nullptr,
    page_size,
    resample_page,
    resample_bands,
};

}  // namespace

WARP_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    serve_call(spinwarp_gateway, spinwarp_call{0.0f, default_spinwarp_settings()}, nlhs, plhs,
        nrhs, prhs);
}
