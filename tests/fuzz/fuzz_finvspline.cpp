// The fast prefilter, on every instruction set its lane pass is built for and
// the CPU runs (each forced in turn), and its plain image path, against a
// line-by-line one built from prefilter_line
// (rows, then columns of the transposed image, in double, rounded once), bit
// for bit, for every order 2..11: out of place, in place, into longer
// buffers, refusing short ones; and finvspline_view on transposed and padded
// layouts against the PixelBuffer entry point.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/pixel_buffer.h"
#include "fuzz_input.h"
#include "fuzz_views.h"
#include "projective/finvspline.h"

#include "projective/spline_poles.h"
#include "tests/common/vector_target_walk.h"

namespace {

constexpr int32_t kMaxSide = 64;

PixelBuffer line_by_line(const PixelBuffer& input, int32_t order, int32_t width, int32_t height)
{
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const double* poles = kSplinePoles[order - 2];
    const int32_t pole_count = order / 2;
    std::vector<double> rows(w * h), columns(w * h);
    for (std::size_t k = 0; k < w * h; ++k) rows[k] = static_cast<double>(input[k]);
    for (std::size_t y = 0; y < h; ++y) prefilter_line(rows.data() + y * w, width, poles, pole_count);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) columns[x * h + y] = rows[y * w + x];
    for (std::size_t x = 0; x < w; ++x) prefilter_line(columns.data() + x * h, height, poles, pole_count);
    PixelBuffer coefficients(w * h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            coefficients[x + w * y] = static_cast<float>(columns[x * h + y]);
    return coefficients;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    const int32_t order = 2 + in.small(9);
    const int32_t width = in.small(kMaxSide);
    const int32_t height = in.small(kMaxSide);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // 0: exact buffers; 1: output longer; 2: output shorter; 3: input shorter.
    const uint8_t buffers = in.byte() % 4;
    const std::size_t delta = 1 + in.small(3);
    const bool can_shorten = count >= delta;
    const std::size_t input_length = (buffers == 3 && can_shorten) ? count - delta : count;
    const std::size_t output_length = buffers == 1 ? count + delta
        : (buffers == 2 && can_shorten)            ? count - delta
                                                   : count;
    const bool refused = input_length < count || output_length < count;

    // Once the choice of the AVX2 or the baseline build; still drawn so that
    // the seeds keep their meaning. Every target runs now.
    in.flag();
    const PixelBuffer input = fuzz_pixels(in, input_length);
    // The layouts of the view checks, drawn once for every target.
    int32_t pads[2][2];
    for (int t = 0; t < 2; ++t) {
        const bool transposed = t == 0;
        pads[t][0] = transposed ? in.small(2) : 1 + in.small(2);
        pads[t][1] = in.small(2);
    }
    if (refused) {
        PixelBuffer output(output_length, guard_value());
        const Outcome outcome = outcome_of([&] { finvspline(input, order, output, width, height); });
        require_outcome(outcome, Outcome::kInvalidArgument, "buffer checks");
        for (std::size_t k = 0; k < output_length; ++k)
            require_guard(&output[k], "a refused call writes nothing");
        return 0;
    }
    const PixelBuffer expected = line_by_line(input, order, width, height);

    // The plain image path, on a transposed page in place.
    {
        ViewStorage page = view_holding(input, width, height, true, pads[0][0]);
        prefilter_image_plain(page.view, page.view, kSplinePoles[order - 2], order / 2);
        require_same_bits(pixels_of(page).data(), expected.data(), count, "plain path in place");
        require_guards_kept(page, "plain path writes only its view");
    }

    for (const int64_t target : runnable_vector_targets()) {
        const forced_vector_target forced(target);
        PixelBuffer output(output_length, guard_value());
        const Outcome outcome = outcome_of([&] { finvspline(input, order, output, width, height); });
        require_outcome(outcome, Outcome::kReturned, "buffer checks");
        require_same_bits(output.data(), expected.data(), count, "fast prefilter against line by line");
        for (std::size_t k = count; k < output_length; ++k)
            require_guard(&output[k], "elements past width * height kept");

        // In place: the output buffer is the input.
        PixelBuffer same = input;
        finvspline(same, order, same, width, height);
        require_same_bits(same.data(), expected.data(), count, "in place against line by line");

        for (int t = 0; t < 2; ++t) {
            const bool transposed = t == 0;
            const ViewStorage source = view_holding(input, width, height, transposed, pads[t][0]);
            ViewStorage result = make_view_storage(width, height, transposed, pads[t][1]);
            finvspline_view(source.view, order, result.view);
            require_same_bits(pixels_of(result).data(), expected.data(), count,
                transposed ? "transposed view against PixelBuffer" : "padded view against PixelBuffer");
            require_guards_kept(result, "view entry point writes only its view");
            // In place through one view.
            ViewStorage shared = view_holding(input, width, height, transposed, pads[t][0]);
            finvspline_view(shared.view, order, shared.view);
            require_same_bits(pixels_of(shared).data(), expected.data(), count, "in place through a view");
            require_guards_kept(shared, "in-place view writes only its view");
        }
    }
    return 0;
}
