#pragma once
#include "common/exact_arithmetic.h"

// Which instruction sets the vector kernels are built for. Include this
// before <hwy/foreach_target.h> (and before <hwy/highway.h>) in every file of
// vector kernels and in every test that walks the targets, so that all of
// them agree on one set.
//
// Highway builds each kernel once per target and picks the best one the CPU
// has at run time (x86-64: SSE4, AVX2, AVX-512, and its portable baseline;
// arm64: NEON). Add, multiply, divide and the float <-> double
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

// A build for one CPU whose flags hold all of AVX3_DL (VNNI, VBMI2, BITALG
// and the rest: -march=native on recent AMD and Intel server parts) makes
// AVX3_DL the static target, which Highway 1.0 then leaves out of the
// dispatch list it must belong to, and every vector file stops with a
// "logic error". Ask for the target in exactly that case; other builds keep
// their list as it is.
#if !defined(HWY_WANT_AVX3_DL) && defined(__AVX512F__) && defined(__AVX512BW__) \
    && defined(__AVX512DQ__) && defined(__AVX512VL__) && defined(__AVXVNNI__)     \
    && defined(__VAES__) && defined(__VPCLMULQDQ__) && defined(__AVX512VBMI__)    \
    && defined(__AVX512VBMI2__) && defined(__AVX512VPOPCNTDQ__)                    \
    && defined(__AVX512BITALG__)
#define HWY_WANT_AVX3_DL 1
#endif
