#include "common/exact_arithmetic.h"
// Host entry point of projwarp:
//   J = projwarp(I, P, OUTSIZE) and J = projwarp(I, P, OUTSIZE, NAME, VALUE, ...).

#include <cstddef>
#include <cstdint>

#include "common/mex_call.h"
#include "common/option_names.h"
#include "projective/projective_side_limit.h"
#include "projwarp/projwarp_frame.h"
#include "projwarp/projwarp_options.h"

namespace {

const module_ids projwarp_ids = WARP_MODULE_IDS("projwarp", "badPoints");

bool read_points(const mxArray* array, projwarp_points* points, call_error* error)
{
    if (!is_real_full_numeric(array)) {
        set_call_error(error, projwarp_ids.bad_parameter,
            "the points must be a real, full numeric matrix of [x y] rows");
        return false;
    }
    // Three or four points hold at most eight values.
    if (mxGetNumberOfElements(array) <= 8 && !read_before_shape(array, projwarp_ids, error)) {
        return false;
    }
    if (mxGetNumberOfDimensions(array) != 2) {
        set_call_error(error, projwarp_ids.bad_parameter,
            "the points must be a 3 x 2 or 4 x 2 matrix of [x y] rows, not an N-D array");
        return false;
    }
    const int64_t rows = static_cast<int64_t>(mxGetM(array));
    const int64_t columns = static_cast<int64_t>(mxGetN(array));
    double values[8] = {0};
    if ((rows == 3 || rows == 4) && columns == 2) {
        read_as_double(array, static_cast<std::size_t>(rows * columns), values);
    }
    return read_projwarp_points(values, rows, columns, points, error);
}

bool read_size(const mxArray* array, int32_t* out_rows, int32_t* out_columns, call_error* error)
{
    if (!is_real_full_numeric(array)) {
        set_call_error(error, "projwarp:badSize",
            "the output size must be a real, full numeric [rows cols]");
        return false;
    }
    const int64_t count = static_cast<int64_t>(mxGetNumberOfElements(array));
    double values[2] = {0, 0};
    // The element count decides, not the shape, so a row and a column of two both pass. With
    // another count nothing is copied, and read_output_size refuses the count itself.
    if (count == 2) {
        read_as_double(array, 2, values);
    }
    return read_output_size(values, count, out_rows, out_columns, error);
}

// What the page loop needs of one call besides the image.
struct projwarp_call {
    projwarp_points points;
    projwarp_settings settings;
    int32_t out_rows;
    int32_t out_columns;
};

bool read_inputs(const mxArray* const* inputs, const module_ids&, projwarp_call* call,
    call_error* error)
{
    return read_points(inputs[1], &call->points, error)
        && read_size(inputs[2], &call->out_rows, &call->out_columns, error);
}

// An output frame is checked against the image's sides; a sampling frame
// is settled on its own.
bool settle_frame(const page_geometry& geometry, projwarp_call* call, call_error* error)
{
    const char* frame_refusal = call->settings.frame_in_output
        ? output_frame_refusal(call->points, geometry.columns, geometry.rows)
        : settle_sampling_frame(&call->points);
    if (frame_refusal != nullptr) {
        set_call_error(error, "projwarp:badFrame", "%s", frame_refusal);
        return false;
    }
    return true;
}

// The result's page is the size asked for, whatever the image's. An image
// that is sampled (it and the result have pixels) must have sides that the
// positions can address.
void page_size(int32_t width, int32_t height, const projwarp_call& call, int32_t* out_width,
    int32_t* out_height)
{
    if (width > 0 && height > 0 && call.out_columns > 0 && call.out_rows > 0) {
        require_projective_sides(width, height);
    }
    *out_width = call.out_columns;
    *out_height = call.out_rows;
}

// An empty page is sampled nowhere, so its result is all background.
void fill_background(image_view output, const projwarp_call& call)
{
    for (int32_t x = 0; x < output.width; ++x) {
        for (int32_t y = 0; y < output.height; ++y) {
            output.at(x, y) = call.settings.background;
        }
    }
}

void resample_page(const_image_view input, const projwarp_call& call, image_view output)
{
    if (input.width == 0 || input.height == 0) {
        fill_background(output, call);
        return;
    }
    projwarp_resample_view(input, output, call.points, call.settings,
        host_call_work(call.settings.threads));
}

// As resample_page, band by band.
void resample_bands(const_image_view input, const projwarp_call& call, int32_t out_width,
    int32_t out_height, const column_band_sink& sink)
{
    if (input.width == 0 || input.height == 0) {
        const image_view size_only{nullptr, out_width, out_height, out_height, 1};
        make_column_tiles(size_only, &sink, call_work{}, [&](image_view band, int32_t) { fill_background(band, call); });
        return;
    }
    projwarp_resample_bands(input, out_width, out_height, sink, call.points, call.settings,
        host_call_work(call.settings.threads));
}

const module_gateway<projwarp_call> projwarp_gateway = {
    projwarp_ids,
    "PROJWARP(IMAGE, POINTS, OUTSIZE, NAME, VALUE, ...)",
    3,
    false,
    read_inputs,
    parse_projwarp_options,
    settle_frame,
    page_size,
    resample_page,
    resample_bands,
};

}  // namespace

WARP_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    serve_call(projwarp_gateway, projwarp_call{{}, default_projwarp_settings(), 0, 0}, nlhs,
        plhs, nrhs, prhs);
}
