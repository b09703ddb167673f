// pnglib.cpp -- writePagePng and writeImagePng on libpng: compressed pictures.
#include <png.h>

#include <cstring>
#include <vector>

#include "backends/headless/headless.h"
#include "raster/screen.h"

// Expands the whole page to packed RGB in memory first; a null argument returns false before any
// file is touched.
bool writePagePng(const char* path, const std::uint8_t* indices, const Rgb palette[16]) {
    if (path == nullptr || indices == nullptr || palette == nullptr) return false;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pageSize) * 3);
    for (int i = 0; i < pageSize; ++i) {
        // The mask keeps the lookup inside the 16 palette entries: index 0x12 reads entry 2.
        const Rgb& c = palette[indices[i] & 15];
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
    }
    return writeImagePng(path, rgb.data(), screenWidth, screenHeight, false);
}

bool writeImagePng(const char* path, const std::uint8_t* pixels, int width, int height, bool alpha) {
    png_image image;
    // libpng needs the control structure zeroed, its opaque pointer null, before the version is
    // set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Row stride 0 means tightly packed rows, so RGB rows take exactly 3 x width bytes.
    const bool written = png_image_write_to_file(&image, path, 0, pixels, 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}
