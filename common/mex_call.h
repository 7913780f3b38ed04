#pragma once

// The body of a module call that both gateways share: the checks, the
// result's shape from the core's size rule, and the page loop in which the
// core reads the host's image and writes the host's result in place. It
// talks to the host through its MEX interface, so only the host modules
// include it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "mex.h"

#include "common/call_checks.h"
#include "common/call_error.h"
#include "common/host_layout.h"
#include "common/image_view.h"

// One source for both hosts: the typed-data array API (mxGetSingles, ...,
// 64-bit dimensions) that MATLAB has from R2018a on and Octave from 7 on.
// Octave's mex.h gives it under -DMX_HAS_INTERLEAVED_COMPLEX=1, MATLAB's
// under `mex -R2018a` (matlab_add_mex(... R2018a) in CMake).
#if !MX_HAS_INTERLEAVED_COMPLEX
#error "the modules need the typed-data MEX API: build with -DMX_HAS_INTERLEAVED_COMPLEX=1 (Octave) or mex -R2018a (MATLAB)"
#endif

// The only symbol a module exports.
#if defined(_WIN32)
#define WARP_MEX_ENTRY extern "C" __declspec(dllexport)
#else
#define WARP_MEX_ENTRY extern "C" __attribute__((visibility("default")))
#endif

struct module_gateway {
    module_ids ids;
    const char* usage;           // how the call is written, for the messages
    const char* parameter_name;  // what the second input is
    // Why a value of the second input is refused, or null when it is accepted.
    const char* (*parameter_refusal)(float value);
    // Whether the core's std::invalid_argument is a refusal of the parameter.
    bool invalid_argument_is_parameter;
    // The core's size rule: the result page of a width x height page. Throws
    // what the core throws for a size it cannot make.
    void (*page_size)(int32_t width, int32_t height, float parameter, int32_t* out_width,
        int32_t* out_height);
    // One page through the core; output has the size page_size gives.
    void (*resample)(const_image_view input, float parameter, image_view output);
};

// Calls visit with the array's data as a pointer to its element type, for a
// numeric or logical class; returns false for any other class.
template <typename Visit>
bool visit_typed_data(const mxArray* array, Visit&& visit)
{
    switch (mxGetClassID(array)) {
    case mxSINGLE_CLASS: visit(static_cast<const mxSingle*>(mxGetSingles(array))); return true;
    case mxDOUBLE_CLASS: visit(static_cast<const mxDouble*>(mxGetDoubles(array))); return true;
    case mxINT8_CLASS: visit(static_cast<const mxInt8*>(mxGetInt8s(array))); return true;
    case mxUINT8_CLASS: visit(static_cast<const mxUint8*>(mxGetUint8s(array))); return true;
    case mxINT16_CLASS: visit(static_cast<const mxInt16*>(mxGetInt16s(array))); return true;
    case mxUINT16_CLASS: visit(static_cast<const mxUint16*>(mxGetUint16s(array))); return true;
    case mxINT32_CLASS: visit(static_cast<const mxInt32*>(mxGetInt32s(array))); return true;
    case mxUINT32_CLASS: visit(static_cast<const mxUint32*>(mxGetUint32s(array))); return true;
    case mxINT64_CLASS: visit(static_cast<const mxInt64*>(mxGetInt64s(array))); return true;
    case mxUINT64_CLASS: visit(static_cast<const mxUint64*>(mxGetUint64s(array))); return true;
    case mxLOGICAL_CLASS: visit(static_cast<const mxLogical*>(mxGetLogicals(array))); return true;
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
    visit_typed_data(scalar, [&](const auto* data) { value = static_cast<float>(data[0]); });
    return value;
}

// A real single array shaped like the image with each page out_height x
// out_width. Its elements are left unset: the cores write every one.
inline mxArray* create_result(const mxArray* image, int32_t out_width, int32_t out_height)
{
    const mwSize dim_count = mxGetNumberOfDimensions(image);
    if (dim_count <= 2) {
        return mxCreateUninitNumericMatrix(out_height, out_width, mxSINGLE_CLASS, mxREAL);
    }
    const mwSize* image_dims = mxGetDimensions(image);
    std::vector<mwSize> dims(image_dims, image_dims + dim_count);
    dims[0] = out_height;
    dims[1] = out_width;
    return mxCreateUninitNumericArray(dim_count, dims.data(), mxSINGLE_CLASS, mxREAL);
}

// Runs the core on every page, reading the image and writing *result in
// place; an image of another class than single goes through one page of
// scratch, converted in memory order. Throws what the cores throw; *result
// is set as soon as it exists, so that the caller can destroy it when a page
// fails. Returns false, with the error set, for a result it refuses.
inline bool resample_pages(const module_gateway& module, const mxArray* image,
    const page_geometry& geometry, float parameter, mxArray** result, call_error* error)
{
    // The shape comes from the size rule alone, so an image or a result with
    // no elements costs nothing of the image's size.
    int32_t out_width = 0;
    int32_t out_height = 0;
    module.page_size(geometry.columns, geometry.rows, parameter, &out_width, &out_height);
    if (!result_fits(out_width, out_height, geometry.pages)) {
        set_call_error(error, module.ids.too_large,
            "the result would have more than 2^31 - 1 elements");
        return false;
    }
    try {
        *result = create_result(image, out_width, out_height);
    } catch (const std::exception& failure) {
        // Octave's creator throws when it cannot allocate; MATLAB's ends the
        // call itself.
        set_call_error(error, module.ids.out_of_memory, "out of memory (%s)", failure.what());
        return false;
    }
    const size_t in_elements = static_cast<size_t>(geometry.rows) * geometry.columns;
    const size_t out_elements = static_cast<size_t>(out_width) * out_height;
    if (out_elements == 0 || geometry.pages == 0) {
        return true;
    }
    float* result_data = mxGetSingles(*result);
    visit_typed_data(image, [&](const auto* data) {
        using Element = std::remove_const_t<std::remove_pointer_t<decltype(data)>>;
        std::unique_ptr<float[]> converted;
        if (!std::is_same_v<Element, float>) {
            converted.reset(new float[in_elements]);  // not filled: written whole per page
        }
        for (int32_t page = 0; page < geometry.pages; ++page) {
            const Element* page_data = data + in_elements * static_cast<size_t>(page);
            const float* pixels = nullptr;
            if constexpr (std::is_same_v<Element, float>) {
                pixels = page_data;
            } else {
                convert_to_single(page_data, in_elements, converted.get());
                pixels = converted.get();
            }
            module.resample(host_page_view(pixels, geometry.rows, geometry.columns), parameter,
                host_page_view(result_data + out_elements * static_cast<size_t>(page), out_height,
                    out_width));
        }
    });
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
