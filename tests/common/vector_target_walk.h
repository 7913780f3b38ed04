#pragma once

#include <cstdint>
#include <vector>

// The one target set of the vector kernels, taken in before any Highway
// header, as every file of kernels does, so that the targets walked here
// are those the kernels are built for.
#include "projective/vector_targets.h"
#include <hwy/targets.h>

// The vector targets the kernels are built for that this CPU runs, best
// first (at least one: Highway always builds a portable target).
inline const std::vector<int64_t>& runnable_vector_targets()
{
    static const std::vector<int64_t> targets = [] {
        std::vector<int64_t> list;
        for (const int64_t target : hwy::SupportedAndGeneratedTargets()) list.push_back(target);
        return list;
    }();
    return targets;
}

// While it lives, every dispatch goes to `target` alone; then to the CPU's
// own choice again, however the scope ends.
class forced_vector_target {
public:
    explicit forced_vector_target(int64_t target) { hwy::SetSupportedTargetsForTest(target); }
    ~forced_vector_target() { hwy::SetSupportedTargetsForTest(0); }
    forced_vector_target(const forced_vector_target&) = delete;
    forced_vector_target& operator=(const forced_vector_target&) = delete;
};

// Runs body(target, name) once for every runnable vector target, each forced
// in turn, so that every build of the kernels is held against the plain
// scans, not only the best one; then lets the dispatch pick freely again.
template <typename Body>
void for_each_vector_target(const Body& body)
{
    for (const int64_t target : runnable_vector_targets()) {
        const forced_vector_target forced(target);
        body(target, hwy::TargetName(target));
    }
}

// The target a fuzz input's byte picks among the runnable ones.
inline int64_t picked_vector_target(uint8_t pick)
{
    const std::vector<int64_t>& targets = runnable_vector_targets();
    return targets[pick % targets.size()];
}
