#pragma once
#include "common/exact_arithmetic.h"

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
#include "common/fresh_pages.h"
#include "common/host_layout.h"
#include "common/image_view.h"
#include "common/option_names.h"
#include "common/scratch_array.h"
#include "common/value_text.h"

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

    // A module that takes options after its two inputs sets these three (and
    // may leave the two above null); one that takes none leaves them null
    // and refuses any third input. read_options reads the trailing arguments
    // into *settings, the module's own settings block that its entry point
    // hands to run_call already holding the defaults; the size rule and the
    // page resampler below then get the block in place of the two above.
    bool (*read_options)(const option_argument* arguments, int count, void* settings,
        call_error* error) = nullptr;
    void (*page_size_with)(int32_t width, int32_t height, float parameter, const void* settings,
        int32_t* out_width, int32_t* out_height) = nullptr;
    void (*resample_with)(const_image_view input, float parameter, const void* settings,
        image_view output) = nullptr;
};

// Calls visit with the array's data as a pointer to its element type, for a
// numeric or logical class; returns false for any other class. The data is
// read through mxGetData, which both hosts give for every class: Octave
// holds a range (1:9), a diagonal matrix (eye(8)) or a permutation matrix
// in a compact form of its own, and its typed getters (mxGetDoubles,
// mxGetSingles) abort the whole process on such an array, where mxGetData
// first makes the full matrix it stands for, kept with the argument until
// the call returns.
template <typename Visit>
bool visit_typed_data(const mxArray* array, Visit&& visit)
{
    if (!mxIsNumeric(array) && !mxIsLogical(array)) {
        return false;
    }
    const void* data = mxGetData(array);
    switch (mxGetClassID(array)) {
    case mxSINGLE_CLASS: visit(static_cast<const mxSingle*>(data)); return true;
    case mxDOUBLE_CLASS: visit(static_cast<const mxDouble*>(data)); return true;
    case mxINT8_CLASS: visit(static_cast<const mxInt8*>(data)); return true;
    case mxUINT8_CLASS: visit(static_cast<const mxUint8*>(data)); return true;
    case mxINT16_CLASS: visit(static_cast<const mxInt16*>(data)); return true;
    case mxUINT16_CLASS: visit(static_cast<const mxUint16*>(data)); return true;
    case mxINT32_CLASS: visit(static_cast<const mxInt32*>(data)); return true;
    case mxUINT32_CLASS: visit(static_cast<const mxUint32*>(data)); return true;
    case mxINT64_CLASS: visit(static_cast<const mxInt64*>(data)); return true;
    case mxUINT64_CLASS: visit(static_cast<const mxUint64*>(data)); return true;
    case mxLOGICAL_CLASS: visit(static_cast<const mxLogical*>(data)); return true;
    default: return false;
    }
}

// Octave makes the full matrix of a range or a diagonal or permutation
// matrix on the first read of its data, and later reads give that copy.
// Where the array's columns or dimensions (mxGetN, mxGetDimensions) were
// asked for before that first read, Octave never frees the copy of them it
// made (16 bytes for a matrix). So an array whose data a call may read is
// read once before anything asks for its shape. Such a matrix is 2-D, so
// its rows (mxGetM, which keeps no copy) and its element count give its
// sides; one with a side no module reads, or with more than 2^31 - 1
// elements, is refused by its size unread, and is not made full here.
// For any other array the read costs nothing. Returns false, with the
// error set, when the full matrix cannot be made, which only memory can
// prevent.
constexpr int64_t longest_read_side = (int64_t{1} << 24) + 1;  // spinwarp's; 2^23 elsewhere

