#pragma once

#include <cstdint>

// The separable scan (projective/separable_scan.h) still picks its AVX2 or baseline build
// by __builtin_cpu_supports (the prefilter dispatches through Highway, and
// fuzz_finvspline walks its targets with hwy::SetSupportedTargetsForTest;
// this goes once the scans do the same),
// which reads the feature word the compiler runtime fills at start-up. On an
// AVX2 machine the baseline build would never run under the fuzzer; clearing
// the bit for a call sends the cores down it, so one run holds both builds
// against the plain path. Bit 10 of the first word is AVX2 in the layout
// GCC's libgcc and LLVM's compiler-rt share.
extern "C" struct warp_cpu_model {
    unsigned int vendor, type, subtype;
    unsigned int features[1];
} __cpu_model;

// Whether the CPU itself runs AVX2, read before any change.
inline bool machine_has_avx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return (__cpu_model.features[0] & (1u << 10)) != 0;
    }();
    return has;
}

// Lets the cores take their AVX2 build (where the CPU has it) or not.
inline void allow_avx2(bool allowed)
{
    const bool has = machine_has_avx2();
    if (allowed && has) {
        __cpu_model.features[0] |= 1u << 10;
    } else {
        __cpu_model.features[0] &= ~(1u << 10);
    }
}
