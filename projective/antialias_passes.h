#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "common/image_view.h"
#include "common/scratch_array.h"
#include "projective/boundary_mode.h"

// The two passes of antialias_image around one line kernel, shared by the
// vector build and the plain reference so that both walk the same lines:
// weigh(lines, taps, count, length, out), count = 2 R + 1 and the taps
// symmetric, sets out[i] to taps[R] * lines[R][i] plus, for k = 1 .. R in
// order, taps[R + k] * (lines[R - k][i] + lines[R + k][i]): the symmetry
// halves the products. The image is taken as lines along its
// contiguous axis (columns of the host's column-major pages, rows of a
// natural image), so nothing is turned. A pass along the lines hands the
// kernel one line padded past its ends, its k-th line starting k samples
// in; a pass across them the lines an output line reads (under fill, a
// line of background for those outside). The y pass runs first.

// An image as lines: line j is data + j * step, its samples contiguous.
template <typename Pixel>
struct antialias_lines {
    Pixel* data;
    int32_t length;
    int32_t count;
    std::ptrdiff_t step;
    Pixel* line(int32_t j) const { return data + static_cast<std::ptrdiff_t>(j) * step; }
};

// Whether a view's lines run along y (its y_step is 1 and its x_step is
// not). antialias_image's passes walk the output's lines; an input whose
// steps are both 1 (a single row or column) is taken either way.
inline bool antialias_lines_along_y(const_image_view view)
{
    return view.y_step == 1 && view.x_step != 1;
}

// A view as lines along y or along x, whichever along_y says; its step
// along them must be 1.
template <typename Pixel>
antialias_lines<Pixel> lines_of(basic_image_view<Pixel> view, bool along_y)
{
    if (along_y) {
        return {view.data, view.height, view.width, view.x_step};
    }
    return {view.data, view.width, view.height, view.y_step};
}

// Along the lines: each line continued past its ends by the mode, then weighed.
template <typename Weigh>
void weigh_along(antialias_lines<const float> from, antialias_lines<float> to, const std::vector<float>& taps,
    boundary_mode mode, float background, const Weigh& weigh)
{
    const int32_t reach = static_cast<int32_t>(taps.size() / 2);
    const int32_t n = from.length;
    std::vector<float> padded(static_cast<std::size_t>(n) + 2 * static_cast<std::size_t>(reach));
    std::vector<const float*> lines(taps.size());
    for (std::size_t k = 0; k < lines.size(); ++k) lines[k] = padded.data() + k;
    for (int32_t j = 0; j < from.count; ++j) {
        const float* line = from.line(j);
        for (int64_t i = 0; i < static_cast<int64_t>(padded.size()); ++i) {
            const int64_t at = i - reach;
            padded[static_cast<std::size_t>(i)] = mode == boundary_mode::kFill && (at < 0 || at >= n)
                ? background
                : line[extended_index(at, n, mode)];
        }
        weigh(lines.data(), taps.data(), static_cast<int32_t>(lines.size()), n, to.line(j));
    }
}

// Across the lines: each output line from the lines about it, the mode
// supplying those past the first and last.
template <typename Weigh>
void weigh_across(antialias_lines<const float> from, antialias_lines<float> to, const std::vector<float>& taps,
    boundary_mode mode, float background, const Weigh& weigh)
{
    const int32_t reach = static_cast<int32_t>(taps.size() / 2);
    const int32_t n = from.count;
    const std::vector<float> background_line(static_cast<std::size_t>(from.length), background);
    std::vector<const float*> lines(taps.size());
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t k = 0; k < static_cast<int32_t>(lines.size()); ++k) {
            const int64_t at = static_cast<int64_t>(j) - reach + k;
            lines[static_cast<std::size_t>(k)] = mode == boundary_mode::kFill && (at < 0 || at >= n)
                ? background_line.data()
                : from.line(extended_index(at, n, mode));
        }
        weigh(lines.data(), taps.data(), static_cast<int32_t>(lines.size()), from.length, to.line(j));
    }
}

template <typename Weigh>
void antialias_passes(const_image_view input, const std::vector<float>& x_taps,
    const std::vector<float>& y_taps, boundary_mode mode, float background, image_view output,
    const Weigh& weigh)
{
    const int32_t width = input.width;
    const int32_t height = input.height;
    const bool along_y = antialias_lines_along_y(output);
    if (output.width != width || output.height != height || (along_y ? output.y_step : output.x_step) != 1) {
        throw std::invalid_argument("antialias_image: output must be of the input's size, its lines contiguous");
    }
    for (const std::vector<float>* taps : {&x_taps, &y_taps}) {
        const std::size_t n = taps->size();
        bool symmetric = n % 2 == 1;
        for (std::size_t k = 0; symmetric && k < n / 2; ++k) {
            symmetric = (*taps)[k] == (*taps)[n - 1 - k];
        }
        if (!symmetric) {
            throw std::invalid_argument("antialias_image: the taps must be odd in count and symmetric");
        }
    }
    if (width <= 0 || height <= 0) {
        return;
    }
    // An input whose samples are not contiguous along the output's lines
    // is read into the output's order first.
    scratch_array<float> gathered;
    if ((along_y ? input.y_step : input.x_step) != 1) {
        gathered = make_scratch_array<float>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const image_view copy = along_y ? image_view{gathered.get(), width, height, height, 1}
                                        : natural_view(gathered.get(), width, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) copy.at(x, y) = input.at(x, y);
        }
        input = copy;
    }
    const antialias_lines<const float> source = lines_of(input, along_y);
    const antialias_lines<float> result = lines_of(output, along_y);
    const bool filter_x = x_taps.size() > 1;
    const bool filter_y = y_taps.size() > 1;
    const auto pass = [&](bool along_lines, antialias_lines<const float> from, antialias_lines<float> to,
                          const std::vector<float>& taps) {
        if (along_lines) {
            weigh_along(from, to, taps, mode, background, weigh);
        } else {
            weigh_across(from, to, taps, mode, background, weigh);
        }
    };
    if (!filter_x && !filter_y) {
        for (int32_t j = 0; j < source.count; ++j) {
            const float* from = source.line(j);
            float* to = result.line(j);
            for (int32_t i = 0; i < source.length; ++i) to[i] = from[i];
        }
        return;
    }
    if (filter_y && !filter_x) {
        pass(along_y, source, result, y_taps);
        return;
    }
    if (filter_x && !filter_y) {
        pass(!along_y, source, result, x_taps);
        return;
    }
    const scratch_array<float> between = make_scratch_array<float>(
        static_cast<std::size_t>(source.length) * static_cast<std::size_t>(source.count));
    const antialias_lines<float> middle{between.get(), source.length, source.count, source.length};
    pass(along_y, source, middle, y_taps);
    pass(!along_y, antialias_lines<const float>{middle.data, middle.length, middle.count, middle.step}, result,
        x_taps);
}

// The line kernel without vectors: the arithmetic every lane of the vector
// kernel does.
inline void weigh_lines_plain(const float* const* lines, const float* taps, int32_t count,
    int32_t width, float* out)
{
    const int32_t reach = count / 2;
    for (int32_t x = 0; x < width; ++x) {
        float sum = static_cast<float>(taps[reach] * lines[reach][x]);
        for (int32_t k = 1; k <= reach; ++k) {
            const float pair = static_cast<float>(lines[reach - k][x] + lines[reach + k][x]);
            const float product = static_cast<float>(taps[reach + k] * pair);
            sum = static_cast<float>(sum + product);
        }
        out[x] = sum;
    }
}
