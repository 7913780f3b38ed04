#include "common/exact_arithmetic.h"
#include "spinwarp/spinwarp_options.h"

#include <cmath>

#include "common/option_names.h"

namespace {

constexpr const char* kBadOption = "spinwarp:badOption";
constexpr const char* kWords[] = {"crop", "loose", "Background"};
enum word_index { kCrop, kLoose, kBackground };

}  // namespace

spinwarp_settings default_spinwarp_settings()
{
    // Mid-grey for 8-bit images, the class most images arrive in.
    return spinwarp_settings{false, 128.0f};
}

bool parse_spinwarp_options(const option_argument* arguments, int count,
    spinwarp_settings* settings, call_error* error)
{
    for (int k = 0; k < count; ++k) {
        const option_argument& word = arguments[k];
        const int which = word.text != nullptr ? match_option_name(word.text, kWords, 3) : -1;
        if (which < 0) {
            if (word.text != nullptr && *word.text != '\0') {
                set_call_error(error, kBadOption,
                    "argument %d must be 'crop', 'loose' or 'Background' followed by its "
                    "value, not '%.64s'", k + 3, word.text);
            } else {
                set_call_error(error, kBadOption,
                    "argument %d must be 'crop', 'loose' or 'Background' followed by its "
                    "value%s", k + 3, word.text != nullptr ? " (it is empty)" : "");
            }
            return false;
        }
        if (which != kBackground) {
            settings->keep_size = which == kCrop;
            continue;
        }
        if (k + 1 >= count) {
            set_call_error(error, kBadOption, "the option 'Background' has no value");
            return false;
        }
        const option_argument& value = arguments[++k];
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
