#pragma once
#include "common/exact_arithmetic.h"

// The page loop of a call: the result's shape from the module's size rule,
// the result made, and every page of the image resampled into it in place.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "common/call_checks.h"
#include "common/call_error.h"
#include "common/fresh_pages.h"
#include "common/image_view.h"
#include "common/mex_api.h"
#include "common/mex_arguments.h"
#include "common/mex_class_pages.h"

// Runs the core on every page, reading the image and writing *result in
// place; an image of another class than single goes through one page of
// scratch, converted in memory order. page_size(width, height, &out_width,
// &out_height) is the size rule of one page, and resample_page(input,
// output) resamples one page into a view of that size. Throws what they
// throw; *result is set as soon as it exists, so that the caller can
// destroy it when a page fails. Returns false, with the error set, for a
// result it refuses. same_class: the result takes the image's class; where
// that is not single, resample_bands(input, out_width, out_height, sink)
// makes each page band by band for the store in that class
// (common/mex_class_pages.h).
template <typename PageSize, typename ResamplePage, typename ResampleBands>
bool resample_pages(const mxArray* image, const page_geometry& geometry, const module_ids& ids,
    PageSize&& page_size, ResamplePage&& resample_page, bool same_class,
    ResampleBands&& resample_bands, mxArray** result, call_error* error)
{
    // The shape comes from the size rule alone, so an image or a result with
    // no elements costs nothing of the image's size.
    int32_t out_width = 0;
    int32_t out_height = 0;
    page_size(geometry.columns, geometry.rows, &out_width, &out_height);
    if (!result_fits(out_width, out_height, geometry.pages)) {
        set_call_error(error, ids.too_large, "the result would have more than 2^31 - 1 elements");
        return false;
    }
    stored_class type = stored_class::kSingle;
    if (same_class && stored_class_of(mxGetClassID(image), &type)) {
        return resample_pages_in_class(image, geometry, ids, type, out_width, out_height,
            resample_bands, result, error);
    }
    try {
        *result = create_result_like(image, out_width, out_height, mxSINGLE_CLASS);
    } catch (const std::exception& failure) {
        // Octave's creator throws when it cannot allocate; MATLAB's ends the
        // call itself.
        set_call_error(error, ids.out_of_memory, "out of memory (%s)", failure.what());
        return false;
    }
    const size_t out_elements = static_cast<size_t>(out_width) * out_height;
    if (out_elements == 0 || geometry.pages == 0) {
        return true;
    }
    float* result_data = mxGetSingles(*result);
    // The cores write the fresh result whole; asked for huge pages, its
    // first writes fault once per 2 MiB instead of once per 4 KiB.
    advise_huge_pages(result_data,
        out_elements * static_cast<size_t>(geometry.pages) * sizeof(float));
    visit_single_pages(image, geometry, [&](int32_t page, const_image_view input) {
        resample_page(input,
            host_page_view(result_data + out_elements * static_cast<size_t>(page), out_height, out_width));
    });
    return true;
}
