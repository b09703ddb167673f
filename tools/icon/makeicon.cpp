// makeicon.cpp -- the desktop icon, the title screen's airplane drawn by the program's own rasterizer on
// the in-memory display, scaled to a square with a transparent background and drawn anew at each size:
//
//   aerovant-icon OUT.png [SIZE]           a PNG of SIZE x SIZE (16 to 1024, default 256)
//   aerovant-icon --maskable OUT.png SIZE  the same on an opaque background, the airplane inside the
//                                          middle 80 % circle that every mask keeps
//   aerovant-icon --ico OUT.ico SIZE...    a Windows icon with one PNG image per size (256 at most)
//   aerovant-icon --rgba OUT.cpp SIZE      the RGBA bytes of one size as C++ (the window's icon, declared
//                                          in backends/sdl/windowicon.h)
//
// Run by the build (the web build runs it under Node, the Windows build under wine); the icons are not
// committed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "shell/title.h"

namespace {

// Where the title's airplane lies on the page, its blue outline included.
constexpr int boxLeft = 296, boxTop = 66, boxRight = 490, boxBottom = 314;
// A page row is this many times as tall as a column is wide on the 4:3 screen.
constexpr double rowAspect = 480.0 / 350.0;
constexpr int subsamples = 4;   // per output pixel and axis

// The icon's RGBA bytes at iconSize x iconSize, from the page the title's airplane is drawn on.
// maskable: on the page's background colour, and small enough to stay whole inside any mask.
std::vector<std::uint8_t> drawIcon(const std::uint8_t* page, const Rgb* palette, int iconSize, bool maskable) {
    // 8 at 256; a maskable icon's square inside the circle of 80 % of its side (0.8 / sqrt 2 = 0.566).
    const int margin = maskable ? iconSize * 22 / 100 : iconSize / 32;
    // Fit the box, as the screen shows it, into the icon, centred; average subsamples for smooth edges.
    const double boxWidth = boxRight - boxLeft, boxHeight = (boxBottom - boxTop) * rowAspect;
    const double scale = (iconSize - 2 * margin) / std::max(boxWidth, boxHeight);
    const double left = (iconSize - boxWidth * scale) / 2, top = (iconSize - boxHeight * scale) / 2;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(iconSize) * iconSize * 4, 0);
    for (int oy = 0; oy < iconSize; ++oy) {
        for (int ox = 0; ox < iconSize; ++ox) {
            int r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < subsamples; ++sy) {
                for (int sx = 0; sx < subsamples; ++sx) {
                    const double px = boxLeft + (ox + (sx + 0.5) / subsamples - left) / scale;
                    const double py = boxTop + (oy + (sy + 0.5) / subsamples - top) / scale / rowAspect;
                    if (px < boxLeft || px >= boxRight || py < boxTop || py >= boxBottom) continue;
                    const std::uint8_t index = page[static_cast<int>(py) * screenWidth + static_cast<int>(px)];
                    if (index == 0) continue;   // the background stays transparent
                    r += palette[index].r;
                    g += palette[index].g;
                    b += palette[index].b;
                    ++covered;
                }
            }
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(oy) * iconSize + ox) * 4];
            const int all = subsamples * subsamples;
            if (maskable) {   // blended over the page's dark grey (#202020), opaque
                constexpr int ground = 0x20;
                out[0] = static_cast<std::uint8_t>((r + ground * (all - covered)) / all);
                out[1] = static_cast<std::uint8_t>((g + ground * (all - covered)) / all);
                out[2] = static_cast<std::uint8_t>((b + ground * (all - covered)) / all);
                out[3] = 255;
                continue;
            }
            if (covered == 0) continue;
            out[0] = static_cast<std::uint8_t>(r / covered);
            out[1] = static_cast<std::uint8_t>(g / covered);
            out[2] = static_cast<std::uint8_t>(b / covered);
            out[3] = static_cast<std::uint8_t>(255 * covered / all);
        }
    }
    return rgba;
}