inline bool read_before_shape(const mxArray* array, const module_ids& ids, call_error* error)
{
    const int64_t elements = static_cast<int64_t>(mxGetNumberOfElements(array));
    const int64_t rows = static_cast<int64_t>(mxGetM(array));
    if (elements > INT32_MAX || rows > longest_read_side
        || (rows > 0 && elements / rows > longest_read_side)) {
        return true;
    }
    try {
        mxGetData(array);
    } catch (const std::exception& failure) {
        set_call_error(error, ids.out_of_memory, "out of memory for the full matrix (%s)",
            failure.what());
        return false;
    }
    return true;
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

// The value of a real numeric or logical scalar as the caller gave it, for
// repeating it in a message.
inline double scalar_as_given(const mxArray* scalar)
{
    double value = std::numeric_limits<double>::quiet_NaN();
    visit_typed_data(scalar, [&](const auto* data) { value = static_cast<double>(data[0]); });
    return value;
}

// The longest option text kept; a longer one is cut here, and so stays
// longer than every option name and matches none.
constexpr size_t option_text_capacity = 63;

// Reads one trailing argument: a char row vector, or an empty char array,
// as its text (held in text_buffer, option_text_capacity + 1 chars), else
// whether it is a real numeric or logical scalar and its value. The text is
// copied from the host's characters, not made by the host, so nothing is
// left to free on an error. A character outside printable ASCII, an
// embedded NUL among them, becomes '?', which no option name holds, so such
// a text matches none and is echoed readably. Octave's characters are the
// bytes of UTF-8, so the continuation bytes of a character (0x80 to 0xBF
// after another such byte) are dropped: 'Fr\u00e4me' reads 'Fr?me'.
inline option_argument read_option_argument(const mxArray* array, char* text_buffer)
{
    option_argument argument = {nullptr, false, 0.0};
    if (mxIsChar(array)) {
        const size_t length = mxGetNumberOfElements(array);
        if (length == 0 || (mxGetNumberOfDimensions(array) == 2 && mxGetM(array) == 1)) {
            const size_t kept = length < option_text_capacity ? length : option_text_capacity;
            const mxChar* chars = kept > 0 ? mxGetChars(array) : nullptr;
            size_t written = 0;
            bool after_non_ascii = false;
            for (size_t i = 0; i < kept; ++i) {
                using code_unit = std::make_unsigned_t<mxChar>;
                const unsigned code = static_cast<code_unit>(chars[i]);
                const bool printable = code >= 0x20 && code < 0x7f;
                if (!printable && after_non_ascii && code >= 0x80 && code <= 0xbf) {
                    continue;
                }
                text_buffer[written++] = printable ? static_cast<char>(code) : '?';
                after_non_ascii = code >= 0x80;
            }
            text_buffer[written] = '\0';
            argument.text = text_buffer;
        }
        return argument;
    }
    const array_facts facts = facts_of(array);
    argument.real_scalar = facts.numeric_or_logical && !facts.complex && !facts.sparse
                           && facts.element_count == 1;
    if (argument.real_scalar) {
        visit_typed_data(array, [&](const auto* data) {
            argument.number = static_cast<double>(data[0]);
        });
    }
    return argument;
}

// Reads the arguments after the two inputs into the module's settings.
// Returns false with the error set for a bad one.
inline bool read_trailing_options(const module_gateway& module, int count,
    const mxArray* const* arrays, void* settings, call_error* error)
{
    try {
        std::vector<option_argument> arguments(static_cast<size_t>(count));
        std::vector<char> texts(static_cast<size_t>(count) * (option_text_capacity + 1));
        for (int k = 0; k < count; ++k) {
            arguments[k] = read_option_argument(
                arrays[k], texts.data() + static_cast<size_t>(k) * (option_text_capacity + 1));
        }
        return module.read_options(arguments.data(), count, settings, error);
    } catch (const std::exception& failure) {
        set_call_error(error, module.ids.out_of_memory, "out of memory (%s)", failure.what());
        return false;
    }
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
// settings: the module's options block, for a module that reads options.
inline bool resample_pages(const module_gateway& module, const mxArray* image,
    const page_geometry& geometry, float parameter, mxArray** result, call_error* error,
    const void* settings = nullptr)
{
    // The shape comes from the size rule alone, so an image or a result with
    // no elements costs nothing of the image's size.
    int32_t out_width = 0;
    int32_t out_height = 0;
    if (module.read_options != nullptr) {
        module.page_size_with(geometry.columns, geometry.rows, parameter, settings, &out_width,
            &out_height);
    } else {
        module.page_size(geometry.columns, geometry.rows, parameter, &out_width, &out_height);
    }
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
    // The cores write the fresh result whole; asked for huge pages, its
    // first writes fault once per 2 MiB instead of once per 4 KiB.
    advise_huge_pages(result_data,
        out_elements * static_cast<size_t>(geometry.pages) * sizeof(float));
    visit_typed_data(image, [&](const auto* data) {
        using Element = std::remove_const_t<std::remove_pointer_t<decltype(data)>>;
        scratch_array<float> converted;
        if (!std::is_same_v<Element, float>) {
            converted = make_scratch_array<float>(in_elements);  // written whole per page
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
            const const_image_view input = host_page_view(pixels, geometry.rows, geometry.columns);
            const image_view output = host_page_view(
                result_data + out_elements * static_cast<size_t>(page), out_height, out_width);
            if (module.read_options != nullptr) {
                module.resample_with(input, parameter, settings, output);
            } else {
                module.resample(input, parameter, output);
            }
        }
    });
    return true;
}

// Everything of one call except raising the error, which the caller does
// once this has returned and nothing with a destructor is left. settings:
// the options block of a module that reads options, holding its defaults.
inline void run_call(const module_gateway& module, int nlhs, mxArray* plhs[], int nrhs,
    const mxArray* prhs[], call_error* error, void* settings = nullptr)
{
    const module_ids& ids = module.ids;
    if (!check_counts(nlhs, nrhs, ids, module.usage, error, module.read_options != nullptr)) {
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
        set_call_error(error, ids.bad_parameter, "the %s %s; got %s", module.parameter_name,
            refusal, refused_value_text(scalar_as_given(parameter_array), parameter).text);
        return;
    }
    if (nrhs > 2 && !read_trailing_options(module, nrhs - 2, prhs + 2, settings, error)) {
        return;
    }
    if (!read_before_shape(image, ids, error)) {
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
        if (resample_pages(module, image, geometry, parameter, &result, error, settings)) {
            plhs[0] = result;
            return;
        }
    } catch (const std::exception& failure) {
        // The buffers of the call are released by now.
        const char* id = exception_id(failure, ids,
            module.invalid_argument_is_parameter ? ids.bad_parameter : ids.internal);
        describe_failure(failure, id, ids, error);
    }
    if (result != nullptr) {
        mxDestroyArray(result);
    }
}
