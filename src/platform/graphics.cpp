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

// Each row of a page keeps a mask of the 64-byte pieces that may hold a non-zero index: every
// drawing call marks the box it may touch, and cleardevice zeroes only the marked pieces. The masks
// are conservative (a marked piece may well be all zero already); a page handed out by pagePixels,
// which a caller may write directly, is marked whole.
constexpr int pieceBytes = 64;
constexpr int piecesPerRow = (screenWidth + pieceBytes - 1) / pieceBytes;   // 10
using RowMask = std::uint16_t;   // as rasterZeroPieces takes them
static_assert(piecesPerRow <= 16, "a row's pieces fit the mask");
constexpr RowMask wholeRow = static_cast<RowMask>((1u << piecesPerRow) - 1);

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
RowMask dirtyRows[pageCount][screenHeight];
// The marked rows of each page lie in firstDirty .. lastDirty (first > last: none).
int firstDirty[pageCount] = {screenHeight, screenHeight};
int lastDirty[pageCount] = {-1, -1};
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
    std::memset(dirtyRows, 0, sizeof dirtyRows);
    for (int p = 0; p < pageCount; ++p) {
        firstDirty[p] = screenHeight;
        lastDirty[p] = -1;
    }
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

// Marks the box left..right x top..bottom (inclusive, any order, any 64-bit values) of the active
// page as possibly drawn; only its part on the screen counts.
void markDrawn(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max<std::int64_t>(left, 0);
    right = std::min<std::int64_t>(right, screenWidth - 1);
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min<std::int64_t>(bottom, screenHeight - 1);
    if (left > right || top > bottom) return;
    const unsigned first = static_cast<unsigned>(left / pieceBytes), last = static_cast<unsigned>(right / pieceBytes);
    const auto mask = static_cast<RowMask>((2u << last) - (1u << first));
    RowMask* rows = dirtyRows[activePage];
    for (std::int64_t y = top; y <= bottom; ++y) rows[y] = static_cast<RowMask>(rows[y] | mask);
    firstDirty[activePage] = std::min(firstDirty[activePage], static_cast<int>(top));
    lastDirty[activePage] = std::max(lastDirty[activePage], static_cast<int>(bottom));
}

// A long slanting line or a polygon with such edges touches on each row only a small part of its box;
// these gather, row by row, the columns a drawing may touch before they are marked.
struct RowExtents {
    int left[screenHeight];
    int right[screenHeight];
    int top = screenHeight, bottom = -1;
};
RowExtents extents = [] {
    RowExtents e;
    std::fill(e.left, e.left + screenHeight, screenWidth);
    std::fill(e.right, e.right + screenHeight, -1);
    return e;
}();

// Lines narrower than this are marked by their box, which costs less than gathering and clears at most
// a piece or two more. Polygons up to half the screen wide are too: a filled face covers much of its
// box, and gathering its edges row by row costs more than zeroing the rest of the box later (measured
// over the benchmark's and the replay tool's flights); only wider ones are gathered, which bounds the
// clearing where a face is seen close up.
constexpr int boxedWidth = 2 * pieceBytes;
constexpr int boxedPolygonWidth = screenWidth / 2;
// Coordinates up to this size are gathered row by row; a line beyond it is marked by its box.
constexpr std::int64_t gatheredRange = std::int64_t{1} << 20;

// A wide polygon whose area is at least this share of its box is marked by the box: gathering its
// edges row by row would cost more than the few pieces it spares (a face seen close up, zoomed in).
constexpr std::int64_t boxedAreaPercent = 40;

// Whether the polygon's area (by the shoelace formula; a self-crossing outline counts less) is at least
// boxedAreaPercent of its box's.
bool fillsBox(int numpoints, const ScreenPoint* points, std::int64_t left, std::int64_t top, std::int64_t right,
              std::int64_t bottom) {
    std::int64_t twiceArea = 0;
    for (int i = 0; i < numpoints; ++i) {
        const ScreenPoint& a = points[i];
        const ScreenPoint& b = points[i + 1 == numpoints ? 0 : i + 1];
        twiceArea += std::int64_t{a.x} * b.y - std::int64_t{b.x} * a.y;
    }
    if (twiceArea < 0) twiceArea = -twiceArea;
    return 100 * twiceArea >= 2 * boxedAreaPercent * (right - left) * (bottom - top);
}

// Floor quotient and remainder, den > 0.
void floorDivide(std::int64_t num, std::int64_t den, std::int64_t& q, std::int64_t& r) {
    q = num / den;
    r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
}

void addToRow(int row, std::int64_t from, std::int64_t to) {
    // An edge off to one side still bounds a fill that reaches the screen's border from there.
    from = std::clamp<std::int64_t>(from, 0, screenWidth - 1);
    to = std::clamp<std::int64_t>(to, 0, screenWidth - 1);
    extents.left[row] = std::min(extents.left[row], static_cast<int>(from));
    extents.right[row] = std::max(extents.right[row], static_cast<int>(to));
}

