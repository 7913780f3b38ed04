#pragma once

#include <cstdint>

// The poles of the B-spline prefilter of each order 2 .. 11 (row order - 2),
// order / 2 of them, largest magnitude first (the order they are applied
// in). The values are the stored ones the coefficients are defined with:
// eight decimals for orders 2 and 3, six significant digits above.
constexpr int32_t kMaxPoles = 5;
constexpr double kSplinePoles[10][kMaxPoles] = {
    {-0.17157288},
    {-0.26794919},
    {-0.361341, -0.0137254},
    {-0.430575, -0.0430963},
    {-0.488295, -0.0816793, -0.00141415},
    {-0.53528, -0.122555, -0.00914869},
    {-0.574687, -0.163035, -0.0236323, -0.000153821},
    {-0.607997, -0.201751, -0.0432226, -0.00212131},
    {-0.636551, -0.238183, -0.065727, -0.00752819, -0.0000169828},
    {-0.661266, -0.27218, -0.0897596, -0.0166696, -0.000510558},
};
