#include "common/exact_arithmetic.h"
#include "tiltwarp/tiltwarp_options.h"

tiltwarp_settings default_tiltwarp_settings()
{
    return tiltwarp_settings{};
}

bool parse_tiltwarp_options(const option_argument*, int count, tiltwarp_settings*,
    call_error* error)
{
    if (count > 0) {
        set_call_error(error, "tiltwarp:badOption", "tiltwarp takes no options (argument 3)");
        return false;
    }
    return true;
}
