/*
 * Turns the name-value pairs of a projwarp call into its settings block. One pass matches each
 * name to an index, and that index picks the check for the value. Most values go straight into the
 * caller's block, but the method and the spline order wait in locals until the pass ends, because
 * they are judged and combined together. The block must hold the defaults beforehand, since an
 * option that is not given leaves its field as it was. After a failure it may already hold values
 * from earlier pairs.
 */
#include "common/exact_arithmetic.h"
#include "projwarp/projwarp_options.h"

#include "common/boundary_option.h"
#include "common/option_names.h"
#include "common/option_values.h"
#include "common/output_class_option.h"
#include "common/thread_option.h"

namespace {

constexpr const char* kBadOption = "projwarp:badOption";

// Same order as option_index: a matched position indexes this table and selects the case in the
// switch.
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

// The position counts: 1, 'output', is what sets frame_in_output.
constexpr const char* kFrameNames[] = {"sampling", "output"};
// Same order as method_index and as the orders table at the end of parse_projwarp_options.
constexpr const char* kMethodNames[] = {"nearest", "linear", "keys", "spline"};
enum method_index {
    kNearest,
    kLinear,
    kKeys,
    kSpline
};

constexpr double kKeysAMin = -3.0;
constexpr double kKeysAMax = 0.0;

}  // namespace

projwarp_settings default_projwarp_settings()
{
    // Positional, so the values must follow the field order of projwarp_settings.
    return projwarp_settings{3, -0.5f, 0.0f, false, boundary_mode::kFill, false, 1, false};
}

bool parse_projwarp_options(const option_argument* arguments, int count,
    projwarp_settings* settings, call_error* error)
{
    // Without options these starting values give order 3, the same as the default block.
    int method = kSpline;
    bool order_given = false;
    bool keys_a_given = false;
    int32_t spline_order = 3;
    // Names sit at even k and their values at k + 1. A repeated name is read again and the later
    // value wins.
    for (int k = 0; k < count; k += 2) {
        const option_argument& name = arguments[k];
        if (name.text == nullptr) {
            // k counts from 0 after the three fixed inputs, so k = 0 is the call's argument 4.
            set_call_error(error, kBadOption, "option names must be text, a character row vector (argument %d)", k + 4);
            return false;
        }
        if (*name.text == '\0') {
            set_call_error(error, kBadOption, "the option name (argument %d) is empty", k + 4);
            return false;
        }
        const int option = match_option_name(name.text, kOptionNames, kOptionCount);
        // Tested before the general negative case, which would report an ambiguous name as
        // unknown.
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
        // Messages about the value quote the full name even when the caller shortened it.
        const char* canonical = kOptionNames[option];
        // Must come before arguments[k + 1] is touched: with count 3, k = 2 has a name but nothing
        // after it.
        if (k + 1 >= count) {
            set_call_error(error, kBadOption, "the option '%s' has no value", canonical);
            return false;
        }
        const option_argument& value = arguments[k + 1];
        switch (option) {
        case kFrame: {
            int frame = 0;
            if (!read_text_choice(value, canonical, kFrameNames, 2, "'sampling' or 'output'",
                    kBadOption, &frame, error)) {
                return false;
            }
            settings->frame_in_output = frame == 1;
            break;
        }
        case kMethod:
            if (!read_text_choice(value, canonical, kMethodNames, 4,
                    "'nearest', 'linear', 'keys' or 'spline'", kBadOption, &method, error)) {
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
        case kBoundary:
            if (!read_boundary(value, kBadOption, &settings->boundary, error)) {
                return false;
            }
            break;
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
                // NaN ends here too, because both comparisons are false for it and the range test
                // is negated.
                set_call_error(error, kBadOption,
                    "the value of 'KeysA' must be a real scalar from -3 to 0 (-0.5 is Keys' "
                    "third-order choice; -0.75 and -1 are sharper)");
                return false;
            }
            // Both bounds are exact in single precision, so rounding cannot carry the value out of
            // the range.
            settings->keys_a = static_cast<float>(value.number);
            keys_a_given = true;
            break;
        case kOutputClass:
            if (!read_output_class(value, kBadOption, &settings->same_class, error)) {
                return false;
            }
            break;
        case kAntialias:
            if (!read_switch(value, canonical, kBadOption, &settings->antialias, error)) {
                return false;
            }
            break;
        case kThreads:
            if (!read_threads(value, kBadOption, &settings->threads, error)) {
                return false;
            }
            break;
        // Only kBackground comes here; a new option needs its own case, or its value would be
        // stored as the background.
        default:
            if (!read_finite_single(value, canonical, kBadOption, &settings->background, error)) {
                return false;
            }
            break;
        }
    }
    // An option that the method would ignore is more likely a mistake than
    // something meant.
    if (order_given && method != kSpline) {
        // Checked after the loop because 'Order' may come before 'Method' in the call.
        set_call_error(error, kBadOption, "'Order' goes with the method 'spline' only");
        return false;
    }
    // Holds even for 'KeysA' at its default of -0.5, and also when no method is named, since that
    // means 'spline'.
    if (keys_a_given && method != kKeys) {
        set_call_error(error, kBadOption, "'KeysA' goes with the method 'keys' only");
        return false;
    }
    // Indexed by method: 'keys' takes entry 2, which is -3, and 'spline' with 'Order' 7 takes
    // entry 3, which is then 7.
    const int32_t orders[] = {0, 1, -3, spline_order};
    settings->order = orders[method];
    return true;
}
