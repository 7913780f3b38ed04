#pragma once
#include "common/exact_arithmetic.h"

// The page loop of a call whose result takes the image's class
// ('OutputClass', 'same') where that class is not single. No page is made
// whole in single: each is made a band of columns at a time into a buffer
// that stays in the second-level cache (common/column_bands.h), and every
// band is stored into the host's array of the result's class as soon as it
// is made (common/class_store.h), so the result's memory is written once, in
// its own class, and the single pixels never leave the caches.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "common/cache_line.h"
#include "common/call_checks.h"
#include "common/call_error.h"
#include "common/class_store.h"
#include "common/column_bands.h"
#include "common/fresh_pages.h"
#include "common/image_view.h"
#include "common/mex_api.h"
#include "common/mex_arguments.h"
#include "common/scratch_array.h"

// The store class of a host class the modules read; false for single, which
// the plain page loop writes in place, and for any class no image has.
inline bool stored_class_of(mxClassID id, stored_class* type)
{
    switch (id) {
    case mxDOUBLE_CLASS: *type = stored_class::kDouble; return true;
    case mxINT8_CLASS: *type = stored_class::kInt8; return true;
    case mxUINT8_CLASS: *type = stored_class::kUint8; return true;
    case mxINT16_CLASS: *type = stored_class::kInt16; return true;
    case mxUINT16_CLASS: *type = stored_class::kUint16; return true;
    case mxINT32_CLASS: *type = stored_class::kInt32; return true;
    case mxUINT32_CLASS: *type = stored_class::kUint32; return true;
    case mxINT64_CLASS: *type = stored_class::kInt64; return true;
    case mxUINT64_CLASS: *type = stored_class::kUint64; return true;
    case mxLOGICAL_CLASS: *type = stored_class::kLogical; return true;
    default: return false;
    }
}

// A real array of class id shaped like the image with each page
// out_height x out_width. A numeric one is left unset (the cores write or
// store every element); a logical one is made by the host's logical
// creator, which zeroes it (the typed-data API has no uninitialised logical
// array).
inline mxArray* create_result_like(const mxArray* image, int32_t out_width, int32_t out_height,
    mxClassID id)
{
    const mwSize dim_count = mxGetNumberOfDimensions(image);
    const mwSize* image_dims = mxGetDimensions(image);
    std::vector<mwSize> dims(image_dims, image_dims + dim_count);
    dims[0] = out_height;
    dims[1] = out_width;
    if (id == mxLOGICAL_CLASS) {
        return mxCreateLogicalArray(dim_count, dims.data());
    }
    return mxCreateUninitNumericArray(dim_count, dims.data(), id, mxREAL);
}

// The bytes of single pixels a band holds: a buffer this size stays in the
// second-level cache from its making to its store (measured on the three
// modules with bench/module_calls.sh: see README).
constexpr std::size_t kClassBandBytes = std::size_t{1024} << 10;

// Where the bands of one page go: its first element in the result, the
// page's rows and the result's class.
struct class_page_target {
    unsigned char* page;
    int32_t rows;
    stored_class type;
};

inline void store_band_in_class(void* context, int32_t first, int32_t columns, const float* band,
    std::ptrdiff_t column_step)
{
    const class_page_target& target = *static_cast<const class_page_target*>(context);
    const std::size_t rows = static_cast<std::size_t>(target.rows);
    const std::size_t column_bytes = rows * stored_class_bytes(target.type);
    for (int32_t c = 0; c < columns; ++c) {
        store_single_as(target.type, band + c * column_step, rows,
            target.page + (static_cast<std::size_t>(first) + c) * column_bytes);
    }
}

// Runs the core on every page into *result, an array of the image's class
// (type) that this makes; an image of another class than single goes
// through one page of scratch, converted in memory order, as in the plain
// page loop. resample_bands(input, out_width, out_height, sink) makes one
// page through the sink. Throws what it throws; *result is set as soon as
// it exists, so that the caller can destroy it when a page fails. Returns
// false with the error set when the result cannot be made.
template <typename ResampleBands>
bool resample_pages_in_class(const mxArray* image, const page_geometry& geometry, const module_ids& ids,
    stored_class type, int32_t out_width, int32_t out_height, ResampleBands&& resample_bands,
    mxArray** result, call_error* error)
{
    try {
        *result = create_result_like(image, out_width, out_height, mxGetClassID(image));
    } catch (const std::exception& failure) {
        set_call_error(error, ids.out_of_memory, "out of memory (%s)", failure.what());
        return false;
    }
    const std::size_t out_elements = static_cast<std::size_t>(out_width) * out_height;
    if (out_elements == 0 || geometry.pages == 0) {
        return true;
    }
    const std::size_t element_bytes = stored_class_bytes(type);
    unsigned char* result_data = static_cast<unsigned char*>(mxGetData(*result));
    advise_huge_pages(result_data, out_elements * static_cast<std::size_t>(geometry.pages) * element_bytes);
    // Columns a whole number of cache lines apart, as many as fill the band
    // (at least one, however tall the page).
    constexpr std::ptrdiff_t kLine = kCacheLineFloats;
    const std::ptrdiff_t column_step = (static_cast<std::ptrdiff_t>(out_height) + kLine - 1) / kLine * kLine;
    const std::size_t fitting = kClassBandBytes / (static_cast<std::size_t>(column_step) * sizeof(float));
    const int32_t band_columns = static_cast<int32_t>(
        std::max<std::size_t>(1, std::min<std::size_t>(fitting, static_cast<std::size_t>(out_width))));
    const scratch_array<float> band = make_scratch_array<float>(
        static_cast<std::size_t>(band_columns) * static_cast<std::size_t>(column_step));
    class_page_target target{nullptr, out_height, type};
    const column_band_sink sink{band.get(), column_step, band_columns, &target, store_band_in_class};
    visit_single_pages(image, geometry, [&](int32_t page, const_image_view input) {
        target.page = result_data + out_elements * static_cast<std::size_t>(page) * element_bytes;
        resample_bands(input, out_width, out_height, sink);
    });
    return true;
}
