// graphics.cpp -- the graphics mode's state (pages, colours, justification) and the classic DOS graphics calls,
// each handing its work to the rasterizer or the font.
#include "platform/graphics.h"

#include <cstring>

#include "platform/device.h"
#include "platform/font8x8.h"
#include "platform/raster.h"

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

std::uint8_t pages[pageCount][pageSize];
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
    std::memset(pages, 0, sizeof pages);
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

std::uint8_t* pagePixels(int page) { return pages[page == 1 ? 1 : 0]; }
bool graphicsModeOpen() { return modeOpen; }
bool displayClosed() { return closed; }
void noteDisplayClosed() { closed = true; }

void resetGraphicsState() {
    setDefaults();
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
void cleardevice() { rasterClear(active(), 0); }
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

void line(int x1, int y1, int x2, int y2) { rasterLine(active(), x1, y1, x2, y2, currentColor); }

void rectangle(int left, int top, int right, int bottom) {
    rasterLine(active(), left, top, right, top, currentColor);
    rasterLine(active(), right, top, right, bottom, currentColor);
    rasterLine(active(), right, bottom, left, bottom, currentColor);
    rasterLine(active(), left, bottom, left, top, currentColor);
}

void bar(int left, int top, int right, int bottom) {
    rasterBar(active(), left, top, right, bottom, fillIndex());
}

// More than maxPolygonPoints vertices draw nothing at all; one or two draw only their outline.
void fillpoly(int numpoints, const ScreenPoint* points) {
    if (points == nullptr || numpoints < 1 || numpoints > maxPolygonPoints) return;
    rasterPolygonFill(active(), numpoints, points, fillIndex());
    for (int i = 0; i < numpoints; ++i) {
        const ScreenPoint& from = points[i];
        const ScreenPoint& to = points[(i + 1) % numpoints];
        rasterLine(active(), from.x, from.y, to.x, to.y, currentColor);
    }
}

void fillellipse(int x, int y, int xradius, int yradius) {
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
    rasterText(active(), left, top, text, currentColor);
}
