#pragma once
#include "common/exact_arithmetic.h"

// Reading the arguments after a call's fixed inputs into option_argument
// records (common/option_names.h), which the module's own options reader
// then interprets.

#include <cstddef>
#include <exception>
#include <type_traits>
#include <vector>

#include "common/call_error.h"
#include "common/mex_api.h"
#include "common/mex_arguments.h"
#include "common/option_names.h"

// The longest option text kept; a longer one is cut here, and so stays
// longer than every option name and matches none.
constexpr size_t kOptionTextCapacity = 63;

// Reads one trailing argument: a char row vector, or an empty char array,
// as its text (held in text_buffer, kOptionTextCapacity + 1 chars), else
// whether it is a real numeric or logical scalar and its value. The text is
// copied from the host's characters, not made by the host, so nothing is
// left to free on an error. A character outside printable ASCII, an
// embedded NUL among them, becomes '?', which no option name holds, so such
// a text matches none and is echoed readably. Octave's characters are the
// bytes of UTF-8, so the continuation bytes of a character (0x80 to 0xBF
// after another such byte) are dropped: 'Fr\u00e4me' reads 'Fr?me'.
inline option_argument read_option_argument(const mxArray* array, char* text_buffer)
{
    option_argument argument = {nullptr, false, 0.0};
    if (mxIsChar(array)) {
        const size_t length = mxGetNumberOfElements(array);
        if (length == 0 || (mxGetNumberOfDimensions(array) == 2 && mxGetM(array) == 1)) {
            const size_t kept = length < kOptionTextCapacity ? length : kOptionTextCapacity;
            const mxChar* chars = kept > 0 ? mxGetChars(array) : nullptr;
            size_t written = 0;
            bool after_non_ascii = false;
            for (size_t i = 0; i < kept; ++i) {
                using code_unit = std::make_unsigned_t<mxChar>;
                const unsigned code = static_cast<code_unit>(chars[i]);
                const bool printable = code >= 0x20 && code < 0x7f;
                if (!printable && after_non_ascii && code >= 0x80 && code <= 0xbf) {
                    continue;
                }
                text_buffer[written++] = printable ? static_cast<char>(code) : '?';
                after_non_ascii = code >= 0x80;
            }
            text_buffer[written] = '\0';
            argument.text = text_buffer;
        }
        return argument;
    }
    const array_facts facts = facts_of(array);
    argument.real_scalar = facts.numeric_or_logical && !facts.complex && !facts.sparse
        && facts.element_count == 1;
    if (argument.real_scalar) {
        visit_typed_data(array, [&](const auto* data) {
            argument.number = static_cast<double>(data[0]);
        });
    }
    return argument;
}

// Reads the `count` arguments at arrays and hands them to
// read(arguments, count, error), the module's options reader. Returns what
// it returns, or false with the error set when the records cannot be made.
template <typename ReadOptions>
bool read_trailing_options(int count, const mxArray* const* arrays, const module_ids& ids,
    ReadOptions&& read, call_error* error)
{
    try {
        std::vector<option_argument> arguments(static_cast<size_t>(count));
        std::vector<char> texts(static_cast<size_t>(count) * (kOptionTextCapacity + 1));
        for (int k = 0; k < count; ++k) {
            arguments[k] = read_option_argument(
                arrays[k], texts.data() + static_cast<size_t>(k) * (kOptionTextCapacity + 1));
        }
        return read(arguments.data(), count, error);
    } catch (const std::exception& failure) {
        set_call_error(error, ids.out_of_memory, "out of memory (%s)", failure.what());
        return false;
    }
}
