#include "common/exact_arithmetic.h"
#include "common/correctly_rounded_power.h"
#include "common/correctly_rounded_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tests/common/correctly_rounded_domain.h"

// The correctly rounded functions against the C library's on every argument
// the modules reach, against values judged by mpmath where the C library
// misses, and their fixed-point step against their double-double step, which
// it backs. scripts/check_correctly_rounded.py judges both functions' values
// by mpmath.

namespace {

uint64_t bits_of(double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Neighbouring doubles, or the same.
bool within_one_step(double a, double b)
{
    const uint64_t x = bits_of(a);
    const uint64_t y = bits_of(b);
    return x == y || x == y + 1 || y == x + 1;
}

// glibc's misses are known (by scripts/check_correctly_rounded.py) to be
// one step off and to leave every single-precision c and s as ours; another
// C library's differences are only counted (MinGW-w64's cos of 90 degrees
// rounds to another float).
#if defined(__GLIBC__)
constexpr bool kLibraryIsGlibc = true;
#else
constexpr bool kLibraryIsGlibc = false;
#endif

// The differences the fixed-point step is asked about, at most.
constexpr int kFixedPointChecks = 5000;

// Where the C library's cos or sin differ from ours at all (glibc 2.36 is
// not correctly rounded everywhere: it misses about one value in 700 of the
// rotation's, by one step), ours must be the fixed-point step's too and, on
// the rotation's arguments with glibc, within one step of the library's and
// give the same single-precision c and s. Returns the number of doubles that
// differ.
int compare_trig(const std::vector<double>& arguments, bool rotation_arguments)
{
    int differing = 0;
    int failures = 0;
    for (double x : arguments) {
        for (bool sine : {false, true}) {
            const double ours = sine ? correctly_rounded_sin(x) : correctly_rounded_cos(x);
            const double library = sine ? std::sin(x) : std::cos(x);
            if (bits_of(ours) == bits_of(library) || ++differing > kFixedPointChecks) {
                continue;
            }
            const double fixed = correctly_rounded_detail::cos_or_sin(x, sine, true);
            const bool near = static_cast<float>(ours) == static_cast<float>(library)
                && within_one_step(ours, library);
            const bool held_near = rotation_arguments && kLibraryIsGlibc;
            if ((bits_of(fixed) != bits_of(ours) || (held_near && !near)) && ++failures <= 10) {
                ADD_FAILURE() << (sine ? "sin(" : "cos(") << std::hexfloat << x << "): ours " << ours
                              << ", fixed-point step " << fixed << ", C library " << library;
            }
        }
    }
    return differing;
}

TEST(CorrectlyRoundedTrig, AgreesWithTheLibraryOnEveryStepOfOne64thDegree)
{
    const int differing = compare_trig(correctly_rounded_domain::degree_steps(), true);
    std::printf("cos and sin of 2 x 460801 angles: %d doubles differ from the C library's\n", differing);
}

TEST(CorrectlyRoundedTrig, AgreesWithTheLibraryOnRandomAngles)
{
    const int differing = compare_trig(correctly_rounded_domain::random_angles(), true);
    std::printf("cos and sin of 2 x 10^6 angles: %d doubles differ from the C library's\n", differing);
}

TEST(CorrectlyRoundedTrig, AgreesWithTheLibraryOnEveryFiniteScale)
{
    compare_trig(correctly_rounded_domain::every_angle_scale(), true);
    compare_trig(correctly_rounded_domain::every_double_scale(), false);
}

TEST(CorrectlyRoundedTrig, GivesTheNearestDoubleWhereTheLibraryMisses)
{
    // Rounded from mpmath at 200 bits (scripts/check_correctly_rounded.py);
    // glibc 2.36 gives the other neighbour.
    struct trig_case {
        bool sine;
        double x;
        double expected;
    };
    const trig_case cases[] = {
        {true, -0x1.f5da1ae908cfdp+5, 0x1.9a5ecc012d19fp-4},
        {false, -0x1.7e95bbeb8cbfdp+4, 0x1.5ec0deb1322c9p-2},
        {true, 0x1.ef84349efe069p+3, 0x1.c513e7421bd6fp-3},
        {false, 0x1.b1e9b08f0b736p+5, -0x1.58c4ac5b78e73p-1},
        {false, -0x1.f503868e9a28bp+2, 0x1.a4103dd11a02bp-6},
        {true, -0x1.e56e069cbf907p+2, -0x1.ed915b71d0ff7p-1},
    };
    for (const trig_case& c : cases) {
        for (bool fixed_point : {false, true}) {
            EXPECT_EQ(bits_of(correctly_rounded_detail::cos_or_sin(c.x, c.sine, fixed_point)), bits_of(c.expected))
                << (c.sine ? "sin(" : "cos(") << std::hexfloat << c.x << ")";
        }
    }
}

TEST(CorrectlyRoundedTrig, KeepsTheSignOfZeroAndGivesNaNOutsideTheReals)
{
    EXPECT_EQ(bits_of(correctly_rounded_sin(-0.0)), bits_of(-0.0));
    EXPECT_EQ(bits_of(correctly_rounded_sin(0.0)), bits_of(0.0));
    EXPECT_EQ(correctly_rounded_cos(-0.0), 1.0);
    for (double x : {INFINITY, -INFINITY, NAN}) {
        EXPECT_TRUE(std::isnan(correctly_rounded_cos(x)));
        EXPECT_TRUE(std::isnan(correctly_rounded_sin(x)));
    }
}

TEST(CorrectlyRoundedTrig, FixedPointStepGivesTheDoubleDoubleStepsBits)
{
    // The fixed-point step decides only where the double-double step cannot,
    // which no argument above reaches: here it decides everything.
    std::vector<double> arguments = correctly_rounded_domain::every_double_scale();
    for (double x : correctly_rounded_domain::every_angle_scale()) {
        arguments.push_back(x);
    }
    const std::vector<double> steps = correctly_rounded_domain::degree_steps();
    for (size_t i = 0; i < steps.size(); i += 97) {
        arguments.push_back(steps[i]);
    }
    for (int quarter = -16; quarter <= 16; ++quarter) {
        arguments.push_back(static_cast<double>(static_cast<float>(90 * quarter)) * 3.141592653589793 / 180.0);
    }
    int differing = 0;
    for (double x : arguments) {
        for (bool sine : {false, true}) {
            const double fast = correctly_rounded_detail::cos_or_sin(x, sine, false);
            const double fixed = correctly_rounded_detail::cos_or_sin(x, sine, true);
            if (bits_of(fast) != bits_of(fixed)) {
                ADD_FAILURE() << (sine ? "sin" : "cos") << "(" << std::hexfloat << x << "): " << fast
                              << " against " << fixed;
                if (++differing == 10) {
                    return;
                }
            }
        }
    }
}

TEST(CorrectlyRoundedPower, AgreesWithTheLibraryForEveryPoleUntilThePowerUnderflows)
{
    // As for cos and sin: glibc 2.36's pow misses 16 of these by one step.
    int differing = 0;
    int failures = 0;
    for (double z : correctly_rounded_domain::spline_poles()) {
        for (int32_t k = 0;; ++k) {
            const double ours = correctly_rounded_power(z, k);
            const double library = std::pow(z, static_cast<double>(k));
            if (bits_of(ours) != bits_of(library) && ++differing <= kFixedPointChecks) {
                const double fixed = correctly_rounded_detail::power(z, k, true);
                const bool near = within_one_step(ours, library) || !kLibraryIsGlibc;
                if ((bits_of(fixed) != bits_of(ours) || !near) && ++failures <= 10) {
                    ADD_FAILURE() << "pow(" << std::hexfloat << z << ", " << std::dec << k << "): ours "
                                  << std::hexfloat << ours << ", fixed-point step " << fixed << ", C library "
                                  << library;
                }
            }
            if (ours == 0.0) {
                break;
            }
        }
    }
    std::printf("powers of the poles: %d doubles differ from the C library's\n", differing);
}

TEST(CorrectlyRoundedPower, RoundsExactPowersAndHalfWayPowersToEven)
{
    struct power_case {
        double z;
        int32_t k;
        double expected;
    };
    const power_case cases[] = {
        // Exact powers rounded from Python's rationals; glibc 2.36 gives the
        // other neighbour for the first three.
        {-0.0816793, 17, -0x1.7a722744d208fp-62},
        {-0.0816793, 250, 0x1.7148200a12bd9p-904},
        {-0.430575, 95, -0x1.6d0dadc94ec0fp-116},
        // 3^34 has 54 bits: 0.75^34 lies half-way between two doubles.
        {0.75, 34, 0x1.d9fe779881944p-15},
        {-0.75, 35, -0x1.637ed9b2612f3p-15},
        {0.5, 1074, 0x1p-1074},
        {0.5, 1075, 0.0},  // half of the least subnormal: ties to 0
        {-0.5, 1075, -0.0},
        {0.75, 2590, 0x1p-1074},  // 0.519 of the least subnormal
        {0.75, 2591, 0.0},        // 0.389 of it
        {0.0, 5, 0.0},
        {-0.0, 5, -0.0},
        {-0.0, 4, 0.0},
        {-0.3, 0, 1.0},
        {-0.661266, 1, -0.661266},
        {0.99, 2147483647, 0.0},
        {-0.999999999999, 2147483647, -0x1.fee6d55000c3bp-1},
    };
    for (const power_case& c : cases) {
        for (bool fixed_point : {false, true}) {
            const double got = correctly_rounded_detail::power(c.z, c.k, fixed_point);
            EXPECT_EQ(bits_of(got), bits_of(c.expected))
                << std::hexfloat << c.z << "^" << std::dec << c.k << " = " << std::hexfloat << got;
        }
    }
    EXPECT_TRUE(std::isnan(correctly_rounded_power(0.5, -1)));
}

TEST(CorrectlyRoundedPower, FixedPointStepGivesTheDoubleDoubleStepsBits)
{
    int differing = 0;
    for (double z : correctly_rounded_domain::spline_poles()) {
        for (int32_t k = 0; k < 3000; k += 7) {
            const double fast = correctly_rounded_detail::power(z, k, false);
            const double fixed = correctly_rounded_detail::power(z, k, true);
            if (bits_of(fast) != bits_of(fixed) && ++differing <= 10) {
                ADD_FAILURE() << "pow(" << std::hexfloat << z << ", " << std::dec << k << "): " << std::hexfloat
                              << fast << " against " << fixed;
            }
        }
    }
}

}  // namespace
