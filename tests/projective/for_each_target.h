#pragma once

#include <cstdint>

#include "projective/vector_targets.h"
#include <hwy/targets.h>

// Runs body(name) once for every vector target the library was built with
// and this CPU runs, each forced in turn, so every build of the vector
// kernels is held against the per-pixel scans, not only the best one; then
// lets the dispatch pick freely again.
template <typename Body>
void for_each_vector_target(const Body& body)
{
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        body(hwy::TargetName(target));
    }
    hwy::SetSupportedTargetsForTest(0);
}
