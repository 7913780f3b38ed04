#pragma once

// The body of a module call that both gateways share: the checks, the one
// copy in, the page loop over the core and the one copy out. It talks to the
// host through its MEX interface, so only the host modules include it.

#include <cstdint>
#include <exception>
#include <limits>
#include <type_traits>
#include <vector>

#include "mex.h"

#include "common/call_checks.h"
#include "common/call_error.h"
#include "common/element_count.h"
#include "common/host_layout.h"
#include "common/pixel_buffer.h"

// The only symbol a module exports.
#if defined(_WIN32)
#define WARP_MEX_ENTRY extern "C" __declspec(dllexport)
#else
#define WARP_MEX_ENTRY extern "C" __attribute__((visibility("default")))
#endif

// One page through a module's core.
using page_resampler = void (*)(const PixelBuffer& input, int32_t width, int32_t height,
    float parameter, PixelBuffer& output, int32_t* out_width, int32_t* out_height);

struct module_gateway {
    module_ids ids;
    const char* usage;           // how the call is written, for the messages
    const char* parameter_name;  // what the second input is
    // Why a value of the second input is refused, or null when it is accepted.
    const char* (*parameter_refusal)(float value);
    // Whether the core's std::invalid_argument is a refusal of the parameter.
    bool invalid_argument_is_parameter;
    page_resampler resample;
};

// Calls visit with a null pointer of the element type of a numeric or logical
// class; returns false for any other class.
template <typename Visit>
bool visit_element_type(mxClassID class_id, Visit&& visit)
{
    switch (class_id) {
    case mxSINGLE_CLASS: visit(static_cast<float*>(nullptr)); return true;
    case mxDOUBLE_CLASS: visit(static_cast<double*>(nullptr)); return true;
    case mxINT8_CLASS: visit(static_cast<int8_t*>(nullptr)); return true;
    case mxUINT8_CLASS: visit(static_cast<uint8_t*>(nullptr)); return true;
    case mxINT16_CLASS: visit(static_cast<int16_t*>(nullptr)); return true;
    case mxUINT16_CLASS: visit(static_cast<uint16_t*>(nullptr)); return true;
    case mxINT32_CLASS: visit(static_cast<int32_t*>(nullptr)); return true;
    case mxUINT32_CLASS: visit(static_cast<uint32_t*>(nullptr)); return true;
    case mxINT64_CLASS: visit(static_cast<int64_t*>(nullptr)); return true;
    case mxUINT64_CLASS: visit(static_cast<uint64_t*>(nullptr)); return true;
    case mxLOGICAL_CLASS: visit(static_cast<mxLogical*>(nullptr)); return true;
    default: return false;
    }
}

inline array_facts facts_of(const mxArray* array)
{
    array_facts facts;
    facts.numeric_or_logical = mxIsNumeric(array) || mxIsLogical(array);
    facts.complex = mxIsComplex(array);
    facts.sparse = mxIsSparse(array);
    facts.element_count = static_cast<int64_t>(mxGetNumberOfElements(array));
    return facts;
}

// The value of a real numeric or logical scalar, converted to single.
inline float scalar_as_single(const mxArray* scalar)
{
    float value = std::numeric_limits<float>::quiet_NaN();
    visit_element_type(mxGetClassID(scalar), [&](auto* tag) {
        using Element = std::remove_pointer_t<decltype(tag)>;
        value = static_cast<float>(*static_cast<const Element*>(mxGetData(scalar)));
    });
    return value;
}

inline void copy_page_in(const mxArray* image, const page_geometry& geometry, int32_t page,
    float* pixels)
{
    const size_t page_elements = static_cast<size_t>(geometry.rows) * geometry.columns;
    visit_element_type(mxGetClassID(image), [&](auto* tag) {
        using Element = std::remove_pointer_t<decltype(tag)>;
        const Element* data = static_cast<const Element*>(mxGetData(image));
        host_page_to_pixels(data + page_elements * page, geometry.rows, geometry.columns, pixels);
    });
}

