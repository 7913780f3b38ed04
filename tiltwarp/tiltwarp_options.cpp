/*
 * Walks the trailing arguments as name and value pairs, matching each name against a word table
 * and letting that option's reader write into the caller's settings. Options not given keep what
 * the caller stored, so the settings must be filled beforehand. The first refusal ends the walk,
 * with earlier pairs already applied.
 */
#include "common/exact_arithmetic.h"
#include "tiltwarp/tiltwarp_options.h"

#include "common/boundary_option.h"
#include "common/option_names.h"
#include "common/option_values.h"
#include "common/output_class_option.h"
#include "common/thread_option.h"

namespace {

constexpr const char* kBadOption = "tiltwarp:badOption";
// Same order as word_index: the matched position is compared with those enumerators.
constexpr const char* kWords[] = {"OutputClass", "Boundary", "Threads", "Antialias"};
constexpr int kWordCount = 4;
enum word_index {
    kOutputClass,
    kBoundary,
    kThreads,
    kAntialias
};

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
            // Positions count from 1 with the image and tilt first, so k = 0 is argument 3.
            refuse_option_word(word, k + 3,
                "'OutputClass', 'Boundary', 'Threads' or 'Antialias' followed by its value", kBadOption,
                error);
            return false;
        }
        if (k + 1 >= count) {
            set_call_error(error, kBadOption, "the option '%s' has no value", kWords[which]);
            return false;
        }
        // Steps onto the value; the loop's own increment then reaches the next name.
        const option_argument& value = arguments[++k];
        // The last branch takes whatever is left, so a new word needs its own test here.
        const bool read = which == kAntialias ? read_switch(value, "Antialias", kBadOption, &settings->antialias, error)
            : which == kThreads               ? read_threads(value, kBadOption, &settings->threads, error)
            : which == kBoundary              ? read_boundary(value, kBadOption, &settings->boundary, error)
                                              : read_output_class(value, kBadOption, &settings->same_class, error);
        if (!read) {
            return false;
        }
    }
    return true;
}
