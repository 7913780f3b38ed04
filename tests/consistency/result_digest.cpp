// Prints one digest line per case over a battery of calls of both cores.
// Built twice, once over cores compiled without optimisation and once over
// the optimised cores, so that a test can require the same bits from both:
// compilers have been seen to drop an explicit float rounding when they
// vectorise straight-line code.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/call_work.h"
#include "common/image_view.h"
#include "common/pixel_buffer.h"
#include "common/thread_option.h"
#include "spinwarp/rotate_bilinear.h"
#include "projective/finvspline.h"
#include "projective/projective_resample.h"
#include "projective/spline_weights.h"
#include "tiltwarp/tilt_resample.h"

namespace {

uint64_t digest(const float* values, std::size_t count)
{
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the bit patterns
    for (std::size_t k = 0; k < count; ++k) {
        uint32_t bits;
        std::memcpy(&bits, &values[k], sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
            // Bytes are taken by shifting, lowest first, so the digest does not depend on the
            // machine's byte order: 1.0f is 0x3f800000 and feeds in 00, 00, 80, 3f. The product
            // wraps modulo 2^64, which is well defined for unsigned integers.
            hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211ull;
        }
    }
    return hash;
}

// Writes one line, the case's name and 16 hex digits. Two runs are compared by these lines, so a
// name must be the same in both and tell its case from the others.
void print(const std::string& name, const PixelBuffer& values)
{
    std::printf("%s %016llx\n", name.c_str(),
        static_cast<unsigned long long>(digest(values.data(), values.size())));
}

// Fills the image in memory order from a fixed seed with integer arithmetic, so every build and
// every run starts from the same pixels.
PixelBuffer test_image(int32_t width, int32_t height)
{
    PixelBuffer image(static_cast<std::size_t>(width) * height);
    uint32_t state = 12345u;
    for (float& v : image) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, and so do the quotient and the difference, so no
        // rounding enters here. Values lie in [-128, 128): the first state is 87628868, which
        // shifts to 342300 and gives about -122.777.
        v = static_cast<float>(state >> 8) / 65536.0f - 128.0f;
    }
    return image;
}

// One frame for resample(), in the order in which projective_resample takes its coordinates.
struct frame_case {
    const char* name;
    // Three corners as x, y pairs: the identity's are (0, 0), (w, 0) and (0, h).
    float p[6];
    bool fourth;
    // The fourth corner, handed over only where fourth is true; otherwise null pointers go in its
    // place.
    float p4[2];
};

// Digests the weight functions by themselves, so that a difference in them can be told from one in
// the resampling loops. Each of the 65 positions adds 4 + 4 + 6 + 8 + 10 + 12 = 44 floats, 2860 in
// all, under a single digest.
void weights()
{
    PixelBuffer all;
    double table[12];
    for (int k = 0; k <= 64; ++k) {
        // Sixty-fourths from 0 to 1, both ends included, are exact in a float.
        const float t = static_cast<float>(k) / 64.0f;
        // Degree n gives n + 1 weights, so 11 needs all twelve places.
        float w[12];
        keys_weights(w, t, -0.5f);
        all.insert(all.end(), w, w + 4);
        cubic_spline_weights(w, t);
        all.insert(all.end(), w, w + 4);
        for (int32_t n : {5, 7, 9, 11}) {
            // The one table is shared by the four degrees, so it has to be filled again before
            // each spline_weights call.
            spline_weight_table(table, n);
            spline_weights(w, t, table, n);
            all.insert(all.end(), w, w + n + 1);
        }
    }
    print("weights", all);
}

// Runs the prefilter alone at each order from 2 to 11, into a fresh buffer each time so that no
// order sees another's coefficients.
void prefilter(const PixelBuffer& image, int32_t width, int32_t height)
{
    for (int32_t order = 2; order <= 11; ++order) {
        PixelBuffer coefficients(image.size(), 0.0f);
        finvspline(image, order, coefficients, width, height);
        print("finvspline_" + std::to_string(order), coefficients);
    }
}