// A real single array shaped like the image with each page out_height x
// out_width.
inline mxArray* create_result(const mxArray* image, int32_t out_width, int32_t out_height)
{
    const mwSize dim_count = mxGetNumberOfDimensions(image);
    if (dim_count <= 2) {
        return mxCreateNumericMatrix(out_height, out_width, mxSINGLE_CLASS, mxREAL);
    }
    const mwSize* image_dims = mxGetDimensions(image);
    std::vector<mwSize> dims(image_dims, image_dims + dim_count);
    dims[0] = out_height;
    dims[1] = out_width;
    return mxCreateNumericArray(dim_count, dims.data(), mxSINGLE_CLASS, mxREAL);
}

// Runs the core on every page. Throws what the cores throw; *result is set as
// soon as it exists, so that the caller can destroy it when a later page
// fails. Returns false, with the error set, for a result it refuses.
inline bool resample_pages(const module_gateway& module, const mxArray* image,
    const page_geometry& geometry, float parameter, mxArray** result, call_error* error)
{
    PixelBuffer input(element_count(geometry.columns, geometry.rows));
    PixelBuffer output;
    // An array of no pages still has a page shape, and the result's shape
    // comes from the core: it runs once on a page of zeros.
    const int32_t runs = geometry.pages > 0 ? geometry.pages : 1;
    int32_t out_width = 0;
    int32_t out_height = 0;
    float* result_data = nullptr;
    for (int32_t page = 0; page < runs; ++page) {
        if (geometry.pages > 0) {
            copy_page_in(image, geometry, page, input.data());
        }
        int32_t page_width = 0;
        int32_t page_height = 0;
        module.resample(input, geometry.columns, geometry.rows, parameter, output,
            &page_width, &page_height);
        if (page == 0) {
            if (!result_fits(page_width, page_height, geometry.pages)) {
                set_call_error(error, module.ids.too_large,
                    "the result would have more than 2^31 - 1 elements");
                return false;
            }
            out_width = page_width;
            out_height = page_height;
            *result = create_result(image, out_width, out_height);
            result_data = static_cast<float*>(mxGetData(*result));
        }
        const size_t out_elements = static_cast<size_t>(out_width) * out_height;
        if (page_width != out_width || page_height != out_height
            || output.size() != out_elements) {
            set_call_error(error, module.ids.internal, "the core returned an unexpected size");
            return false;
        }
        if (geometry.pages > 0) {
            pixels_to_host_page(output.data(), out_width, out_height,
                result_data + out_elements * page);
        }
    }
    return true;
}

// Everything of one call except raising the error, which the caller does
// once this has returned and nothing with a destructor is left.
inline void run_call(const module_gateway& module, int nlhs, mxArray* plhs[], int nrhs,
    const mxArray* prhs[], call_error* error)
{
    const module_ids& ids = module.ids;
    if (!check_counts(nlhs, nrhs, ids, module.usage, error)) {
        return;
    }
    const mxArray* image = prhs[0];
    const mxArray* parameter_array = prhs[1];
    if (!check_image(facts_of(image), ids, error)
        || !check_parameter(facts_of(parameter_array), module.parameter_name, ids, error)) {
        return;
    }
    const float parameter = scalar_as_single(parameter_array);
    if (const char* refusal = module.parameter_refusal(parameter)) {
        set_call_error(error, ids.bad_parameter, "the %s %s", module.parameter_name, refusal);
        return;
    }
    page_geometry geometry;
    if (!page_geometry_of(mxGetDimensions(image), mxGetNumberOfDimensions(image), &geometry)) {
        set_call_error(error, ids.too_large,
            "the image has a dimension or element count beyond 2^31 - 1");
        return;
    }

    mxArray* result = nullptr;
    try {
        if (resample_pages(module, image, geometry, parameter, &result, error)) {
            plhs[0] = result;
            return;
        }
    } catch (const std::exception& failure) {
        // The buffers of the call are released by now.
        const char* id = exception_id(failure, ids,
            module.invalid_argument_is_parameter ? ids.bad_parameter : ids.internal);
        const char* what = id == ids.out_of_memory ? "out of memory"
                           : id == ids.too_large   ? "the result is too large"
                                                   : "the call failed";
        set_call_error(error, id, "%s (%s)", what, failure.what());
    }
    if (result != nullptr) {
        mxDestroyArray(result);
    }
}
