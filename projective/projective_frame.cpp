#include "common/exact_arithmetic.h"
#include "projective/projective_frame.h"

namespace {

// g / (g + 1) in double from the stored single g. Kept out of line: GCC 12's
// SLP vectoriser, pairing this with the division that makes g, has been seen
// to skip the rounding of g to single and use the unrounded double.
[[gnu::noinline]] double ratio_to_successor(float g)
{
    return static_cast<double>(g) / (static_cast<double>(g) + 1.0);
}

}  // namespace

projective_frame make_projective_frame(int32_t width, int32_t height,
    int32_t out_width, int32_t out_height, const frame_points& points)
{
    const float p1x = points.x[0], p1y = points.y[0];
    const float p2x = points.x[1], p2y = points.y[1];
    const float p3x = points.x[2], p3y = points.y[2];
    projective_frame f{};
    f.in_output = points.in_output;
    const float wd = static_cast<float>(f.in_output ? width : out_width);
    const float hd = static_cast<float>(f.in_output ? height : out_height);
    f.ux = (p2x - p1x) / wd;
    f.uy = (p2y - p1y) / wd;
    f.vx = (p3x - p1x) / hd;
    f.vy = (p3y - p1y) / hd;
    f.ga = 0.0f;
    f.gb = 0.0f;
    if (points.has_fourth) {
        // (alpha, beta): p4 - p1 in the basis (p2 - p1, p3 - p1).
        const float ax = p2x - p1x, ay = p2y - p1y;
        const float bx = p3x - p1x, by = p3y - p1y;
        const float cx = points.x[3] - p1x, cy = points.y[3] - p1y;
        const float alpha = (cx * by - cy * bx) / (by * ax - bx * ay);
        const float beta = (cx * ay - cy * ax) / (bx * ay - by * ax);
        // D is stored, so it is rounded before it divides.
        const float d = static_cast<float>(
            1.0 - static_cast<double>(alpha) - static_cast<double>(beta));
        f.ga = static_cast<float>((static_cast<double>(beta) - 1.0) / static_cast<double>(d));
        f.gb = static_cast<float>((static_cast<double>(alpha) - 1.0) / static_cast<double>(d));
    }
    f.p1x = p1x;
    f.p1y = p1y;
    f.wo = static_cast<float>(out_width);
    f.ho = static_cast<float>(out_height);
    f.det = f.vy * f.ux - f.vx * f.uy;
    f.ga_ratio = ratio_to_successor(f.ga);
    f.gb_ratio = ratio_to_successor(f.gb);
    f.wd = static_cast<double>(static_cast<float>(width));
    f.hd = static_cast<double>(static_cast<float>(height));
    return f;
}
