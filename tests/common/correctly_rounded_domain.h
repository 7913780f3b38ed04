#pragma once
// The arguments the correctly rounded functions are checked on, shared by
// the unit test and the program that hands them to
// scripts/check_correctly_rounded.py. The angles are the rotation's radians,
// formed as rotation_geometry.cpp forms them from a single-precision angle in
// degrees.

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "projective/spline_poles.h"

namespace correctly_rounded_domain {

inline double radians_of(float degrees)
{
    return static_cast<double>(degrees) * 3.141592653589793 / 180.0;
}

// Every multiple of 1/64 degree in -3600 .. 3600 (all exact in a float).
inline std::vector<double> degree_steps()
{
    std::vector<double> radians;
    for (int32_t i = -3600 * 64; i <= 3600 * 64; ++i) {
        radians.push_back(radians_of(static_cast<float>(i) / 64.0f));
    }
    return radians;
}

// 10^6 angles uniform in -3600 .. 3600 degrees, from a fixed seed.
inline std::vector<double> random_angles()
{
    std::mt19937_64 bits(20270103);
    std::vector<double> radians;
    for (int i = 0; i < 1000000; ++i) {
        const double unit = static_cast<double>(bits() >> 11) * 0x1p-53;  // [0, 1)
        radians.push_back(radians_of(static_cast<float>((2.0 * unit - 1.0) * 3600.0)));
    }
    return radians;
}

// Eight doubles of each binade from the least subnormal to the largest, of
// either sign, and the edges of the functions' steps: far more than the
// rotation can pass, for the reduction reads every part of the table of 2/pi
// only there.
inline std::vector<double> every_double_scale()
{
    std::mt19937_64 bits(1074);
    std::vector<double> arguments;
    for (uint64_t biased = 0; biased < 0x7ff; ++biased) {
        for (int i = 0; i < 8; ++i) {
            const uint64_t pattern = (bits() & 0x800fffffffffffffull) | (biased << 52);
            double x = 0.0;
            std::memcpy(&x, &pattern, sizeof x);
            arguments.push_back(x);
        }
    }
    // The double nearest a multiple of pi/2 (2^-61.5 of pi/2 from it).
    for (double x : {0.78, 0.7800000000000001, 0x1p-27, 0x1.fffffffffffffp-28, 1e300,
             0x1.fffffffffffffp+1023, 4.9e-324, 1.5707963267948966, 3.141592653589793,
             6381956970095103.0 * 0x1p797}) {
        arguments.push_back(x);
        arguments.push_back(-x);
    }
    return arguments;
}

// Eight angles of each binade of a float in degrees, of either sign, as
// radians.
inline std::vector<double> every_angle_scale()
{
    std::mt19937_64 bits(149);
    std::vector<double> radians;
    for (uint32_t biased = 0; biased < 0xff; ++biased) {
        for (int i = 0; i < 8; ++i) {
            const uint32_t pattern = (static_cast<uint32_t>(bits()) & 0x807fffffu) | (biased << 23);
            float degrees = 0.0f;
            std::memcpy(&degrees, &pattern, sizeof degrees);
            radians.push_back(radians_of(degrees));
        }
    }
    return radians;
}

// The B-spline prefilter's poles, orders 2 to 11.
inline std::vector<double> spline_poles()
{
    std::vector<double> poles;
    for (int32_t order = 2; order <= 11; ++order) {
        for (int32_t k = 0; k < order / 2; ++k) {
            poles.push_back(kSplinePoles[order - 2][k]);
        }
    }
    return poles;
}

}  // namespace correctly_rounded_domain
