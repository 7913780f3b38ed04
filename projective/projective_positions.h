#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

// Input position of output pixel (i, j) for the two frame modes of
// projective_resample. Every cast marks a rounding point of the defined
// arithmetic: results must be the same to the bit on every build.

// Quantities derived from the frame once per resampling call.
struct projective_frame {
    bool in_output;
    float ux, uy, vx, vy, ga, gb, p1x, p1y;
    float wo, ho;               // float(out_width), float(out_height)
    float det;                  // vy * ux - vx * uy
    double ga_ratio, gb_ratio;  // ga / (ga + 1), gb / (gb + 1)
    double wd, hd;              // float(width), float(height)
};

// Sampling-frame mode: the frame is where the output corners land in the
// input.
inline void sampling_frame_position(const projective_frame& f, int32_t i, int32_t j,
    float& xpos, float& ypos)
{
    const float x = static_cast<float>(static_cast<double>(static_cast<float>(i)) + 0.5);
    const float y = static_cast<float>(static_cast<double>(static_cast<float>(j)) + 0.5);
    const float s = x * f.ga / f.wo + y * f.gb / f.ho;
    const float z = static_cast<float>(static_cast<double>(s) + 1.0);
    const float xp = static_cast<float>(
        static_cast<double>(x) * (static_cast<double>(f.ga) + 1.0) / static_cast<double>(z));
    const float yp = static_cast<float>(
        static_cast<double>(y) * (static_cast<double>(f.gb) + 1.0) / static_cast<double>(z));
    xpos = (xp * f.ux + f.p1x) + yp * f.vx;
    ypos = (xp * f.uy + f.p1y) + yp * f.vy;
}

// Output-frame mode, affine part: frame coordinates of the output corner
// (i, j) in input pixels, shifted by half a pixel.
inline void output_frame_coordinates(const projective_frame& f, int32_t i, int32_t j,
    float& x0, float& y0)
{
    const float dx = static_cast<float>(i) - f.p1x;
    const float dy = static_cast<float>(j) - f.p1y;
    x0 = static_cast<float>(static_cast<double>((dx * f.vy - dy * f.vx) / f.det) + 0.5);
    y0 = static_cast<float>(0.5 - static_cast<double>((dx * f.uy - dy * f.ux) / f.det));
}

// Output-frame mode: the frame is where the input corners land in the output,
// so the map is inverted here. The integer corner (i, j) is mapped, and the
// half-pixel shift is added in frame coordinates.
inline void output_frame_position(const projective_frame& f, int32_t i, int32_t j,
    float& xpos, float& ypos)
{
    float x0, y0;
    output_frame_coordinates(f, i, j, x0, y0);
    const float z = static_cast<float>(1.0 - (f.ga_ratio * static_cast<double>(x0)) / f.wd
        - (f.gb_ratio * static_cast<double>(y0)) / f.hd);
    xpos = static_cast<float>(
        static_cast<double>(x0) / (static_cast<double>(z) * (static_cast<double>(f.ga) + 1.0)));
    ypos = static_cast<float>(
        static_cast<double>(y0) / (static_cast<double>(z) * (static_cast<double>(f.gb) + 1.0)));
}
