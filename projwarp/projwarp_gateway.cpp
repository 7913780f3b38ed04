#include "common/exact_arithmetic.h"
// Host entry point of projwarp:
//   J = projwarp(I, P, OUTSIZE) and J = projwarp(I, P, OUTSIZE, NAME, VALUE, ...).

#include <cstddef>
#include <cstdint>
#include <exception>

#include "common/mex_call.h"
#include "common/option_names.h"
#include "projective/projective_side_limit.h"
#include "projwarp/projwarp_frame.h"
#include "projwarp/projwarp_options.h"

namespace {

const module_ids projwarp_ids = WARP_MODULE_IDS("projwarp", "badPoints");
constexpr const char* kUsage = "PROJWARP(IMAGE, POINTS, OUTSIZE, NAME, VALUE, ...)";
constexpr int kFixedInputs = 3;

bool is_real_full_numeric(const mxArray* array)
{
    return mxIsNumeric(array) && !mxIsComplex(array) && !mxIsSparse(array);
}

// The first `count` elements of a numeric or logical array, as doubles.
void read_as_double(const mxArray* array, std::size_t count, double* values)
{
    visit_typed_data(array, [&](const auto* data) {
        for (std::size_t k = 0; k < count; ++k) {
            values[k] = static_cast<double>(data[k]);
        }
    });
}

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

// The result's page is the size asked for, whatever the image's. An image
// that is sampled (it and the result have pixels) must have sides that the
// positions can address.
void page_size(int32_t width, int32_t height, float, const void* call, int32_t* out_width,
    int32_t* out_height)
{
    const projwarp_call& c = *static_cast<const projwarp_call*>(call);
    if (width > 0 && height > 0 && c.out_columns > 0 && c.out_rows > 0) {
        require_projective_sides(width, height);
    }
    *out_width = c.out_columns;
    *out_height = c.out_rows;
}

// An empty page is sampled nowhere, so its result is all background.
void resample_page(const_image_view input, float, const void* call, image_view output)
{
    const projwarp_call& c = *static_cast<const projwarp_call*>(call);
    if (input.width == 0 || input.height == 0) {
        for (int32_t y = 0; y < output.height; ++y) {
            for (int32_t x = 0; x < output.width; ++x) {
                output.at(x, y) = c.settings.background;
            }
        }
        return;
    }
    projwarp_resample_view(input, output, c.points, c.settings);
}

// The name-value pairs after the fixed inputs, into the call's settings.
bool read_options(const option_argument* arguments, int count, void* call, call_error* error)
{
    return parse_projwarp_options(arguments, count, &static_cast<projwarp_call*>(call)->settings,
        error);
}

const module_gateway projwarp_gateway = {
    projwarp_ids,
    kUsage,
    "points",
    nullptr,
    false,
    nullptr,
    nullptr,
    read_options,
    page_size,
    resample_page,
};

// Everything of one call except raising the error, which the caller does
// once this has returned and nothing with a destructor is left.
void run_projwarp(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], call_error* error)
{
    if (nrhs < kFixedInputs) {
        set_call_error(error, projwarp_ids.nargin, "expects at least three inputs, %s; got %d",
            kUsage, nrhs);
        return;
    }
    if (nlhs > 1) {
        set_call_error(error, projwarp_ids.nargout, "returns one output; %d were requested", nlhs);
        return;
    }
    const mxArray* image = prhs[0];
    if (!check_image(facts_of(image), projwarp_ids, error)) {
        return;
    }
    projwarp_call call{{}, default_projwarp_settings(), 0, 0};
    if (!read_points(prhs[1], &call.points, error)
        || !read_size(prhs[2], &call.out_rows, &call.out_columns, error)
        || !read_trailing_options(projwarp_gateway, nrhs - kFixedInputs, prhs + kFixedInputs,
            &call, error)) {
        return;
    }
    if (!read_before_shape(image, projwarp_ids, error)) {
        return;
    }
    page_geometry geometry;
    if (!page_geometry_of(mxGetDimensions(image), mxGetNumberOfDimensions(image), &geometry)) {
        set_call_error(error, projwarp_ids.too_large,
            "the image has a dimension or element count beyond 2^31 - 1");
        return;
    }
    const char* frame_refusal = call.settings.frame_in_output
        ? output_frame_refusal(call.points, geometry.columns, geometry.rows)
        : settle_sampling_frame(&call.points);
    if (frame_refusal != nullptr) {
        set_call_error(error, "projwarp:badFrame", "%s", frame_refusal);
        return;
    }

    mxArray* result = nullptr;
    try {
        if (resample_pages(projwarp_gateway, image, geometry, 0.0f, &result, error, &call)) {
            plhs[0] = result;
            return;
        }
    } catch (const std::exception& failure) {
        // The buffers of the call are released by now.
        const char* id = exception_id(failure, projwarp_ids, projwarp_ids.internal);
        describe_failure(failure, id, projwarp_ids, error);
    }
    if (result != nullptr) {
        mxDestroyArray(result);
    }
}

}  // namespace

WARP_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    call_error error = {nullptr, {0}};
    run_projwarp(nlhs, plhs, nrhs, prhs, &error);
    if (error.id != nullptr) {
        mexErrMsgIdAndTxt(error.id, "%s", error.message);
    }
}
