#include "common/exact_arithmetic.h"
// Host entry point of tiltwarp: RESULT = tiltwarp(IMAGE, TILT, OPTIONS...),
// the options 'OutputClass', c, 'Boundary', mode, 'Threads', n and 'Antialias', on.

#include <cmath>

#include "common/mex_call.h"
#include "common/scalar_call.h"
#include "tiltwarp/tilt_resample.h"
#include "tiltwarp/tiltwarp_options.h"

namespace {

// A tilt of +Inf would give 1 / t = 0 and silently no rows; a zero, negative
// or NaN tilt has no meaning. Only finite positive factors are taken.
struct tilt_factor {
    static constexpr const char* kName = "tilt factor";
    static const char* refusal(float tilt)
    {
        return std::isfinite(tilt) && tilt > 0.0f ? nullptr : "must be finite and positive";
    }
};

// What the page loop needs of one call besides the image.
using tiltwarp_call = scalar_call<tilt_factor, tiltwarp_settings>;

void page_size(int32_t width, int32_t height, const tiltwarp_call& call, int32_t* out_width,
    int32_t* out_height)
{
    tilt_output_size(width, height, call.parameter, out_width, out_height);
}

void resample_page(const_image_view input, const tiltwarp_call& call, image_view output)
{
    tilt_resample_view(input, call.parameter, output, call.settings.boundary,
        host_call_work(call.settings.threads), call.settings.antialias);
}

void resample_bands(const_image_view input, const tiltwarp_call& call, int32_t, int32_t,
    const column_band_sink& sink)
{
    tilt_resample_bands(input, call.parameter, sink, call.settings.boundary,
        host_call_work(call.settings.threads), call.settings.antialias);
}

const module_gateway<tiltwarp_call> tiltwarp_gateway = {
    WARP_MODULE_IDS("tiltwarp", "badTilt"),
    "TILTWARP(IMAGE, TILT, OPTIONS...)",
    2,
    false,
    read_scalar_call,
    parse_tiltwarp_options,
    nullptr,
    page_size,
    resample_page,
    resample_bands,
};

}  // namespace

WARP_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    serve_call(tiltwarp_gateway, tiltwarp_call{0.0f, default_tiltwarp_settings()}, nlhs, plhs,
        nrhs, prhs);
}
