#pragma once

#include <cstdint>

#if defined(WARP_HAVE_HWY)
#include "projective/vector_targets.h"
#include <hwy/targets.h>
#endif

// Runs body(name) once for every vector target the library was built with
// and this CPU runs, each forced in turn, so every build of the vector
// kernels is held against the plain paths, not only the best one; then lets
// the dispatch pick freely again. Without Highway, once.
template <typename Body>
void for_each_vector_target(const Body& body)
{
#if defined(WARP_HAVE_HWY)
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        body(hwy::TargetName(target));
    }
    hwy::SetSupportedTargetsForTest(0);
#else
    body("plain build");
#endif
}
