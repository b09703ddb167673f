// pnglib.cpp -- writePagePng on libpng: compressed RGB pictures.
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/raster.h"

// Expands a page of colour indices through the palette into RGB bytes and lets libpng write them
// as a file.
bool writePagePng(const char* path, const std::uint8_t* indices, const Rgb palette[16]) {
    if (path == nullptr || indices == nullptr || palette == nullptr) return false;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pageSize) * 3);
    for (int i = 0; i < pageSize; ++i) {
        // The mask keeps any index byte inside the 16 palette entries.
        const Rgb& c = palette[indices[i] & 15];
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
    }
    png_image image;
    // libpng requires its opaque pointer to be null beforehand.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = screenWidth;
    image.height = screenHeight;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 means rows packed without gaps.
    const bool written = png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}
