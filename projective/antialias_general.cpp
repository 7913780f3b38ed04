#include "common/exact_arithmetic.h"
#include "projective/antialias_general.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "common/call_work.h"
#include "common/element_count.h"
#include "common/scratch_array.h"
#include "projective/antialias_filter.h"
#include "projective/antialias_passes.h"
#include "projective/projective_resample_scans.h"
#include "projective/projective_side_limit.h"

namespace {

// The input position, in double, that frame_position gives output pixel
// (i, j), at real i = x, j = y: the same map, continued between pixels.
void position_at(const projective_frame& f, double x, double y, double* xpos, double* ypos)
{
    const double ga = f.ga;
    const double gb = f.gb;
    if (f.in_output) {
        const double dx = x - static_cast<double>(f.p1x);
        const double dy = y - static_cast<double>(f.p1y);
        const double det = f.det;
        const double x0 = (dx * static_cast<double>(f.vy) - dy * static_cast<double>(f.vx)) / det + 0.5;
        const double y0 = 0.5 - (dx * static_cast<double>(f.uy) - dy * static_cast<double>(f.ux)) / det;
        const double z = 1.0 - (f.ga_ratio * x0) / f.wd - (f.gb_ratio * y0) / f.hd;
        *xpos = x0 / (z * (ga + 1.0));
        *ypos = y0 / (z * (gb + 1.0));
        return;
    }
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    const double z = 1.0 + cx * ga / static_cast<double>(f.wo) + cy * gb / static_cast<double>(f.ho);
    const double xp = cx * (ga + 1.0) / z;
    const double yp = cy * (gb + 1.0) / z;
    *xpos = (xp * static_cast<double>(f.ux) + static_cast<double>(f.p1x)) + yp * static_cast<double>(f.vx);
    *ypos = (xp * static_cast<double>(f.uy) + static_cast<double>(f.p1y)) + yp * static_cast<double>(f.vy);
}

// Input pixels spanned by one output pixel's step from (x, y) along x (or y).
double step_at(const projective_frame& f, double x, double y, bool along_x)
{
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    position_at(f, x, y, &x0, &y0);
    position_at(f, along_x ? x + 1.0 : x, along_x ? y : y + 1.0, &x1, &y1);
    return std::hypot(x1 - x0, y1 - y0);
}

// The frame's map as a matrix on (x, y, 1), x and y the output's pixel
// indices as position_at takes them, fitted through four of its points,
// and its inverse.
struct frame_inverse {
    double m[3][3];
};

frame_inverse inverse_of(const projective_frame& f)
{
    double qx[4], qy[4];
    const double at[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
    for (int c = 0; c < 4; ++c) position_at(f, at[c][0], at[c][1], &qx[c], &qy[c]);
    // The unit square onto the quadrilateral q (P. Heckbert's closed form).
    const double sx = qx[0] - qx[1] + qx[2] - qx[3];
    const double sy = qy[0] - qy[1] + qy[2] - qy[3];
    const double dx1 = qx[1] - qx[2], dx2 = qx[3] - qx[2];
    const double dy1 = qy[1] - qy[2], dy2 = qy[3] - qy[2];
    const double den = dx1 * dy2 - dx2 * dy1;
    const double g = (sx * dy2 - dx2 * sy) / den;
    const double h = (dx1 * sy - sx * dy1) / den;
    const double a[3][3] = {{qx[1] - qx[0] + g * qx[1], qx[3] - qx[0] + h * qx[3], qx[0]},
        {qy[1] - qy[0] + g * qy[1], qy[3] - qy[0] + h * qy[3], qy[0]}, {g, h, 1.0}};
    frame_inverse inverse{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The adjugate: the cofactor of a[c][r].
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inverse.m[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
        }
    }
    return inverse;
}

// The output pixel indices whose position is (px, py); false where none is
// finite.
bool output_point_of(const frame_inverse& inverse, double px, double py, double* x, double* y)
{
    const double(&m)[3][3] = inverse.m;
    const double w = m[2][0] * px + m[2][1] * py + m[2][2];
    *x = (m[0][0] * px + m[0][1] * py + m[0][2]) / w;
    *y = (m[1][0] * px + m[1][1] * py + m[1][2]) / w;
    return std::isfinite(*x) && std::isfinite(*y);
}

// Whether output pixel (x, y) is read from the image under fill: its
// position lies on it or within the widest interpolation's reach of it.
// Elsewhere the warp reads background, which folds into nothing.
bool reaches_image(const projective_frame& f, double x, double y, int32_t width, int32_t height)
{
    constexpr double kReach = 8.0;
    double px = 0.0, py = 0.0;
    position_at(f, x, y, &px, &py);
    return px >= -kReach && px <= width + kReach && py >= -kReach && py <= height + kReach;
}

int32_t factor_of(double step)
{
    if (!std::isfinite(step)) {
        throw std::length_error("'Antialias': the frame's shrink is not finite over the result");
    }
    if (step <= 1.0) {
        return 1;
    }
    const double k = std::ceil(kFootprintImageReach * step + kFootprintStopEdge);
    if (k > static_cast<double>(kFootprintLargestFactor)) {
        throw std::length_error("'Antialias': the frame shrinks too much for its footprint grid");
    }
    return static_cast<int32_t>(k);
}

// Side of the grid for n output pixels: k grid steps per pixel, and the
// filter's reach past the first and the last.
int32_t grid_side(int32_t n, int32_t k, int32_t reach)
{
    const int64_t side = static_cast<int64_t>(k) * (n - 1) + 2 * static_cast<int64_t>(reach) + 1;
    if (side > kProjectiveSideLimit) {
        throw std::length_error("'Antialias': the footprint grid would be too large");
    }
    return static_cast<int32_t>(side);
}

// Where the corners of a band's grid (top-left, top-right, bottom-left,
// bottom-right, half a pixel outside its pixels) fall in the input.
void grid_corners(const projective_frame& f, footprint_grid grid, int32_t rx, int32_t ry, int32_t grid_width,
    int32_t grid_height, int32_t first_row, double x[4], double y[4])
{
    const double left = (-0.5 - rx) / grid.kx;
    const double right = (static_cast<double>(grid_width) - 0.5 - rx) / grid.kx;
    const double top = first_row + (-0.5 - ry) / grid.ky;
    const double bottom = first_row + (static_cast<double>(grid_height) - 0.5 - ry) / grid.ky;
    const double corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int c = 0; c < 4; ++c) position_at(f, corners[c][0], corners[c][1], &x[c], &y[c]);
}

// The grid's warp as a sampling frame: grid pixel (a, b) of a band whose
// first row is output row first_row sits at output pixel
// ((a - rx) / kx, first_row + (b - ry) / ky), so output pixel (i, j) is
// grid pixel (kx i + rx, ky (j - first_row) + ry); the frame's points are
// where the grid's corners, half a pixel outside its first and last
// pixels, fall in the input, less origin (the corner of the part of the
// input the warp is given). A projective map is fixed by four points, so
// the grid's frame is the call's own map, rounded to single at its corners.
frame_points grid_frame(const projective_frame& f, footprint_grid grid, int32_t rx, int32_t ry,
    int32_t grid_width, int32_t grid_height, int32_t first_row, const double origin[2])
{
    frame_points points{};
    points.in_output = false;
    points.has_fourth = f.ga != 0.0f || f.gb != 0.0f;
    double x[4], y[4];
    grid_corners(f, grid, rx, ry, grid_width, grid_height, first_row, x, y);
    for (int c = 0; c < 4; ++c) {
        points.x[c] = static_cast<float>(x[c] - origin[0]);
        points.y[c] = static_cast<float>(y[c] - origin[1]);
    }
    return points;
}

// The part of the input a band's warp reads, when less than all of it
// serves: the box about where the band's grid corners fall, widened by
// kCropMargin and kept within the image. The B-spline prefilter is
// recursive, so the part's own edges change its coefficients, but by less
// than a single step from kCropMargin pixels in (the slowest pole, order
// 11's, decays below 2^-40 over that distance), and the warp reads no
// nearer. Where the box leaves the image and a mode continues it (the
// continuation reads the whole image), or where the corners are not finite
// (the band crosses a horizon), the whole input is read.
struct input_part {
    int32_t x0, y0, width, height;
};

constexpr double kCropMargin = 96.0;

input_part part_read(const double x[4], const double y[4], int32_t width, int32_t height, bool fill)
{
    const input_part whole{0, 0, width, height};
    double lo_x = x[0], hi_x = x[0], lo_y = y[0], hi_y = y[0];
    for (int c = 0; c < 4; ++c) {
        if (!std::isfinite(x[c]) || !std::isfinite(y[c])) {
            return whole;
        }
        lo_x = std::min(lo_x, x[c]);
        hi_x = std::max(hi_x, x[c]);
        lo_y = std::min(lo_y, y[c]);
        hi_y = std::max(hi_y, y[c]);
    }
    if (!fill && (lo_x < 0.0 || lo_y < 0.0 || hi_x > width || hi_y > height)) {
        return whole;
    }
    const auto clamp = [](double v, int32_t n) {
        return static_cast<int32_t>(std::min(std::max(v, 0.0), static_cast<double>(n)));
    };
    const int32_t x0 = clamp(std::floor(lo_x - kCropMargin), width);
    const int32_t x1 = clamp(std::ceil(hi_x + kCropMargin), width);
    const int32_t y0 = clamp(std::floor(lo_y - kCropMargin), height);
    const int32_t y1 = clamp(std::ceil(hi_y + kCropMargin), height);
    if (x1 <= x0 || y1 <= y0) {
        return whole;
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// One grid axis's filter: footprint_taps, or the single tap 1 where k = 1.
std::vector<float> taps_for(int32_t k)
{
    return k > 1 ? footprint_taps(k) : std::vector<float>{1.0f};
}

// The low-pass and decimation of the natural grid into the out_width x
// out_height result (column-major, result_column floats a column): each result row from the grid rows about
// it, those rows turned into columns, then each result column from the
// columns about it. Only the samples the result keeps are summed. Each
// pass runs in tiles of whole lines spread as work allows; a line's sums
// depend on its own samples alone, so every thread count gives the same
// bits.
template <typename Weigh>
void decimate_grid(const float* samples, int32_t grid_width, footprint_grid grid,
    const std::vector<float>& x_taps, const std::vector<float>& y_taps, int32_t out_width,
    int32_t out_height, float* result, std::ptrdiff_t result_column, const call_work& work, const Weigh& weigh)
{
    const std::size_t row_floats = static_cast<std::size_t>(grid_width);
    const std::size_t out_rows = static_cast<std::size_t>(out_height);
    constexpr int32_t kLinesPerTile = 16;
    const auto in_tiles = [&work](int32_t lines, int64_t pixels, const auto& make_line) {
        const int32_t tiles = (lines + kLinesPerTile - 1) / kLinesPerTile;
        run_tiles(work, tiles, threads_for(work, tiles, pixels), [&](int32_t k, int32_t) {
            const int32_t end = std::min(lines, (k + 1) * kLinesPerTile);
            for (int32_t line = k * kLinesPerTile; line < end; ++line) make_line(line);
        });
    };
    const int64_t grid_pixels = static_cast<int64_t>(row_floats) * static_cast<int64_t>(out_rows);
    const scratch_array<float> rows = make_scratch_array<float>(row_floats * out_rows);
    in_tiles(out_height, grid_pixels * static_cast<int64_t>(y_taps.size()), [&](int32_t j) {
        std::vector<const float*> lines(y_taps.size());
        for (std::size_t t = 0; t < y_taps.size(); ++t) {
            lines[t] = samples + (static_cast<std::size_t>(grid.ky) * static_cast<std::size_t>(j) + t) * row_floats;
        }
        weigh(lines.data(), y_taps.data(), static_cast<int32_t>(y_taps.size()), grid_width,
            rows.get() + static_cast<std::size_t>(j) * row_floats);
    });
    const scratch_array<float> columns = make_scratch_array<float>(row_floats * out_rows);
    constexpr int32_t kBlock = 32;
    in_tiles((grid_width + kBlock - 1) / kBlock, grid_pixels, [&](int32_t block) {
        const int32_t a0 = block * kBlock;
        const int32_t a1 = std::min(grid_width, a0 + kBlock);
        for (int32_t j0 = 0; j0 < out_height; j0 += kBlock) {
            const int32_t j1 = std::min(out_height, j0 + kBlock);
            for (int32_t j = j0; j < j1; ++j) {
                const float* from = rows.get() + static_cast<std::size_t>(j) * row_floats;
                for (int32_t a = a0; a < a1; ++a) {
                    columns.get()[static_cast<std::size_t>(a) * out_rows + static_cast<std::size_t>(j)] = from[a];
                }
            }
        }
    });
    in_tiles(out_width, static_cast<int64_t>(out_width) * out_height * static_cast<int64_t>(x_taps.size()),
        [&](int32_t i) {
            std::vector<const float*> lines(x_taps.size());
            for (std::size_t t = 0; t < x_taps.size(); ++t) {
                lines[t] = columns.get() + (static_cast<std::size_t>(grid.kx) * static_cast<std::size_t>(i) + t) * out_rows;
            }
            weigh(lines.data(), x_taps.data(), static_cast<int32_t>(x_taps.size()), out_height,
                result + static_cast<std::ptrdiff_t>(i) * result_column);
        });
}

// The factors of the rows first_row .. first_row + rows - 1 of the result.
footprint_grid factors_over_rows(const projective_frame& f, int32_t width, int32_t height, int32_t out_width,
    int32_t first_row, int32_t rows, bool image_only)
{
    // The step of a projective map varies smoothly; 33 points a side, with
    // the result's corners among them, find its largest within the rule's
    // slack. Where the image lands within a few of those points' spacing,
    // the points where its corners land find it.
    constexpr int32_t kPoints = 33;
    std::vector<double> xs;
    std::vector<double> ys;
    for (int32_t q = 0; q < kPoints; ++q) {
        for (int32_t p = 0; p < kPoints; ++p) {
            xs.push_back(static_cast<double>(out_width - 1) * p / (kPoints - 1));
            ys.push_back(first_row + static_cast<double>(rows - 1) * q / (kPoints - 1));
        }
    }
    if (image_only) {
        const frame_inverse inverse = inverse_of(f);
        const double corners[5][2] = {{0.0, 0.0}, {static_cast<double>(width), 0.0},
            {0.0, static_cast<double>(height)}, {static_cast<double>(width), static_cast<double>(height)},
            {width / 2.0, height / 2.0}};
        for (const auto& corner : corners) {
            double x = 0.0, y = 0.0;
            if (output_point_of(inverse, corner[0], corner[1], &x, &y)) {
                xs.push_back(std::min(std::max(x, 0.0), static_cast<double>(out_width - 1)));
                ys.push_back(std::min(std::max(y, static_cast<double>(first_row)),
                    static_cast<double>(first_row + rows - 1)));
            }
        }
    }
    double x_step = 0.0;
    double y_step = 0.0;
    for (std::size_t n = 0; n < xs.size(); ++n) {
        if (image_only && !reaches_image(f, xs[n], ys[n], width, height)) {
            continue;
        }
        const double sx = step_at(f, xs[n], ys[n], true);
        const double sy = step_at(f, xs[n], ys[n], false);
        // Not max(): a NaN step must reach factor_of.
        x_step = sx > x_step || std::isnan(sx) ? sx : x_step;
        y_step = sy > y_step || std::isnan(sy) ? sy : y_step;
        if (std::isnan(x_step) || std::isnan(y_step)) {
            break;
        }
    }
    return {factor_of(x_step), factor_of(y_step)};
}

}  // namespace

footprint_grid footprint_factors(const projective_frame& f, int32_t width, int32_t height, int32_t out_width,
    int32_t out_height, bool image_only)
{
    return factors_over_rows(f, width, height, out_width, 0, out_height, image_only);
}

namespace {

// The band of `rows` output rows from first_row: its grid, the warp of
// the input onto it and its decimation into result (column-major,
// result_column floats a column, its first row the band's).
template <typename Weigh>
void make_band(bool fast_paths, const_image_view input, const resample_request& request, const projective_frame& f,
    int32_t out_width, int32_t first_row, int32_t rows, float* result, std::ptrdiff_t result_column,
    const Weigh& weigh)
{
    const bool fill = request.boundary == boundary_mode::kFill;
    const footprint_grid grid = factors_over_rows(f, input.width, input.height, out_width, first_row, rows, fill);
    const std::vector<float> x_taps = taps_for(grid.kx);
    const std::vector<float> y_taps = taps_for(grid.ky);
    const int32_t rx = static_cast<int32_t>(x_taps.size() / 2);
    const int32_t ry = static_cast<int32_t>(y_taps.size() / 2);
    const int32_t grid_width = grid_side(out_width, grid.kx, rx);
    const int32_t grid_height = grid_side(rows, grid.ky, ry);
    double x[4], y[4];
    grid_corners(f, grid, rx, ry, grid_width, grid_height, first_row, x, y);
    // Orders 0, 1 and Keys read the input in place; only the B-splines'
    // prefilter costs what the part spares.
    const input_part part = request.order >= 3 ? part_read(x, y, input.width, input.height, fill)
                                               : input_part{0, 0, input.width, input.height};
    const const_image_view read{&input.at(part.x0, part.y0), part.width, part.height, input.x_step, input.y_step};
    const double origin[2] = {static_cast<double>(part.x0), static_cast<double>(part.y0)};
    const std::size_t grid_count = static_cast<std::size_t>(element_count(grid_width, grid_height));
    const scratch_array<float> samples = make_scratch_array<float>(grid_count);
    resample_request warp = request;
    warp.antialias = false;
    warp.frame = grid_frame(f, grid, rx, ry, grid_width, grid_height, first_row, origin);
    projective_resample_scans(fast_paths, read, natural_view(samples.get(), grid_width, grid_height), warp);
    decimate_grid(samples.get(), grid_width, grid, x_taps, y_taps, out_width, rows, result, result_column,
        request.work, weigh);
}

}  // namespace

void antialias_general_page(bool fast_paths, const_image_view input, image_view output,
    const column_band_sink* sink, const resample_request& request, const projective_frame& f,
    footprint_grid grid, int64_t band_samples)
{
    if (grid.kx < 1 || grid.ky < 1 || (grid.kx == 1 && grid.ky == 1)) {
        throw std::invalid_argument("antialias_general_page: the grid must be finer than the output");
    }
    const int32_t out_width = output.width;
    const int32_t out_height = output.height;
    const std::size_t out_count = static_cast<std::size_t>(element_count(out_width, out_height));
    const scratch_array<float> result = make_scratch_array<float>(out_count);
    const std::ptrdiff_t column = out_height;
    // Bands of about band_samples grid samples at the page's factors, so
    // the grid's memory stays bounded, and a band's own factors can be
    // smaller where the frame shrinks less.
    const int64_t per_row = static_cast<int64_t>(grid.kx) * grid.ky * out_width;
    const int32_t band_rows = static_cast<int32_t>(
        std::min<int64_t>(out_height, std::max<int64_t>(kFewestBandRows, band_samples / per_row)));
    for (int32_t first = 0; first < out_height; first += band_rows) {
        const int32_t rows = std::min(band_rows, out_height - first);
        if (fast_paths) {
            make_band(true, input, request, f, out_width, first, rows, result.get() + first, column,
                antialias_weigh_lines);
        } else {
            make_band(false, input, request, f, out_width, first, rows, result.get() + first, column,
                weigh_lines_plain);
        }
    }
    if (sink != nullptr) {
        const int32_t band = std::max<int32_t>(sink->band_columns, 1);
        for (int32_t first = 0; first < out_width; first += band) {
            sink->store(sink->context, first, std::min(band, out_width - first), result.get() + first * column,
                column);
        }
        return;
    }
    for (int32_t i = 0; i < out_width; ++i) {
        const float* from = result.get() + i * column;
        for (int32_t j = 0; j < out_height; ++j) output.at(i, j) = from[j];
    }
}
