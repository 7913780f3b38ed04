#pragma once
#include "common/exact_arithmetic.h"

// Whether this CPU runs AVX2 code. The fast paths are built twice, for the
// baseline instruction set and for AVX2, whose float and double add, multiply
// and divide round exactly as SSE2's do (no fused multiply-add is used), so
// the choice changes speed only, never a result.
inline bool cpu_has_avx2()
{
    return __builtin_cpu_supports("avx2");
}