// A size as given: 16 to limit. 0 when it is not one.
int parseSize(const std::string& text, int limit) {
    if (text.size() < 2 || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int size = std::stoi(text);
    return size >= 16 && size <= limit ? size : 0;
}

bool readBytes(const std::string& path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

void putLittle(std::string& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

int usage() {
    std::fprintf(stderr,
                 "Usage: aerovant-icon OUT.png [SIZE]\n"
                 "   or: aerovant-icon --ico OUT.ico SIZE...\n"
                 "   or: aerovant-icon --maskable OUT.png SIZE\n"
                 "   or: aerovant-icon --rgba OUT.cpp SIZE\n"
                 "SIZE: 16 to 1024 pixels (256 at most in an .ico), default 256\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    std::vector<int> sizes;
    const bool ico = mode == "--ico", header = mode == "--rgba", maskable = mode == "--maskable";
    const int first = ico || header || maskable ? 3 : 2;
    if (argc < first) return usage();
    for (int i = first; i < argc; ++i) sizes.push_back(parseSize(argv[i], ico ? 256 : 1024));
    if (sizes.empty()) sizes.push_back(256);
    if (std::count(sizes.begin(), sizes.end(), 0) != 0 || (!ico && sizes.size() != 1) || ((header || maskable) && argc != 4))
        return usage();
    const std::string out = argv[first - 1];

    resetHeadless();

    resetGraphicsState();
    int driver = 3, mode13 = 1;
    initgraph(&driver, &mode13, "");
    if (graphresult() != 0) return 1;
    setactivepage(0);
    cleardevice();
    setcolor(colour::blue);   // the outline colour the title draws it with
    drawTitleAirplane();
    setvisualpage(0);
    const std::uint8_t* page = shownPageIndices();
    const Rgb* palette = shownPagePalette();
    std::vector<std::vector<std::uint8_t>> icons;
    for (int size : sizes) icons.push_back(drawIcon(page, palette, size, maskable));
    restorecrtmode();

    if (header) {
        std::string text = "// The window's icon (backends/sdl/windowicon.h), drawn by aerovant-icon at build time.\n";
        text += "extern const int windowIconSize = " + std::to_string(sizes[0]) + ";\n";
        text += "extern const unsigned char windowIconRgba[] = {";
        for (std::size_t i = 0; i < icons[0].size(); ++i)
            text += (i % 24 == 0 ? "\n    " : " ") + std::to_string(icons[0][i]) + ",";
        text += "\n};\n";
        std::ofstream file(out, std::ios::binary);
        file << text;
        if (file.flush()) return 0;
        std::fprintf(stderr, "aerovant-icon: cannot write %s\n", out.c_str());
        return 1;
    }
    if (!ico) {
        if (writeImagePng(out.c_str(), icons[0].data(), sizes[0], sizes[0], true)) return 0;
        std::fprintf(stderr, "aerovant-icon: cannot write %s\n", out.c_str());
        return 1;
    }
    // The .ico: its header, a directory entry per image, then the images, each a whole PNG file.
    std::vector<std::vector<char>> pngs;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string part = out + "." + std::to_string(sizes[i]) + ".png";
        std::vector<char> bytes;
        if (!writeImagePng(part.c_str(), icons[i].data(), sizes[i], sizes[i], true) || !readBytes(part, bytes)) {
            std::fprintf(stderr, "aerovant-icon: cannot write %s\n", part.c_str());
            return 1;
        }
        std::remove(part.c_str());
        pngs.push_back(std::move(bytes));
    }
    std::string file;
    putLittle(file, 0, 2);   // reserved
    putLittle(file, 1, 2);   // an icon
    putLittle(file, static_cast<unsigned>(sizes.size()), 2);
    unsigned offset = 6 + 16 * static_cast<unsigned>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        putLittle(file, sizes[i] & 0xFF, 1);   // width and height, 0 for 256
        putLittle(file, sizes[i] & 0xFF, 1);
        putLittle(file, 0, 1);                 // no palette
        putLittle(file, 0, 1);
        putLittle(file, 1, 2);                 // planes
        putLittle(file, 32, 2);                // bits per pixel
        putLittle(file, static_cast<unsigned>(pngs[i].size()), 4);
        putLittle(file, offset, 4);
        offset += static_cast<unsigned>(pngs[i].size());
    }
    for (const std::vector<char>& png : pngs) file.append(png.begin(), png.end());
    std::ofstream stream(out, std::ios::binary);
    stream << file;
    if (stream.flush()) return 0;
    std::fprintf(stderr, "aerovant-icon: cannot write %s\n", out.c_str());
    return 1;
}
