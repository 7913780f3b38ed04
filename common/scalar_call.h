#pragma once
#include "common/exact_arithmetic.h"

// The call block of a module whose one fixed input after the image is a
// real scalar, as tiltwarp's tilt factor and spinwarp's angle are, and its
// reader for module_gateway::read_inputs. Scalar names the input:
//   static constexpr const char* kName;         // for the messages
//   static const char* refusal(float value);    // why a value is refused, or null

#include "common/call_error.h"
#include "common/mex_api.h"
#include "common/mex_arguments.h"

template <typename Scalar, typename Settings>
struct scalar_call {
    float parameter;    // the scalar, in single
    Settings settings;  // the module's options block
};

template <typename Scalar, typename Settings>
bool read_scalar_call(const mxArray* const* inputs, const module_ids& ids,
    scalar_call<Scalar, Settings>* call, call_error* error)
{
    return read_scalar_parameter(inputs[1], Scalar::kName, Scalar::refusal, ids,
        &call->parameter, error);
}
