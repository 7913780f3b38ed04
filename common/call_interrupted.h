#pragma once
#include "common/exact_arithmetic.h"

#include <stdexcept>

// What ends a call whose host asked it to stop (common/call_work.h); the
// gateways report it under "<module>:interrupted".
class call_interrupted : public std::runtime_error {
public:
    call_interrupted()
        : std::runtime_error("interrupted")
    {
    }
};
