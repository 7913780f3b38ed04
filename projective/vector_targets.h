#pragma once
#include "common/exact_arithmetic.h"

// Which instruction sets the vector kernels are built for. Include this
// before <hwy/foreach_target.h> (and before <hwy/highway.h>) in every file of
// vector kernels and in every test that walks the targets, so that all of
// them agree on one set.
//
// Highway builds each kernel once per target and picks the best one the CPU
// has at run time (x86-64: SSE4, AVX2, AVX-512, AVX-512 with VNNI and
// VBMI2 (AVX3_DL, see below), and its portable baseline; arm64: NEON).
// Add, multiply, divide and the float <-> double
// conversions round the same on every target, and no kernel uses a fused
// multiply-add, so the target changes speed only, never a result.
//
// SVE and RVV are left out: their vectors are sizeless, and the kernels keep
// a group of lines in a small array of vectors held in registers, which
// sizeless types cannot form. arm64 runs NEON. SSSE3 is left out as well:
// x86-64 CPUs without SSE4 (before 2008) are rare enough that the portable
// baseline serves them, and every target built is compiled again in each of
// the test builds.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS \
    (HWY_SSSE3 | HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)
#endif

// AVX3_DL (AVX-512 with VNNI, VBMI2 and BITALG) is built and dispatched to
// as well. Highway 1.0 builds it only on request, yet takes it as the
// static target wherever the compiler's flags allow it (a build for one CPU
// that has it), and then stops every vector file because the static target
// is missing from its list; asked for always, the list stays whole in every
// build, for 13 to 22% more compile time of each vector file.
#ifndef HWY_WANT_AVX3_DL
#define HWY_WANT_AVX3_DL 1
#endif
