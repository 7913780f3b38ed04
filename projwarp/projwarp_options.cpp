#include "common/exact_arithmetic.h"
#include "projwarp/projwarp_options.h"

#include <cmath>

#include "common/option_names.h"
#include "common/thread_option.h"
#include "common/output_class_option.h"

namespace {

constexpr const char* kBadOption = "projwarp:badOption";

constexpr const char* kOptionNames[] = {"Frame", "Method", "Order", "KeysA", "Background", "Boundary",
    "OutputClass", "Threads", "Antialias"};
constexpr int kOptionCount = 9;
enum option_index {
    kFrame,
    kMethod,
    kOrder,
    kKeysA,
    kBackground,
    kBoundary,
    kOutputClass,
    kThreads,
    kAntialias
};

constexpr const char* kFrameNames[] = {"sampling", "output"};
constexpr const char* kMethodNames[] = {"nearest", "linear", "keys", "spline"};
// In boundary_mode's order.
constexpr const char* kBoundaryNames[] = {"fill", "replicate", "symmetric", "mirror", "circular"};
enum method_index {
    kNearest,
    kLinear,
    kKeys,
    kSpline
};

constexpr double kKeysAMin = -3.0;
constexpr double kKeysAMax = 0.0;

// The text value of option `name`, matched against `values`; false with the
// error set when it is not text or not one of them.
bool text_choice(const option_argument& value, const char* name, const char* const* values,
    int count, const char* expected, int* choice, call_error* error)
{
    const int k = value.text != nullptr ? match_option_name(value.text, values, count) : -1;
    if (k < 0) {
        set_call_error(error, kBadOption, "the value of '%s' must be %s", name, expected);
        return false;
    }
    *choice = k;
    return true;
}

// A real finite scalar that converts to a finite single.
bool finite_single(const option_argument& value, const char* name, float* result,
    call_error* error)
{
    const float converted = static_cast<float>(value.number);
    if (value.text != nullptr || !value.real_scalar || !std::isfinite(converted)) {
        set_call_error(error, kBadOption, "the value of '%s' must be a finite real scalar", name);
        return false;
    }
    *result = converted;
    return true;
}

}  // namespace

projwarp_settings default_projwarp_settings()
{
    return projwarp_settings{3, -0.5f, 0.0f, false, boundary_mode::kFill, false, 1, false};
}

bool parse_projwarp_options(const option_argument* arguments, int count,
    projwarp_settings* settings, call_error* error)
{
    int method = kSpline;
    bool order_given = false;
    bool keys_a_given = false;
    int32_t spline_order = 3;
    for (int k = 0; k < count; k += 2) {
        const option_argument& name = arguments[k];
        if (name.text == nullptr) {
            set_call_error(error, kBadOption, "option names must be text, a character row vector (argument %d)", k + 4);
            return false;
        }
        if (*name.text == '\0') {
            set_call_error(error, kBadOption, "the option name (argument %d) is empty", k + 4);
            return false;
        }
        const int option = match_option_name(name.text, kOptionNames, kOptionCount);
        if (option == -2) {
            set_call_error(error, kBadOption, "the option name '%.64s' is ambiguous", name.text);
            return false;
        }
        if (option < 0) {
            set_call_error(error, kBadOption,
                "unknown option '%.64s'; the options are 'Frame', 'Method', 'Order', 'KeysA', "
                "'Background', 'Boundary', 'OutputClass', 'Threads' and 'Antialias'",
                name.text);
            return false;
        }
        const char* canonical = kOptionNames[option];
        if (k + 1 >= count) {
            set_call_error(error, kBadOption, "the option '%s' has no value", canonical);
            return false;
        }
        const option_argument& value = arguments[k + 1];
        switch (option) {
        case kFrame: {
            int frame = 0;
            if (!text_choice(value, canonical, kFrameNames, 2, "'sampling' or 'output'", &frame,
                    error)) {
                return false;
            }
            settings->frame_in_output = frame == 1;
            break;
        }
        case kMethod:
            if (!text_choice(value, canonical, kMethodNames, 4,
                    "'nearest', 'linear', 'keys' or 'spline'", &method, error)) {
                return false;
            }
            break;
        case kOrder: {
            const double n = value.number;
            if (value.text != nullptr || !value.real_scalar
                || !(n == 3 || n == 5 || n == 7 || n == 9 || n == 11)) {
                set_call_error(error, kBadOption, "the value of 'Order' must be 3, 5, 7, 9 or 11");
                return false;
            }
            spline_order = static_cast<int32_t>(n);
            order_given = true;
            break;
        }
        case kBoundary: {
            int boundary = 0;
            if (!text_choice(value, canonical, kBoundaryNames, 5,
                    "'fill', 'replicate', 'symmetric', 'mirror' or 'circular'", &boundary, error)) {
                return false;
            }
            settings->boundary = static_cast<boundary_mode>(boundary);
            break;
        }
        case kKeysA:
            // Within [-3, 0] Keys' kernel keeps the shape of an
            // interpolation kernel: its central lobe falls monotonically
            // from 1 at 0 to 0 at 1, and its outer lobes are never positive
            // and at most 4|a|/27 deep, so every weight is finite and at
            // most 1 in size. Below -3 the kernel rises above 1 beside its
            // centre; above 0 it turns negative inside its central lobe and
            // positive outside it; and far out the weights overflow single.
            if (value.text != nullptr || !value.real_scalar
                || !(value.number >= kKeysAMin && value.number <= kKeysAMax)) {
                set_call_error(error, kBadOption,
                    "the value of 'KeysA' must be a real scalar from -3 to 0 (-0.5 is Keys' "
                    "third-order choice; -0.75 and -1 are sharper)");
                return false;
            }
            settings->keys_a = static_cast<float>(value.number);
            keys_a_given = true;
            break;
        case kOutputClass: {
            const int same = match_output_class(value);
            if (same < 0) {
                set_call_error(error, kBadOption, "the value of 'OutputClass' must be 'single' or 'same'");
                return false;
            }
            settings->same_class = same == 1;
            break;
        }
        case kAntialias:
            if (!read_switch_value(value, &settings->antialias)) {
                set_call_error(error, kBadOption, "the value of 'Antialias' must be true or false (1 or 0)");
                return false;
            }
            break;
        case kThreads:
            if (!read_thread_count(value, &settings->threads)) {
                set_call_error(error, kBadOption,
                    "the value of 'Threads' must be " WARP_THREADS_EXPECTED);
                return false;
            }
            break;
        default:
            if (!finite_single(value, canonical, &settings->background, error)) {
                return false;
            }
            break;
        }
    }
    // An option that the method would ignore is more likely a mistake than
    // something meant.
    if (order_given && method != kSpline) {
        set_call_error(error, kBadOption, "'Order' goes with the method 'spline' only");
        return false;
    }
    if (keys_a_given && method != kKeys) {
        set_call_error(error, kBadOption, "'KeysA' goes with the method 'keys' only");
        return false;
    }
    const int32_t orders[] = {0, 1, -3, spline_order};
    settings->order = orders[method];
    return true;
}
