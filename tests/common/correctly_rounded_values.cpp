#include "common/exact_arithmetic.h"
#include "common/correctly_rounded_power.h"
#include "common/correctly_rounded_trig.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/common/correctly_rounded_domain.h"

// Prints, for scripts/check_correctly_rounded.py to judge by mpmath, the
// correctly rounded functions' values and the C library's: every argument
// where the two differ, and every stride-th argument besides (stride 1: all
// of them).
//   correctly_rounded_values STRIDE
// Lines: "cos X OURS LIBRARY", "sin X OURS LIBRARY", "pow Z K OURS LIBRARY",
// doubles in C's %a notation.

namespace {

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void print_trig(const std::vector<double>& arguments, long stride)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const double x = arguments[i];
        const double ours[2] = {correctly_rounded_cos(x), correctly_rounded_sin(x)};
        const double library[2] = {std::cos(x), std::sin(x)};
        for (int f = 0; f < 2; ++f) {
            if (i % stride == 0 || !same_bits(ours[f], library[f])) {
                std::printf("%s %a %a %a\n", f == 0 ? "cos" : "sin", x, ours[f], library[f]);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const long stride = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (stride < 1) {
        std::fprintf(stderr, "usage: correctly_rounded_values STRIDE (1 or more)\n");
        return 2;
    }
    print_trig(correctly_rounded_domain::degree_steps(), stride);
    print_trig(correctly_rounded_domain::random_angles(), stride);
    print_trig(correctly_rounded_domain::every_angle_scale(), stride);
    print_trig(correctly_rounded_domain::every_double_scale(), stride);
    long count = 0;
    for (double z : correctly_rounded_domain::spline_poles()) {
        for (int32_t k = 0;; ++k, ++count) {
            const double ours = correctly_rounded_power(z, k);
            const double library = std::pow(z, static_cast<double>(k));
            if (count % stride == 0 || !same_bits(ours, library) || ours == 0.0) {
                std::printf("pow %a %d %a %a\n", z, static_cast<int>(k), ours, library);
            }
            if (ours == 0.0) {
                break;
            }
        }
    }
    return 0;
}