// Crosses four frames with eight orders and both frame directions, which makes 64 lines. The 37 x
// 23 image goes to a 40 x 19 output, so the two sizes differ along both axes.
void resample(const PixelBuffer& image, int32_t width, int32_t height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const frame_case frames[] = {
        {"identity", {0, 0, w, 0, 0, h}, false, {0, 0}},
        {"scale", {0, 0, w, 0, 0, 0.5f * h}, false, {0, 0}},
        {"affine", {3.5f, -2.25f, w * 0.9f, 4.0f, -5.0f, h * 1.1f}, false, {0, 0}},
        {"projective", {1.0f, 2.0f, w, -1.5f, -2.0f, h + 3.0f}, true, {w * 1.2f, h * 0.9f}},
    };
    const int32_t out_width = width + 3, out_height = height - 4;
    const float background = 7.25f, keys_a = -0.5f;
    // Optional arguments are passed as pointers. For this flag the cases differ only in whether
    // the pointer is null; the value pointed to stays 1.
    const int marker = 1;
    for (const frame_case& frame : frames) {
        for (int32_t order : {0, 1, -3, 3, 5, 7, 9, 11}) {
            for (bool in_output : {false, true}) {
                // The output starts at zero, so a pixel that a call left unwritten would still
                // have a fixed value in the digest.
                PixelBuffer output(static_cast<std::size_t>(out_width) * out_height, 0.0f);
                projective_resample(image, output, width, height, &out_width, &out_height,
                    &background, &order, &keys_a, in_output ? &marker : nullptr,
                    frame.p[0], frame.p[1], frame.p[2], frame.p[3], frame.p[4], frame.p[5],
                    frame.fourth ? &frame.p4[0] : nullptr, frame.fourth ? &frame.p4[1] : nullptr);
                print(std::string("resample_") + frame.name + "_order" + std::to_string(order)
                        + (in_output ? "_output" : "_sampling"),
                    output);
            }
        }
    }
}

// Here the call returns the buffer and reports its size through the two pointers. The names carry
// the tilt with six decimals, as in tilt_0.300000.
void tilt(const PixelBuffer& image, int32_t width, int32_t height)
{
    for (float t : {1.0f, 2.0f, 0.5f, 0.3f, 3.0f, 1.7f}) {
        int32_t out_width = 0, out_height = 0;
        const PixelBuffer output = tilt_resample(image, width, height, t, &out_width, &out_height);
        print("tilt_" + std::to_string(t), output);
    }
}

