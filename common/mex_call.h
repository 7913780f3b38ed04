#pragma once
#include "common/exact_arithmetic.h"

// The order of a module call, which every gateway shares: the counts, the
// image, the module's own inputs, its options, the image's shape, then the
// page loop, and the error raised once nothing with a destructor is left.
// A module describes itself in a module_gateway and keeps what one call
// reads in a plain block of its own (Call), which the steps fill in turn;
// the block's member `settings` is the module's options block, whose
// `same_class` says whether the result takes the image's class
// ('OutputClass', 'same').

#include <exception>
#include <type_traits>

#include "common/call_checks.h"
#include "common/call_error.h"
#include "common/column_bands.h"
#include "common/image_view.h"
#include "common/mex_api.h"
#include "common/host_interrupt.h"
#include "common/mex_arguments.h"
#include "common/mex_options.h"
#include "common/mex_pages.h"
#include "common/option_names.h"

template <typename Call>
struct module_gateway {
    module_ids ids;
    const char* usage;  // how the call is written, for the messages
    int fixed_inputs;   // the image and the inputs after it that every call gives
    // Whether the cores' std::invalid_argument is a refusal of the call's
    // parameter (ids.bad_parameter) rather than a fault (ids.internal).
    bool invalid_argument_is_parameter;
    // Reads the fixed inputs after the image (inputs[1] on; inputs[0] is the
    // image) into *call; false with the error set for one it refuses.
    bool (*read_inputs)(const mxArray* const* inputs, const module_ids& ids, Call* call,
        call_error* error);
    // The module's options reader (its *_options.h), which reads the
    // arguments after the fixed inputs into call.settings. Null for a module
    // that takes no options, so that any further input is a wrong count.
    bool (*read_options)(const option_argument* arguments, int count,
        decltype(Call::settings)* settings, call_error* error);
    // What of the call depends on the image's sides, settled or refused
    // once they are known. Null where nothing does.
    bool (*settle_for_image)(const page_geometry& geometry, Call* call, call_error* error);
    // The core's size rule: the result page of a width x height page. Throws
    // what the core throws for a size it cannot make.
    void (*page_size)(int32_t width, int32_t height, const Call& call, int32_t* out_width,
        int32_t* out_height);
    // One page through the core; output has the size page_size gives.
    void (*resample_page)(const_image_view input, const Call& call, image_view output);
    // One page through the core band by band into the sink
    // (common/column_bands.h), the result's page being out_width x
    // out_height: what a result of another class than single is made by.
    void (*resample_bands)(const_image_view input, const Call& call, int32_t out_width,
        int32_t out_height, const column_band_sink& sink);
};

// Everything of one call except raising the error, which serve_call does
// once this has returned and nothing with a destructor is left. *call holds
// the module's defaults and takes what the call reads.
template <typename Call>
void run_call(const module_gateway<Call>& module, int nlhs, mxArray* plhs[], int nrhs,
    const mxArray* prhs[], Call* call, call_error* error)
{
    const module_ids& ids = module.ids;
    const int fixed = module.fixed_inputs;
    if (!check_counts(nlhs, nrhs, fixed, module.read_options != nullptr, ids, module.usage,
            error)) {
        return;
    }
    const mxArray* image = prhs[0];
    if (!check_image(facts_of(image), ids, error) || !module.read_inputs(prhs, ids, call, error)) {
        return;
    }
    const auto read_options = [&](const option_argument* arguments, int count,
                                  call_error* option_error) {
        return module.read_options(arguments, count, &call->settings, option_error);
    };
    if (nrhs > fixed
        && !read_trailing_options(nrhs - fixed, prhs + fixed, ids, read_options, error)) {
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
    if (module.settle_for_image != nullptr && !module.settle_for_image(geometry, call, error)) {
        return;
    }

    mxArray* result = nullptr;
    try {
        const auto page_size = [&](int32_t width, int32_t height, int32_t* out_width,
                                   int32_t* out_height) {
            module.page_size(width, height, *call, out_width, out_height);
        };
        const auto resample_page = [&](const_image_view input, image_view output) {
            module.resample_page(input, *call, output);
        };
        const auto resample_bands = [&](const_image_view input, int32_t out_width,
                                        int32_t out_height, const column_band_sink& sink) {
            module.resample_bands(input, *call, out_width, out_height, sink);
        };
        if (resample_pages(image, geometry, ids, page_size, resample_page, call->settings.same_class,
                resample_bands, &result, error)) {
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

// The whole of a module's mexFunction, given the call block with the
// module's defaults. The host's error function may leave by a long jump,
// so the block is plain data, like the error record.
template <typename Call>
void serve_call(const module_gateway<Call>& module, Call call, int nlhs, mxArray* plhs[],
    int nrhs, const mxArray* prhs[])
{
    static_assert(std::is_trivially_destructible_v<Call>,
        "a call block must need no destructor: the host's error may skip it");
    call_error error = {nullptr, {0}};
    run_call(module, nlhs, plhs, nrhs, prhs, &call, &error);
    if (error.id != nullptr) {
        mexErrMsgIdAndTxt(error.id, "%s", error.message);
    }
}
