#include "common/exact_arithmetic.h"
#include "spinwarp/spinwarp_options.h"

#include <cmath>

#include "common/option_names.h"
#include "common/output_class_option.h"
#include "common/thread_option.h"

namespace {

constexpr const char* kBadOption = "spinwarp:badOption";
constexpr const char* kWords[] = {"crop", "loose", "Background", "OutputClass", "Threads"};
enum word_index {
    kCrop,
    kLoose,
    kBackground,
    kOutputClass,
    kThreads
};

}  // namespace

spinwarp_settings default_spinwarp_settings()
{
    // Mid-grey for 8-bit images, the class most images arrive in.
    return spinwarp_settings{false, 128.0f, false, 1};
}

bool parse_spinwarp_options(const option_argument* arguments, int count,
    spinwarp_settings* settings, call_error* error)
{
    for (int k = 0; k < count; ++k) {
        const option_argument& word = arguments[k];
        const int which = word.text != nullptr ? match_option_name(word.text, kWords, 5) : -1;
        if (which < 0) {
            if (word.text != nullptr && *word.text != '\0') {
                set_call_error(error, kBadOption,
                    "argument %d must be 'crop' or 'loose', or 'Background', 'OutputClass' or "
                    "'Threads' followed by its value, not '%.64s'",
                    k + 3, word.text);
            } else {
                set_call_error(error, kBadOption,
                    "argument %d must be 'crop' or 'loose', or 'Background', 'OutputClass' or "
                    "'Threads' followed by its value%s",
                    k + 3, word.text != nullptr ? " (it is empty)" : "");
            }
            return false;
        }
        if (which == kCrop || which == kLoose) {
            settings->keep_size = which == kCrop;
            continue;
        }
        if (k + 1 >= count) {
            set_call_error(error, kBadOption, "the option '%s' has no value", kWords[which]);
            return false;
        }
        const option_argument& value = arguments[++k];
        if (which == kOutputClass) {
            const int same = match_output_class(value);
            if (same < 0) {
                set_call_error(error, kBadOption, "the value of 'OutputClass' must be 'single' or 'same'");
                return false;
            }
            settings->same_class = same == 1;
            continue;
        }
        if (which == kThreads) {
            if (!read_thread_count(value, &settings->threads)) {
                set_call_error(error, kBadOption,
                    "the value of 'Threads' must be " WARP_THREADS_EXPECTED);
                return false;
            }
            continue;
        }
        const float background = static_cast<float>(value.number);
        if (value.text != nullptr || !value.real_scalar || !std::isfinite(background)) {
            set_call_error(error, kBadOption,
                "the value of 'Background' must be a finite real scalar");
            return false;
        }
        settings->background = background;
    }
    return true;
}
