#pragma once
#include "common/exact_arithmetic.h"

// The host's MEX interface as the modules use it, and the one symbol a
// module exports. Only the host modules include it.

#include "mex.h"

// One source for both hosts: the typed-data array API (mxGetSingles, ...,
// 64-bit dimensions) that MATLAB has from R2018a on and Octave from 7 on.
// Octave's mex.h gives it under -DMX_HAS_INTERLEAVED_COMPLEX=1, MATLAB's
// under `mex -R2018a` (matlab_add_mex(... R2018a) in CMake).
#if !MX_HAS_INTERLEAVED_COMPLEX
#error "the modules need the typed-data MEX API: build with -DMX_HAS_INTERLEAVED_COMPLEX=1 (Octave) or mex -R2018a (MATLAB)"
#endif

// The only symbol a module exports.
#if defined(_WIN32)
#define WARP_MEX_ENTRY extern "C" __declspec(dllexport)
#else
#define WARP_MEX_ENTRY extern "C" __attribute__((visibility("default")))
#endif
