#pragma once
#include "common/exact_arithmetic.h"

// Reading the host's input arrays: their class and data, the facts the
// call checks look at, and the values of scalars and short vectors.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <type_traits>

#include "common/call_checks.h"
#include "common/call_error.h"
#include "common/host_layout.h"
#include "common/image_view.h"
#include "common/mex_api.h"
#include "common/scratch_array.h"
#include "common/value_text.h"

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

// Calls visit_page(page, input) for every page of the image in turn, input
// a view of the page in single: the image's own data where it is single,
// else one page of scratch that each page is converted into, in memory
// order.
template <typename VisitPage>
void visit_single_pages(const mxArray* image, const page_geometry& geometry, VisitPage&& visit_page)
{
    const std::size_t in_elements = static_cast<std::size_t>(geometry.rows) * geometry.columns;
    visit_typed_data(image, [&](const auto* data) {
        using element_type = std::remove_const_t<std::remove_pointer_t<decltype(data)>>;
        scratch_array<float> converted;
        if (!std::is_same_v<element_type, float>) {
            converted = make_scratch_array<float>(in_elements);  // written whole per page
        }
        for (int32_t page = 0; page < geometry.pages; ++page) {
            const element_type* page_data = data + in_elements * static_cast<std::size_t>(page);
            const float* pixels = nullptr;
            if constexpr (std::is_same_v<element_type, float>) {
                pixels = page_data;
            } else {
                convert_to_single(page_data, in_elements, converted.get());
                pixels = converted.get();
            }
            visit_page(page, host_page_view(pixels, geometry.rows, geometry.columns));
        }
    });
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
constexpr int64_t kLongestReadSide = (int64_t{1} << 24) + 1;  // spinwarp's; 2^23 elsewhere

inline bool read_before_shape(const mxArray* array, const module_ids& ids, call_error* error)
{
    const int64_t elements = static_cast<int64_t>(mxGetNumberOfElements(array));
    const int64_t rows = static_cast<int64_t>(mxGetM(array));
    if (elements > INT32_MAX || rows > kLongestReadSide
        || (rows > 0 && elements / rows > kLongestReadSide)) {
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

// Numeric (not logical), real and full: what a vector of values must be.
inline bool is_real_full_numeric(const mxArray* array)
{
    return mxIsNumeric(array) && !mxIsComplex(array) && !mxIsSparse(array);
}

// The first `count` elements of a numeric or logical array, as doubles.
inline void read_as_double(const mxArray* array, std::size_t count, double* values)
{
    visit_typed_data(array, [&](const auto* data) {
        for (std::size_t k = 0; k < count; ++k) {
            values[k] = static_cast<double>(data[k]);
        }
    });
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

// Reads an input that must be a real scalar, named `name` in the messages,
// into *value as single. refusal says why a value is refused, or gives null
// for one that is taken; a refused value is repeated as the caller gave it.
// False with ids.bad_parameter for a refused input.
inline bool read_scalar_parameter(const mxArray* array, const char* name,
    const char* (*refusal)(float value), const module_ids& ids, float* value, call_error* error)
{
    if (!check_parameter(facts_of(array), name, ids, error)) {
        return false;
    }
    const float parameter = scalar_as_single(array);
    if (const char* why = refusal(parameter)) {
        set_call_error(error, ids.bad_parameter, "the %s %s; got %s", name, why,
            refused_value_text(scalar_as_given(array), parameter).text);
        return false;
    }
    *value = parameter;
    return true;
}
