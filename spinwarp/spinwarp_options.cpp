/*
 * Turns the arguments after the image and the angle into a settings block. The caller starts from
 * the defaults, and the parser overwrites just the fields whose options appear, so the last of a
 * repeated option wins. A refusal returns at once, leaving in place the fields set by earlier
 * options.
 */
#include "common/exact_arithmetic.h"
#include "spinwarp/spinwarp_options.h"

#include "common/option_names.h"
#include "common/option_values.h"
#include "common/output_class_option.h"
#include "common/thread_option.h"

namespace {

constexpr const char* kBadOption = "spinwarp:badOption";
constexpr const char* kWords[] = {"crop", "loose", "Background", "OutputClass", "Threads"};
// The order must match kWords, since the index of the matched word is compared with these values.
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
            // The position counts from 1 and includes the image and the angle, so the first
            // option, k = 0, is argument 3.
            refuse_option_word(word, k + 3,
                "'crop' or 'loose', or 'Background', 'OutputClass' or 'Threads' followed by its value",
                kBadOption, error);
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
        // Stepping k here keeps the loop from reading the value as the next option word.
        const option_argument& value = arguments[++k];
        const bool read = which == kOutputClass ? read_output_class(value, kBadOption, &settings->same_class, error)
            : which == kThreads                 ? read_threads(value, kBadOption, &settings->threads, error)
                                                : read_finite_single(value, "Background", kBadOption, &settings->background, error);
        if (!read) {
            return false;
        }
    }
    return true;
}
