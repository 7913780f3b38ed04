// Runs a module's core on an image read from a file and writes the result,
// so that the host tests can compare the modules with the cores on the same
// data. File layout: int32 width, int32 height, then width * height floats
// with x running fastest.
//
//   core_reference tilt|spin PARAMETER INPUT OUTPUT [crop|loose [BACKGROUND]]
//
// The last two, for spin only: the canvas (default loose, the enlarged one)
// and the value outside the image (default 128).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/pixel_buffer.h"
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

int main(int argc, char** argv)
{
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
