// graphics.cpp -- the graphics mode's state (pages, colours, justification) and the classic DOS graphics calls,
// each handing its work to the rasterizer or the font.
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/device.h"
#include "platform/graphicsmode.h"
#include "raster/dirty.h"
#include "raster/font8x8.h"
#include "raster/raster.h"

namespace {

// The standard 16 EGA colours, in index order.
constexpr Rgb egaPalette[16] = {
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

constexpr int colorMask = 15;        // colour numbers are kept to the 16 of the palette
constexpr int emptyFill = 0;         // fill pattern 0 fills with the background index 0
constexpr int failedOpenResult = -2; // graphresult after a display that could not be opened

// Horizontal and vertical justification values of settextjustify.
constexpr int leftText = 0, centreText = 1, rightText = 2;
constexpr int bottomText = 0, topText = 2;

// The two pages lie in one block of their own, on Linux a 2 MB huge page where the system allows
// it: the clears and the drawing then miss the address translation cache far less, and the time of
// a clear stops depending on how the small pages happened to be placed.
constexpr std::size_t hugePageBytes = std::size_t{2} << 20;
static_assert(pageCount * pageSize <= hugePageBytes, "both pages fit one huge page");
#ifdef _WIN32
constexpr std::size_t pageStoreAlignment = 4096;   // a Windows object file aligns to 8 KB at most
#else
constexpr std::size_t pageStoreAlignment = hugePageBytes;
#endif
alignas(pageStoreAlignment) std::uint8_t pageStore[hugePageBytes];
std::uint8_t (*const pages)[pageSize] = reinterpret_cast<std::uint8_t (*)[pageSize]>(pageStore);
bool dirtyClear = true;

// Asks once for the huge page; where it is refused the ordinary pages serve just as well.
[[maybe_unused]] const bool hugePageAsked = [] {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(pageStore, sizeof pageStore, MADV_HUGEPAGE);
#endif
    return true;
}();

int activePage = 0;
int visualPage = 0;
std::uint8_t currentColor = 15;
int fillPattern = 1;
std::uint8_t fillColor = 15;
int backgroundColor = 0;
int horizJustify = leftText;
int vertJustify = topText;
int result = 0;
bool modeOpen = false;
bool closed = false;

// Colour settings and pages as initgraph leaves them.
void setDefaults() {
    std::memset(pages, 0, std::size_t{pageCount} * pageSize);
    forgetMarks();
    activePage = 0;
    visualPage = 0;
    currentColor = 15;
    fillPattern = 1;
    fillColor = 15;
    backgroundColor = 0;
    horizJustify = leftText;
    vertJustify = topText;
}

std::uint8_t* active() { return pages[activePage]; }
std::uint8_t fillIndex() { return fillPattern == emptyFill ? 0 : fillColor; }

}  // namespace

std::uint8_t* pagePixels(int page) {
    const int p = page == 1 ? 1 : 0;
    markWholePage(p);   // the caller may write any pixel of it
    return pages[p];
}

void setDirtyClear(bool on) {
    dirtyClear = on;
    markWholePage(0);
    markWholePage(1);
}
bool graphicsModeOpen() { return modeOpen; }
bool displayClosed() { return closed; }
void noteDisplayClosed() { closed = true; }

void resetGraphicsState() {
    setDefaults();
    dirtyClear = true;
    setStoreWidth(widestStores());
    result = 0;
    modeOpen = false;
    closed = false;
}

// A second initgraph while the mode is open keeps the display and only resets the state.
void initgraph(int*, int*, const char*) {
    setDefaults();
    closed = false;
    if (!modeOpen) modeOpen = openDevice();
    result = modeOpen ? 0 : failedOpenResult;
}

int graphresult() { return result; }

// Closes only a display that initgraph opened.
void restorecrtmode() {
    if (!modeOpen) return;
    closeDevice();
    modeOpen = false;
    closed = false;
}

// Page numbers other than 0 and 1 are ignored.
void setactivepage(int page) {
    if (page == 0 || page == 1) activePage = page;
}

// The page is handed to the device with the palette of this moment: the EGA colours with index 0
// showing as the background colour. Also before initgraph, when a backend without a display ignores it.
void setvisualpage(int page) {
    if (page != 0 && page != 1) return;
    visualPage = page;
    Rgb palette[16];
    std::memcpy(palette, egaPalette, sizeof palette);
    palette[0] = egaPalette[backgroundColor];
    showPage(pages[visualPage], palette);
}

void setbkcolor(int color) { backgroundColor = color & colorMask; }
void cleardevice() {
    if (dirtyClear) {
        clearMarked(activePage, active());
    } else {
        rasterClear(active(), 0);
    }
}
void setcolor(int color) { currentColor = static_cast<std::uint8_t>(color & colorMask); }

void setfillstyle(int pattern, int color) {
    fillPattern = pattern;
    fillColor = static_cast<std::uint8_t>(color & colorMask);
}

// Values other than those of the three placements each way are ignored.
void settextjustify(int horiz, int vert) {
    if (horiz >= leftText && horiz <= rightText) horizJustify = horiz;
    if (vert >= bottomText && vert <= topText) vertJustify = vert;
}

void line(int x1, int y1, int x2, int y2) {
    markLine(activePage, x1, y1, x2, y2);
    rasterLine(active(), x1, y1, x2, y2, currentColor);
}

void rectangle(int left, int top, int right, int bottom) {
    markBox(activePage, left, top, right, bottom);
    rasterLine(active(), left, top, right, top, currentColor);
    rasterLine(active(), right, top, right, bottom, currentColor);
    rasterLine(active(), right, bottom, left, bottom, currentColor);
    rasterLine(active(), left, bottom, left, top, currentColor);
}

void bar(int left, int top, int right, int bottom) {
    markBox(activePage, left, top, right, bottom);
    rasterBar(active(), left, top, right, bottom, fillIndex());
}

// More than maxPolygonPoints vertices draw nothing at all; one or two draw only their outline.
void fillpoly(int numpoints, const ScreenPoint* points) {
    if (points == nullptr || numpoints < 1 || numpoints > maxPolygonPoints) return;
    markPolygon(activePage, numpoints, points);
    rasterPolygonFill(active(), numpoints, points, fillIndex());
    for (int i = 0; i < numpoints; ++i) {
        const ScreenPoint& from = points[i];
        const ScreenPoint& to = points[i + 1 == numpoints ? 0 : i + 1];
        rasterLine(active(), from.x, from.y, to.x, to.y, currentColor);
    }
}

void fillellipse(int x, int y, int xradius, int yradius) {
    const std::int64_t rx = xradius < 0 ? -std::int64_t{xradius} : xradius;
    const std::int64_t ry = yradius < 0 ? -std::int64_t{yradius} : yradius;
    markBox(activePage, x - rx, y - ry, x + rx, y + ry);
    rasterEllipse(active(), x, y, xradius, yradius, fillIndex(), currentColor);
}

// The text is 8 pixels per character wide and 8 high. Centred, its left edge is x - 4 * length and
// its rows y - 4 to y + 3 (no rounding arises: the width is a multiple of 8); right-justified it ends
// in column x - 1, bottom-justified its last row is y.
void outtextxy(int x, int y, const char* text) {
    if (text == nullptr) return;
    const std::int64_t width = std::int64_t{glyphSize} * static_cast<std::int64_t>(std::strlen(text));
    std::int64_t left = x, top = y;
    if (horizJustify == centreText) left -= width / 2;
    if (horizJustify == rightText) left -= width;
    if (vertJustify == centreText) top -= glyphSize / 2;
    if (vertJustify == bottomText) top -= glyphSize - 1;
    if (width > 0) markBox(activePage, left, top, left + width - 1, top + glyphSize - 1);
    rasterText(active(), left, top, text, currentColor);
}
