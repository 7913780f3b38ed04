// Host entry point of projwarp:
//   J = projwarp(I, P, OUTSIZE) and J = projwarp(I, P, OUTSIZE, NAME, VALUE, ...).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/mex_call.h"
#include "common/option_names.h"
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

// The trailing arguments as the option parser takes them. A character row
// vector becomes its text (texts[k] owns it; any character outside plain
// ASCII becomes '?', which no name or value contains); a real numeric or
// logical scalar becomes its value.
void read_option_arguments(int count, const mxArray* const* arrays,
    std::vector<std::string>* texts, std::vector<option_argument>* arguments)
{
    texts->assign(static_cast<std::size_t>(count), std::string());
    arguments->assign(static_cast<std::size_t>(count), option_argument{nullptr, false, 0.0});
    for (int k = 0; k < count; ++k) {
        const mxArray* array = arrays[k];
        option_argument& argument = (*arguments)[k];
        const bool row_text = mxIsChar(array) && mxGetNumberOfDimensions(array) == 2
            && (mxGetM(array) == 1 || mxGetNumberOfElements(array) == 0);
        if (row_text) {
            using code_unit = std::make_unsigned_t<mxChar>;
            const mxChar* chars = mxGetChars(array);
            std::string& text = (*texts)[k];
            text.resize(mxGetNumberOfElements(array));
            for (std::size_t i = 0; i < text.size(); ++i) {
                const auto code = static_cast<uint32_t>(static_cast<code_unit>(chars[i]));
                text[i] = code >= 0x20 && code < 0x7f ? static_cast<char>(code) : '?';
            }
            argument.text = text.c_str();
            continue;
        }
        argument.real_scalar = (mxIsNumeric(array) || mxIsLogical(array)) && !mxIsComplex(array)
            && !mxIsSparse(array) && mxGetNumberOfElements(array) == 1;
        if (argument.real_scalar) {
            read_as_double(array, 1, &argument.number);
        }
    }
}

// Fills *result, shaped like the image with out_rows x out_columns pages,
// with every page of the image warped on its own. The core reads each page
// of a single image in place and writes the result in place; another class
// goes through one page of scratch, converted in memory order. An empty
// image is sampled nowhere, so its result is all background. *result is set
// as soon as it exists, so that the caller can destroy it when a page fails.
bool warp_pages(const mxArray* image, const page_geometry& geometry, int32_t out_rows,
    int32_t out_columns, const projwarp_points& points, const projwarp_settings& settings,
    mxArray** result, call_error* error)
{
    if (!result_fits(out_columns, out_rows, geometry.pages)) {
        set_call_error(error, projwarp_ids.too_large,
            "the result would have more than 2^31 - 1 elements");
        return false;
    }
    try {
        *result = create_result(image, out_columns, out_rows);
    } catch (const std::exception& failure) {
        set_call_error(error, projwarp_ids.out_of_memory, "out of memory (%s)", failure.what());
        return false;
    }
    const std::size_t in_elements = static_cast<std::size_t>(geometry.rows) * geometry.columns;
    const std::size_t out_elements = static_cast<std::size_t>(out_rows) * out_columns;
    if (out_elements == 0 || geometry.pages == 0) {
        return true;
    }
    float* result_data = mxGetSingles(*result);
    if (in_elements == 0) {
        std::fill(result_data, result_data + out_elements * static_cast<std::size_t>(geometry.pages),
            settings.background);
        return true;
    }
    visit_typed_data(image, [&](const auto* data) {
        using Element = std::remove_const_t<std::remove_pointer_t<decltype(data)>>;
        std::unique_ptr<float[]> converted;
        if (!std::is_same_v<Element, float>) {
            converted.reset(new float[in_elements]);  // not filled: written whole per page
        }
        for (int32_t page = 0; page < geometry.pages; ++page) {
            const Element* page_data = data + in_elements * static_cast<std::size_t>(page);
            const float* pixels = nullptr;
            if constexpr (std::is_same_v<Element, float>) {
                pixels = page_data;
            } else {
                convert_to_single(page_data, in_elements, converted.get());
                pixels = converted.get();
            }
            projwarp_resample_view(host_page_view(pixels, geometry.rows, geometry.columns),
                host_page_view(result_data + out_elements * static_cast<std::size_t>(page),
                    out_rows, out_columns),
                points, settings);
        }
    });
    return true;
}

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
    projwarp_points points{};
    int32_t out_rows = 0;
    int32_t out_columns = 0;
    if (!read_points(prhs[1], &points, error)
        || !read_size(prhs[2], &out_rows, &out_columns, error)) {
        return;
    }
    projwarp_settings settings = default_projwarp_settings();
    try {
        std::vector<std::string> texts;
        std::vector<option_argument> arguments;
        read_option_arguments(nrhs - kFixedInputs, prhs + kFixedInputs, &texts, &arguments);
        if (!parse_projwarp_options(arguments.data(), nrhs - kFixedInputs, &settings, error)) {
            return;
        }
    } catch (const std::exception& failure) {
        // Only the copies of the option texts allocate here.
        set_call_error(error, exception_id(failure, projwarp_ids, projwarp_ids.internal),
            "the options could not be read (%s)", failure.what());
        return;
    }
    page_geometry geometry;
    if (!page_geometry_of(mxGetDimensions(image), mxGetNumberOfDimensions(image), &geometry)) {
        set_call_error(error, projwarp_ids.too_large,
            "the image has a dimension or element count beyond 2^31 - 1");
        return;
    }
    if (settings.frame_in_output
        && !output_frame_invertible(points, geometry.columns, geometry.rows)) {
        set_call_error(error, "projwarp:badFrame",
            "the points give an output frame that cannot be inverted (collinear corners, or a "
            "fourth point that folds the frame)");
        return;
    }

    mxArray* result = nullptr;
    try {
        if (warp_pages(image, geometry, out_rows, out_columns, points, settings, &result, error)) {
            plhs[0] = result;
            return;
        }
    } catch (const std::exception& failure) {
        // The buffers of the call are released by now.
        const char* id = exception_id(failure, projwarp_ids, projwarp_ids.internal);
        const char* what = id == projwarp_ids.out_of_memory ? "out of memory"
                           : id == projwarp_ids.too_large   ? "the result is too large"
                                                            : "the call failed";
        set_call_error(error, id, "%s (%s)", what, failure.what());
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