// 'Antialias': tilts that shrink the rows, axis-aligned frames that
// shrink one axis or both, under fill and a mode, at two methods; frames
// that turn, shear or bend the axes at four.
void antialias(const PixelBuffer& image, int32_t width, int32_t height)
{
    const const_image_view input = natural_view(image.data(), width, height);
    for (float t : {2.0f, 3.0f, 1.7f}) {
        int32_t out_width = 0, out_height = 0;
        // The view call writes into memory the caller owns, so the output size must be known
        // before the buffer is made.
        tilt_output_size(width, height, t, &out_width, &out_height);
        PixelBuffer output(static_cast<std::size_t>(out_width) * out_height, 0.0f);
        tilt_resample_view(input, t, natural_view(output.data(), out_width, out_height), boundary_mode::kFill, call_work{}, true);
        print("antialias_tilt_" + std::to_string(t), output);
    }
    // For the 37 x 23 image these are 12 x 11, which shrinks both axes, and 37 x 5, which shrinks
    // only the rows.
    const int32_t sizes[][2] = {{width / 3, height / 2}, {width, height / 4}};
    for (const auto& size : sizes) {
        for (boundary_mode mode : {boundary_mode::kFill, boundary_mode::kSymmetric}) {
            for (int32_t order : {1, 3}) {
                resample_request request{};
                // With the other coordinates left at zero, these two make the corners (0, 0),
                // (width, 0) and (0, height), the whole image.
                request.frame.x[1] = static_cast<float>(width);
                request.frame.y[2] = static_cast<float>(height);
                request.order = order;
                request.background = 7.25f;
                request.boundary = mode;
                request.antialias = true;
                PixelBuffer output(static_cast<std::size_t>(size[0]) * size[1], 0.0f);
                projective_resample_view(input, natural_view(output.data(), size[0], size[1]), request);
                print("antialias_frame_" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + "_mode"
                        + std::to_string(static_cast<int>(mode)) + "_order" + std::to_string(order),
                    output);
            }
        }
    }
    // Turned, sheared and projective frames, through the footprint grid: a
    // sampling frame turned and shrunk, a sheared one, a keystone, and an
    // output frame that bends the input into a small quadrilateral.
    struct general_case {
        const char* name;
        bool in_output;
        bool fourth;
        float x[4];
        float y[4];
        int32_t size[2];
    };
    // The turned frame's first edge runs from (2, 1) to (30, 9), about 29.1 input pixels over 11
    // output columns, so it shrinks about 2.6 times. The output frame maps the 37 input columns
    // onto an edge about 8.6 long, about 4.3 times.
    const general_case cases[] = {
        {"turned", false, false, {2.0f, 30.0f, -6.0f, 0.0f}, {1.0f, 9.0f, 22.0f, 0.0f}, {11, 9}},
        {"sheared", false, false, {0.0f, 37.0f, 9.0f, 0.0f}, {0.0f, 0.0f, 23.0f, 0.0f}, {12, 10}},
        {"keystone", false, true, {12.0f, 25.0f, 0.0f, 37.0f}, {0.0f, 0.0f, 23.0f, 23.0f}, {13, 8}},
        {"output", true, true, {1.0f, 9.5f, 2.0f, 10.0f}, {0.5f, 2.0f, 7.0f, 8.5f}, {12, 10}},
    };
    for (const general_case& c : cases) {
        for (boundary_mode mode : {boundary_mode::kFill, boundary_mode::kSymmetric}) {
            for (int32_t order : {1, -3, 3, 5}) {
                resample_request request{};
                request.frame.in_output = c.in_output;
                request.frame.has_fourth = c.fourth;
                // All four corners are copied in every case; has_fourth tells whether the last one
                // counts, and it is zero where it does not.
                for (int k = 0; k < 4; ++k) {
                    request.frame.x[k] = c.x[k];
                    request.frame.y[k] = c.y[k];
                }
                request.order = order;
                request.keys_a = -0.5f;
                request.background = 7.25f;
                request.boundary = mode;
                request.antialias = true;
                PixelBuffer output(static_cast<std::size_t>(c.size[0]) * c.size[1], 0.0f);
                projective_resample_view(input, natural_view(output.data(), c.size[0], c.size[1]), request);
                print(std::string("antialias_general_") + c.name + "_mode" + std::to_string(static_cast<int>(mode))
                        + "_order" + std::to_string(order),
                    output);
            }
        }
    }
}

// The angles take in quarter turns, a negative angle and angles of a full turn or more, each with
// and without the keep argument: 18 lines.
void rotate(const PixelBuffer& image, int32_t width, int32_t height)
{
    const float background = 128.0f;
    const int marker = 1;
    for (float angle : {0.0f, 30.0f, 45.0f, 90.0f, 180.0f, 270.0f, -17.3f, 360.0f, 1234.5f}) {
        for (bool keep : {false, true}) {
            int32_t out_width = 0, out_height = 0;
            // Passed in empty, unlike the buffers of the view calls, which are sized beforehand.
            PixelBuffer output;
            rotate_bilinear(image, output, width, height, &out_width, &out_height, &angle,
                &background, keep ? &marker : nullptr);
            print("rotate_" + std::to_string(angle) + (keep ? "_keep" : ""), output);
        }
    }
}

