#pragma once
#include "common/exact_arithmetic.h"

// Bilinear blend of the four neighbours at fractions (fu, fv). The weights
// 1 - fu and 1 - fv, their products and all sums are in double; the two
// products with fu alone are formed in float and widened, and the result is
// rounded to float once. Every rounding point is spelt out so that the value
// does not depend on the compiler or the CPU.
inline float bilinear_blend(float p00, float p10, float p01, float p11, float fu, float fv)
{
    const double wu = 1.0 - static_cast<double>(fu);
    const double wv = 1.0 - static_cast<double>(fv);
    const double row0 = static_cast<double>(p00) * wu + static_cast<double>(static_cast<float>(p10 * fu));
    const double row1 = static_cast<double>(p01) * wu + static_cast<double>(static_cast<float>(p11 * fu));
    return static_cast<float>(row0 * wv + row1 * static_cast<double>(fv));
}
