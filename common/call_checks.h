#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>

#include "common/call_error.h"

// Checks of a module call that run before anything is copied. They see the
// host's arrays only through these facts, so they are the same for every host.

struct array_facts {
    bool numeric_or_logical;
    bool complex;
    bool sparse;
    int64_t element_count;
};

// An image as the cores see it: pages of rows x columns, each resampled on
// its own (a 2-D image is one page; an RGB image has three).
struct page_geometry {
    int32_t rows;
    int32_t columns;
    int32_t pages;
};

// fixed_inputs: the inputs every call gives, the image first (one to four). takes_options: the module reads options after them, so only fewer
// is a wrong count; the options themselves are its to check.
inline bool check_counts(int nlhs, int nrhs, int fixed_inputs, bool takes_options,
    const module_ids& ids, const char* usage, call_error* error)
{
    static const char* const count_words[] = {"no", "one", "two", "three", "four"};
    if (takes_options ? nrhs < fixed_inputs : nrhs != fixed_inputs) {
        set_call_error(error, ids.nargin, "expects %s %s inputs, %s; got %d",
            takes_options ? "at least" : "exactly", count_words[fixed_inputs], usage, nrhs);
        return false;
    }
    if (nlhs > 1) {
        set_call_error(error, ids.nargout, "returns one output; %d were requested", nlhs);
        return false;
    }
    return true;
}

inline bool check_image(const array_facts& image, const module_ids& ids, call_error* error)
{
    const char* fault = !image.numeric_or_logical ? "must be a numeric or logical array"
        : image.complex                           ? "must be real, not complex"
        : image.sparse                            ? "must be a full array, not sparse"
                                                  : nullptr;
    if (fault != nullptr) {
        set_call_error(error, ids.bad_image, "the image %s", fault);
        return false;
    }
    return true;
}

inline bool check_parameter(const array_facts& parameter, const char* name,
    const module_ids& ids, call_error* error)
{
    const char* fault = !parameter.numeric_or_logical ? "must be numeric or logical"
        : parameter.complex                           ? "must be real, not complex"
        : parameter.sparse                            ? "must be full, not sparse"
        : parameter.element_count != 1                ? "must be a scalar"
                                                      : nullptr;
    if (fault != nullptr) {
        set_call_error(error, ids.bad_parameter, "the %s %s", name, fault);
        return false;
    }
    return true;
}

// Splits the host's dimensions into pages. Every size the cores and a
// 32-bit host interface see must fit in int32_t: each dimension, the page
// count and the element count of the whole array.
template <typename Size>
bool page_geometry_of(const Size* dims, size_t dim_count, page_geometry* geometry)
{
    int64_t elements = 1;
    int64_t pages = 1;
    bool empty = false;
    bool no_pages = false;
    for (size_t d = 0; d < dim_count; ++d) {
        const int64_t extent = static_cast<int64_t>(dims[d]);
        if (extent < 0 || extent > INT32_MAX) {
            return false;
        }
        if (extent == 0) {
            empty = true;
            no_pages = no_pages || d >= 2;
        }
        // Saturating products; a zero anywhere makes both zero below.
        elements = elements > INT32_MAX ? elements : elements * extent;
        if (d >= 2) {
            pages = pages > INT32_MAX ? pages : pages * extent;
        }
    }
    if (empty) {
        elements = 0;
    }
    if (no_pages) {
        pages = 0;
    }
    if (elements > INT32_MAX || pages > INT32_MAX) {
        return false;
    }
    geometry->rows = dim_count > 0 ? static_cast<int32_t>(dims[0]) : 1;
    geometry->columns = dim_count > 1 ? static_cast<int32_t>(dims[1]) : 1;
    geometry->pages = static_cast<int32_t>(pages);
    return true;
}

// Whether pages results of out_width x out_height fit in one host array.
inline bool result_fits(int32_t out_width, int32_t out_height, int32_t pages)
{
    const int64_t elements = static_cast<int64_t>(out_width) * out_height * pages;
    return out_width >= 0 && out_height >= 0 && elements <= INT32_MAX;
}
