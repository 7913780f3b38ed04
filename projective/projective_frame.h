#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "projective/projective_positions.h"

// Quantities derived from the frame once per resampling call.
struct ProjectiveFrame {
    bool in_output;
    float ux, uy, vx, vy, ga, gb, p1x, p1y;
    float wo, ho;                 // float(out_width), float(out_height)
    float det;                    // vy * ux - vx * uy
    double ga_ratio, gb_ratio;    // ga / (ga + 1), gb / (gb + 1)
    double wd, hd;                // float(width), float(height)
};

ProjectiveFrame make_projective_frame(int32_t width, int32_t height,
    int32_t out_width, int32_t out_height, const void* frame_in_output,
    float p1x, float p1y, float p2x, float p2y, float p3x, float p3y,
    const float* p4x, const float* p4y);

inline void frame_position(const ProjectiveFrame& f, int32_t i, int32_t j,
    float& xpos, float& ypos)
{
    if (f.in_output) {
        output_frame_position(i, j, f.ux, f.uy, f.vx, f.vy, f.ga, f.gb, f.p1x, f.p1y,
            f.det, f.ga_ratio, f.gb_ratio, f.wd, f.hd, xpos, ypos);
    } else {
        sampling_frame_position(i, j, f.ux, f.uy, f.vx, f.vy, f.ga, f.gb, f.p1x, f.p1y,
            f.wo, f.ho, xpos, ypos);
    }
}