// The columns of the pixels that the edge from (x1, y1) to (x2, y2) may set on each of its rows, as a
// line or as a polygon edge (coordinates within gatheredRange). On row y the line lies between its
// points at heights y - 1/2 and y + 1/2, x(y + 1/2) = xa + (2 (y - ya) + 1) dx / (2 dy) from its lower
// end (xa, ya); their floors, stepped from row to row without a division, widened by a pixel for the
// rounding to pixels and a pixel for the floor, and kept within the end points' columns.
void gatherEdge(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const std::int64_t firstRow = std::max<std::int64_t>(y1, 0), lastRow = std::min<std::int64_t>(y2, screenHeight - 1);
    if (firstRow > lastRow) return;
    const std::int64_t xMin = std::min(x1, x2), xMax = std::max(x1, x2);
    extents.top = std::min(extents.top, static_cast<int>(firstRow));
    extents.bottom = std::max(extents.bottom, static_cast<int>(lastRow));
    if (y1 == y2) {
        addToRow(static_cast<int>(firstRow), xMin, xMax);
        return;
    }
    const std::int64_t dx = x2 - x1, den = 2 * (y2 - y1);
    std::int64_t qStep, rStep, q, r;
    floorDivide(2 * dx, den, qStep, rStep);
    floorDivide((2 * (firstRow - y1) - 1) * dx, den, q, r);   // the floor of x - x1 at firstRow - 1/2
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        const std::int64_t below = q;   // at y - 1/2
        r += rStep - den;
        const std::int64_t carry = notNegative(r);
        r += ~carry & den;
        q += qStep - carry;
        const std::int64_t from = std::max(xMin, x1 + std::min(below, q) - 1);
        const std::int64_t to = std::min(xMax, x1 + std::max(below, q) + 2);
        addToRow(static_cast<int>(y), from, to);
    }
}

// Marks each gathered row from its leftmost to its rightmost column, and empties the gathering.
void markGathered() {
    RowMask* rows = dirtyRows[activePage];
    for (int y = extents.top; y <= extents.bottom; ++y) {
        if (extents.left[y] > extents.right[y]) continue;
        const unsigned first = static_cast<unsigned>(extents.left[y] / pieceBytes);
        const unsigned last = static_cast<unsigned>(extents.right[y] / pieceBytes);
        rows[y] = static_cast<RowMask>(rows[y] | ((2u << last) - (1u << first)));
        extents.left[y] = screenWidth;
        extents.right[y] = -1;
    }
    if (extents.top <= extents.bottom) {
        firstDirty[activePage] = std::min(firstDirty[activePage], extents.top);
        lastDirty[activePage] = std::max(lastDirty[activePage], extents.bottom);
    }
    extents.top = screenHeight;
    extents.bottom = -1;
}

void markWhole(int page) {
    std::fill(dirtyRows[page], dirtyRows[page] + screenHeight, wholeRow);
    firstDirty[page] = 0;
    lastDirty[page] = screenHeight - 1;
}

static_assert(screenWidth == piecesPerRow * pieceBytes && pageSize % pieceBytes == 0,
              "rows and pages are whole pieces");

// Zeroes the marked pieces of the active page.
void clearDrawn() {
    const int first = firstDirty[activePage], last = lastDirty[activePage];
    firstDirty[activePage] = screenHeight;
    lastDirty[activePage] = -1;
    if (storeWidth() == StoreWidth::avx2) rasterZeroPiecesWide(active(), dirtyRows[activePage], first, last);
    else zeroPiecesPlain(active(), dirtyRows[activePage], first, last);
}

}  // namespace

std::uint8_t* pagePixels(int page) {
    const int p = page == 1 ? 1 : 0;
    markWhole(p);   // the caller may write any pixel of it
    return pages[p];
}

void setDirtyClear(bool on) {
    dirtyClear = on;
    markWhole(0);
    markWhole(1);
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
        clearDrawn();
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

// Every pixel of a line lies in the box of its end points; a slanting one is marked row by row.
void line(int x1, int y1, int x2, int y2) {
    const auto far = [](int v) { return v < -gatheredRange || v > gatheredRange; };
    if (x1 == x2 || y1 == y2 || std::abs(std::int64_t{x2} - x1) < boxedWidth || far(x1) || far(y1) || far(x2) ||
        far(y2)) {
        markDrawn(x1, y1, x2, y2);
    } else {
        gatherEdge(x1, y1, x2, y2);
        markGathered();
    }
    rasterLine(active(), x1, y1, x2, y2, currentColor);
}

void rectangle(int left, int top, int right, int bottom) {
    markDrawn(left, top, right, bottom);
    rasterLine(active(), left, top, right, top, currentColor);
    rasterLine(active(), right, top, right, bottom, currentColor);
    rasterLine(active(), right, bottom, left, bottom, currentColor);
    rasterLine(active(), left, bottom, left, top, currentColor);
}

void bar(int left, int top, int right, int bottom) {
    markDrawn(left, top, right, bottom);
    rasterBar(active(), left, top, right, bottom, fillIndex());
}

// More than maxPolygonPoints vertices draw nothing at all; one or two draw only their outline.
void fillpoly(int numpoints, const ScreenPoint* points) {
    if (points == nullptr || numpoints < 1 || numpoints > maxPolygonPoints) return;
    // Everything lies in the vertices' box; a polygon up to half the screen across is marked by that
    // box, and so is a wider one that covers much of it. In any other the outline's pixels on a row lie
    // within its edges' columns there, and so do the fill's, which run from one crossing of an edge to
    // another.
    int left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < numpoints; ++i) {
        left = std::min<int>(left, points[i].x);
        right = std::max<int>(right, points[i].x);
        top = std::min<int>(top, points[i].y);
        bottom = std::max<int>(bottom, points[i].y);
    }
    if (right - left < boxedPolygonWidth || fillsBox(numpoints, points, left, top, right, bottom)) {
        markDrawn(left, top, right, bottom);
    } else {
        for (int i = 0; i < numpoints; ++i) {
            const ScreenPoint& from = points[i];
            const ScreenPoint& to = points[i + 1 == numpoints ? 0 : i + 1];
            gatherEdge(from.x, from.y, to.x, to.y);
        }
        markGathered();
    }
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
    markDrawn(x - rx, y - ry, x + rx, y + ry);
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
    if (width > 0) markDrawn(left, top, left + width - 1, top + glyphSize - 1);
    rasterText(active(), left, top, text, currentColor);
}
