// pngstored.cpp -- writePagePng and writeImagePng without libpng (the WebAssembly build): a PNG whose zlib
// stream holds the rows in stored, uncompressed deflate blocks. Any PNG reader decodes the same
// pixels as from the compressed pictures of pnglib.cpp; only the file is larger (about 670 KB).
#include <cstdio>
#include <cstring>
#include <vector>

#include "backends/headless/headless.h"
#include "raster/screen.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t maxStoredBlock = 65535;   // a stored deflate block's length field is 16 bits

std::uint32_t crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0) {
    static std::uint32_t table[256];
    static bool built = false;
    if (!built) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        built = true;
    }
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t adler32(const Bytes& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void putBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk: length, type, data, and the CRC of type and data.
void putChunk(Bytes& out, const char type[5], const Bytes& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, crc32(out.data() + typeAt, 4 + data.size()));
}

}  // namespace

bool writePagePng(const char* path, const std::uint8_t* indices, const Rgb palette[16]) {
    if (path == nullptr || indices == nullptr || palette == nullptr) return false;
    Bytes rgb;
    rgb.reserve(static_cast<std::size_t>(pageSize) * 3);
    for (int i = 0; i < pageSize; ++i) {
        const Rgb& c = palette[indices[i] & 15];
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    return writeImagePng(path, rgb.data(), screenWidth, screenHeight, false);
}

bool writeImagePng(const char* path, const std::uint8_t* pixels, int width, int height, bool alpha) {
    if (path == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;

    // The rows, each behind filter type 0 (none).
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
    Bytes raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + rowBytes));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * rowBytes;
        raw.insert(raw.end(), row, row + rowBytes);
    }

    // zlib header (deflate, 32 KB window, no dictionary, check bits), stored blocks, Adler-32.
    Bytes zlib = {0x78, 0x01};
    for (std::size_t at = 0; at < raw.size(); at += maxStoredBlock) {
        const std::size_t length = raw.size() - at < maxStoredBlock ? raw.size() - at : maxStoredBlock;
        const bool last = at + length == raw.size();
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<std::uint8_t>(length));
        zlib.push_back(static_cast<std::uint8_t>(length >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~length));
        zlib.push_back(static_cast<std::uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    putBigEndian(zlib, adler32(raw));

    Bytes header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    // 8 bits per sample, RGB or RGBA, deflate, standard filters, no interlace
    header.insert(header.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", {});

    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}
