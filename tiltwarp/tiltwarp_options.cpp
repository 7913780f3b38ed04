#include "common/exact_arithmetic.h"
#include "tiltwarp/tiltwarp_options.h"

#include "common/option_names.h"
#include "common/output_class_option.h"
#include "common/thread_option.h"

namespace {

constexpr const char* kBadOption = "tiltwarp:badOption";
constexpr const char* kWords[] = {"OutputClass", "Boundary", "Threads", "Antialias"};
constexpr int kWordCount = 4;
enum word_index {
    kOutputClass,
    kBoundary,
    kThreads,
    kAntialias
};
// In boundary_mode's order.
constexpr const char* kBoundaryNames[] = {"fill", "replicate", "symmetric", "mirror", "circular"};

}  // namespace

tiltwarp_settings default_tiltwarp_settings()
{
    return tiltwarp_settings{false, boundary_mode::kFill, 1, false};
}

bool parse_tiltwarp_options(const option_argument* arguments, int count,
    tiltwarp_settings* settings, call_error* error)
{
    for (int k = 0; k < count; ++k) {
        const option_argument& word = arguments[k];
        const int which = word.text != nullptr ? match_option_name(word.text, kWords, kWordCount) : -1;
        if (which < 0) {
            if (word.text != nullptr && *word.text != '\0') {
                set_call_error(error, kBadOption,
                    "argument %d must be 'OutputClass', 'Boundary', 'Threads' or 'Antialias' followed by its value, "
                    "not '%.64s'",
                    k + 3, word.text);
            } else {
                set_call_error(error, kBadOption,
                    "argument %d must be 'OutputClass', 'Boundary', 'Threads' or 'Antialias' followed by its value%s",
                    k + 3, word.text != nullptr ? " (it is empty)" : "");
            }
            return false;
        }
        if (k + 1 >= count) {
            set_call_error(error, kBadOption, "the option '%s' has no value", kWords[which]);
            return false;
        }
        if (which == kAntialias) {
            if (!read_switch_value(arguments[++k], &settings->antialias)) {
                set_call_error(error, kBadOption, "the value of 'Antialias' must be true or false (1 or 0)");
                return false;
            }
            continue;
        }
        if (which == kThreads) {
            if (!read_thread_count(arguments[++k], &settings->threads)) {
                set_call_error(error, kBadOption, "the value of 'Threads' must be " WARP_THREADS_EXPECTED);
                return false;
            }
            continue;
        }
        if (which == kBoundary) {
            const option_argument& value = arguments[++k];
            const int mode = value.text != nullptr ? match_option_name(value.text, kBoundaryNames, 5) : -1;
            if (mode < 0) {
                set_call_error(error, kBadOption,
                    "the value of 'Boundary' must be 'fill', 'replicate', 'symmetric', 'mirror' or 'circular'");
                return false;
            }
            settings->boundary = static_cast<boundary_mode>(mode);
            continue;
        }
        const int same = match_output_class(arguments[++k]);
        if (same < 0) {
            set_call_error(error, kBadOption, "the value of 'OutputClass' must be 'single' or 'same'");
            return false;
        }
        settings->same_class = same == 1;
    }
    return true;
}
