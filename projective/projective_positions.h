#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

// Input position of output pixel (i, j) for the two frame modes of
// projective_resample. Every cast marks a rounding point of the defined
// arithmetic: results must be the same to the bit on every build.

// Sampling-frame mode: the frame is where the output corners land in the
// input. wo and ho are float(out_width) and float(out_height).
inline void sampling_frame_position(int32_t i, int32_t j,
    float ux, float uy, float vx, float vy, float ga, float gb,
    float p1x, float p1y, float wo, float ho, float& xpos, float& ypos)
{
    const float x = static_cast<float>(static_cast<double>(static_cast<float>(i)) + 0.5);
    const float y = static_cast<float>(static_cast<double>(static_cast<float>(j)) + 0.5);
    const float s = x * ga / wo + y * gb / ho;
    const float z = static_cast<float>(static_cast<double>(s) + 1.0);
    const float xp = static_cast<float>(
        static_cast<double>(x) * (static_cast<double>(ga) + 1.0) / static_cast<double>(z));
    const float yp = static_cast<float>(
        static_cast<double>(y) * (static_cast<double>(gb) + 1.0) / static_cast<double>(z));
    xpos = (xp * ux + p1x) + yp * vx;
    ypos = (xp * uy + p1y) + yp * vy;
}

// Output-frame mode, affine part: frame coordinates of the output corner
// (i, j) in input pixels, shifted by half a pixel. det = vy * ux - vx * uy.
inline void output_frame_coordinates(int32_t i, int32_t j,
    float ux, float uy, float vx, float vy, float p1x, float p1y, float det,
    float& x0, float& y0)
{
    const float dx = static_cast<float>(i) - p1x;
    const float dy = static_cast<float>(j) - p1y;
    x0 = static_cast<float>(static_cast<double>((dx * vy - dy * vx) / det) + 0.5);
    y0 = static_cast<float>(0.5 - static_cast<double>((dx * uy - dy * ux) / det));
}

// Output-frame mode: the frame is where the input corners land in the output,
// so the map is inverted here. The integer corner (i, j) is mapped, and the
// half-pixel shift is added in frame coordinates. ga_ratio = ga / (ga + 1)
// and gb_ratio = gb / (gb + 1) in double; wd and hd are float(width) and
// float(height).
inline void output_frame_position(int32_t i, int32_t j,
    float ux, float uy, float vx, float vy, float ga, float gb,
    float p1x, float p1y, float det, double ga_ratio, double gb_ratio,
    double wd, double hd, float& xpos, float& ypos)
{
    float x0, y0;
    output_frame_coordinates(i, j, ux, uy, vx, vy, p1x, p1y, det, x0, y0);
    const float z = static_cast<float>(
        1.0 - (ga_ratio * static_cast<double>(x0)) / wd - (gb_ratio * static_cast<double>(y0)) / hd);
    xpos = static_cast<float>(
        static_cast<double>(x0) / (static_cast<double>(z) * (static_cast<double>(ga) + 1.0)));
    ypos = static_cast<float>(
        static_cast<double>(y0) / (static_cast<double>(z) * (static_cast<double>(gb) + 1.0)));
}
