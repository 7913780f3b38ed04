// Runs a module's core on an image read from a file and writes the result,
// so that the host tests can compare the modules with the cores on the same
// data. File layout: int32 width, int32 height, then width * height floats
// with x running fastest.
//
//   core_reference tilt|spin PARAMETER INPUT OUTPUT [crop|loose [BACKGROUND]]
//
// The last two, for spin only: the canvas (default loose, the enlarged one)
// and the value outside the image (default 128).
//
//   core_reference proj OUT_WIDTH OUT_HEIGHT ORDER KEYS_A BACKGROUND sampling|output
//                  X1,Y1,X2,Y2,X3,Y3[,X4,Y4] INPUT OUTPUT
//
// runs the projective resampler itself on the natural layout, with the frame
// points and settings as given.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/pixel_buffer.h"
#include "projective/projective_resample.h"
#include "spinwarp/rotate_bilinear.h"
#include "tiltwarp/tilt_resample.h"

static bool read_image(const char* path, PixelBuffer* pixels, int32_t* width, int32_t* height)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fread(width, sizeof *width, 1, file) == 1
        && std::fread(height, sizeof *height, 1, file) == 1 && *width >= 0 && *height >= 0;
    if (ok) {
        pixels->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
        ok = pixels->empty()
            || std::fread(pixels->data(), sizeof(float), pixels->size(), file) == pixels->size();
    }
    std::fclose(file);
    return ok;
}

static bool write_image(const char* path, const PixelBuffer& pixels, int32_t width, int32_t height)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(&width, sizeof width, 1, file) == 1
        && std::fwrite(&height, sizeof height, 1, file) == 1
        && (pixels.empty()  // an empty vector's data() may be null
            || std::fwrite(pixels.data(), sizeof(float), pixels.size(), file) == pixels.size());
    return std::fclose(file) == 0 && ok;
}

// The proj form: argv[2..8] are the settings, argv[9] and argv[10] the files.
static int run_projective(int argc, char** argv)
{
    if (argc != 11) {
        std::fprintf(stderr, "usage: core_reference proj OUT_WIDTH OUT_HEIGHT ORDER KEYS_A "
                             "BACKGROUND sampling|output X1,Y1,...,X3,Y3[,X4,Y4] INPUT OUTPUT\n");
        return 2;
    }
    int32_t out_width = static_cast<int32_t>(std::strtol(argv[2], nullptr, 10));
    int32_t out_height = static_cast<int32_t>(std::strtol(argv[3], nullptr, 10));
    const int32_t order = static_cast<int32_t>(std::strtol(argv[4], nullptr, 10));
    const float keys_a = std::strtof(argv[5], nullptr);
    const float background = std::strtof(argv[6], nullptr);
    const int frame_in_output = 1;
    const bool in_output = std::strcmp(argv[7], "output") == 0;
    float p[8];
    int count = 0;
    for (const char* cursor = argv[8]; count < 8 && *cursor != '\0'; ++count) {
        char* end = nullptr;
        p[count] = std::strtof(cursor, &end);
        cursor = *end == ',' ? end + 1 : end;
    }
    if (count != 6 && count != 8) {
        std::fprintf(stderr, "core_reference: the points must be 6 or 8 numbers\n");
        return 2;
    }
    PixelBuffer input;
    int32_t width = 0;
    int32_t height = 0;
    if (!read_image(argv[9], &input, &width, &height)) {
        std::fprintf(stderr, "core_reference: cannot read %s\n", argv[9]);
        return 2;
    }
    PixelBuffer output(static_cast<size_t>(out_width) * static_cast<size_t>(out_height), 0.0f);
    projective_resample(input, output, width, height, &out_width, &out_height, &background, &order,
        &keys_a, in_output ? &frame_in_output : nullptr, p[0], p[1], p[2], p[3], p[4], p[5],
        count == 8 ? &p[6] : nullptr, count == 8 ? &p[7] : nullptr);
    if (!write_image(argv[10], output, out_width, out_height)) {
        std::fprintf(stderr, "core_reference: cannot write %s\n", argv[10]);
        return 2;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "proj") == 0) {
        return run_projective(argc, argv);
    }
    const bool spin = argc >= 2 && std::strcmp(argv[1], "spin") == 0;
    const bool canvas_ok = argc < 6 || std::strcmp(argv[5], "crop") == 0
        || std::strcmp(argv[5], "loose") == 0;
    if (argc < 5 || argc > (spin ? 7 : 5) || !canvas_ok
        || (!spin && std::strcmp(argv[1], "tilt") != 0)) {
        std::fprintf(stderr,
            "usage: core_reference tilt|spin PARAMETER INPUT OUTPUT [crop|loose [BACKGROUND]]\n");
        return 2;
    }
    // The host tests print the single parameter with 9 significant digits,
    // which strtof reads back exactly.
    const float parameter = std::strtof(argv[2], nullptr);
    PixelBuffer input;
    int32_t width = 0;
    int32_t height = 0;
    if (!read_image(argv[3], &input, &width, &height)) {
        std::fprintf(stderr, "core_reference: cannot read %s\n", argv[3]);
        return 2;
    }
    PixelBuffer output;
    int32_t out_width = 0;
    int32_t out_height = 0;
    if (std::strcmp(argv[1], "tilt") == 0) {
        output = tilt_resample(input, width, height, parameter, &out_width, &out_height);
    } else {
        const bool keep_size = argc >= 6 && std::strcmp(argv[5], "crop") == 0;
        const float background = argc >= 7 ? std::strtof(argv[6], nullptr) : 128.0f;
        rotate_bilinear(input, output, width, height, &out_width, &out_height, &parameter,
            &background, keep_size ? &keep_size : nullptr);
    }
    if (!write_image(argv[4], output, out_width, out_height)) {
        std::fprintf(stderr, "core_reference: cannot write %s\n", argv[4]);
        return 2;
    }
    return 0;
}
