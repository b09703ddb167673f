// makeicon.cpp -- aerovant-icon OUT.png [SIZE]: the desktop icon, the title screen's airplane drawn by
// the program's own rasterizer on the in-memory display, scaled to SIZE x SIZE (16 to 1024, default
// 256) with a transparent background.
// Run by the build (the web build runs it under Node); the icon is not committed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "shell/title.h"

namespace {

// Where the title's airplane lies on the page, its blue outline included.
constexpr int boxLeft = 296, boxTop = 66, boxRight = 490, boxBottom = 314;
// A page row is this many times as tall as a column is wide on the 4:3 screen.
constexpr double rowAspect = 480.0 / 350.0;
constexpr int subsamples = 4;   // per output pixel and axis

}  // namespace

int main(int argc, char** argv) {
    int iconSize = 256;
    if (argc == 3) {
        const std::string size = argv[2];
        iconSize = size.size() >= 2 && size.size() <= 4 && size.find_first_not_of("0123456789") == std::string::npos
                       ? std::stoi(size) : 0;
    }
    if (argc < 2 || argc > 3 || iconSize < 16 || iconSize > 1024) {
        std::fprintf(stderr, "usage: aerovant-icon OUT.png [SIZE]  (SIZE 16 to 1024, default 256)\n");
        return 2;
    }
    const int margin = iconSize / 32;   // 8 at 256
    resetHeadless();
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    if (graphresult() != 0) return 1;
    setactivepage(0);
    cleardevice();
    setcolor(colour::blue);   // the outline colour the title draws it with
    drawTitleAirplane();
    setvisualpage(0);
    const std::uint8_t* page = shownPageIndices();
    const Rgb* palette = shownPagePalette();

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
            if (covered == 0) continue;
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(oy) * iconSize + ox) * 4];
            out[0] = static_cast<std::uint8_t>(r / covered);
            out[1] = static_cast<std::uint8_t>(g / covered);
            out[2] = static_cast<std::uint8_t>(b / covered);
            out[3] = static_cast<std::uint8_t>(255 * covered / (subsamples * subsamples));
        }
    }
    restorecrtmode();
    if (!writeImagePng(argv[1], rgba.data(), iconSize, iconSize, true)) {
        std::fprintf(stderr, "aerovant-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