// Calls large enough to be made in several tiles, on `threads` threads,
// through the views the modules use (the host's column-major layout): their
// digests are the same for every count.
void threaded(int32_t threads)
{
    const int32_t width = 700, height = 530;
    const PixelBuffer image = test_image(width, height);
    // The steps are height from column to column and 1 from row to row, so pixel (x, y) is element
    // 530 * x + y.
    const const_image_view input{image.data(), width, height, height, 1};
    call_work work;
    // The thread count stays out of the printed names, so the outputs of runs with different
    // counts can be compared line by line.
    work.threads = threads;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const int32_t out_width = 720, out_height = 560;
    for (int32_t order : {0, 1, -3, 3, 7, 11}) {
        for (bool fourth : {false, true}) {
            resample_request request{};
            request.frame = {false, fourth, {3.5f, w * 0.9f, -25.0f, w * 1.05f}, {-2.25f, 40.0f, h * 1.1f, h}};
            request.order = order;
            request.keys_a = -0.5f;
            request.background = 7.25f;
            request.work = work;
            PixelBuffer output(static_cast<std::size_t>(out_width) * out_height, 0.0f);
            projective_resample_view(input, image_view{output.data(), out_width, out_height, out_height, 1}, request);
            print("threaded_resample_order" + std::to_string(order) + (fourth ? "_projective" : "_affine"), output);
        }
    }
    // A projective frame shrinking 2 to 3 through the footprint grid, whose
    // warp and decimation both run in tiles.
    for (int32_t order : {1, 3}) {
        resample_request request{};
        request.frame = {false, true, {3.5f, w * 0.9f, -25.0f, w * 1.05f}, {-2.25f, 40.0f, h * 1.1f, h}};
        request.order = order;
        request.background = 7.25f;
        request.work = work;
        request.antialias = true;
        PixelBuffer output(static_cast<std::size_t>(260) * 210, 0.0f);
        projective_resample_view(input, image_view{output.data(), 260, 210, 210, 1}, request);
        print("threaded_antialias_order" + std::to_string(order), output);
    }
    for (float t : {2.0f, 0.5f}) {
        int32_t ow = 0, oh = 0;
        tilt_output_size(width, height, t, &ow, &oh);
        PixelBuffer output(static_cast<std::size_t>(ow) * oh, 0.0f);
        tilt_resample_view(input, t, image_view{output.data(), ow, oh, oh, 1}, boundary_mode::kFill, work);
        print("threaded_tilt_" + std::to_string(t), output);
    }
    const float background = 128.0f;
    for (float angle : {30.0f, 90.0f, -17.3f}) {
        int32_t ow = 0, oh = 0;
        // The canvas must be asked for with the same angle and the same null keep argument as the
        // rotation below, since the buffer and its view are sized from it.
        rotation_canvas(width, height, &angle, nullptr, &ow, &oh);
        PixelBuffer output(static_cast<std::size_t>(ow) * oh, 0.0f);
        rotate_bilinear_view(input, image_view{output.data(), ow, oh, oh, 1}, &angle, &background, nullptr, work);
        print("threaded_rotate_" + std::to_string(angle), output);
    }
}

}  // namespace

// With the arguments "threads N" (a count or auto) the program prints the
// digests of the threaded battery alone, made on N threads.
int main(int argc, char** argv)
{
    // Any other arguments fall through to the small battery, which prints 142 lines; the threaded
    // one prints 19.
    if (argc == 3 && std::strcmp(argv[1], "threads") == 0) {
        const int32_t threads = std::strcmp(argv[2], "auto") == 0 ? process_cores() : std::atoi(argv[2]);
        threaded(threads);
        return 0;
    }
    // The sides are unequal, so an exchange of width and height cannot pass unnoticed in the
    // output sizes.
    const int32_t width = 37, height = 23;
    const PixelBuffer image = test_image(width, height);
    weights();
    prefilter(image, width, height);
    resample(image, width, height);
    tilt(image, width, height);
    antialias(image, width, height);
    rotate(image, width, height);
    return 0;
}
