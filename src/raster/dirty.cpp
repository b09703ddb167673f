// dirty.cpp -- the dirty-part tracker: which pieces of each page a drawing may have touched.
#include "raster/dirty.h"

#include <algorithm>
#include <cstdlib>

#include "raster/intdiv.h"
#include "raster/raster.h"

namespace {

// Each row of a page keeps a mask of the 64-byte pieces that may hold a non-zero index: every
// drawing call marks the box it may touch, and cleardevice zeroes only the marked pieces. The masks
// are conservative (a marked piece may well be all zero already); a page handed out by pagePixels,
// which a caller may write directly, is marked whole.
constexpr int pieceBytes = 64;
constexpr int piecesPerRow = (screenWidth + pieceBytes - 1) / pieceBytes;   // 10
using RowMask = std::uint16_t;   // as rasterZeroPieces takes them
static_assert(piecesPerRow <= 16, "a row's pieces fit the mask");
constexpr RowMask wholeRow = static_cast<RowMask>((1u << piecesPerRow) - 1);

RowMask dirtyRows[pageCount][screenHeight];
// The marked rows of each page lie in firstDirty .. lastDirty (first > last: none).
int firstDirty[pageCount] = {screenHeight, screenHeight};
int lastDirty[pageCount] = {-1, -1};

}  // namespace

void markBox(int page, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max<std::int64_t>(left, 0);
    right = std::min<std::int64_t>(right, screenWidth - 1);
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min<std::int64_t>(bottom, screenHeight - 1);
    if (left > right || top > bottom) return;
    const unsigned first = static_cast<unsigned>(left / pieceBytes), last = static_cast<unsigned>(right / pieceBytes);
    const auto mask = static_cast<RowMask>((2u << last) - (1u << first));
    RowMask* rows = dirtyRows[page];
    for (std::int64_t y = top; y <= bottom; ++y) rows[y] = static_cast<RowMask>(rows[y] | mask);
    firstDirty[page] = std::min(firstDirty[page], static_cast<int>(top));
    lastDirty[page] = std::max(lastDirty[page], static_cast<int>(bottom));
}

namespace {

// A long slanting line touches on each row only a small part of its box; these gather, row by row,
// the columns it may touch before they are marked.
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
// a piece or two more.
constexpr int boxedWidth = 2 * pieceBytes;
// Coordinates up to this size are gathered row by row; a line beyond it is marked by its box.
constexpr std::int64_t gatheredRange = std::int64_t{1} << 20;

void addToRow(int row, std::int64_t from, std::int64_t to) {
    // An edge off to one side still bounds a fill that reaches the screen's border from there.
    from = std::clamp<std::int64_t>(from, 0, screenWidth - 1);
    to = std::clamp<std::int64_t>(to, 0, screenWidth - 1);
    extents.left[row] = std::min(extents.left[row], static_cast<int>(from));
    extents.right[row] = std::max(extents.right[row], static_cast<int>(to));
}

// The columns of the pixels that the edge from (x1, y1) to (x2, y2) may set on each of its rows, as a
// line (coordinates within gatheredRange). On row y the line lies between its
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
void markGathered(int page) {
    RowMask* rows = dirtyRows[page];
    for (int y = extents.top; y <= extents.bottom; ++y) {
        if (extents.left[y] > extents.right[y]) continue;
        const unsigned first = static_cast<unsigned>(extents.left[y] / pieceBytes);
        const unsigned last = static_cast<unsigned>(extents.right[y] / pieceBytes);
        rows[y] = static_cast<RowMask>(rows[y] | ((2u << last) - (1u << first)));
        extents.left[y] = screenWidth;
        extents.right[y] = -1;
    }
    if (extents.top <= extents.bottom) {
        firstDirty[page] = std::min(firstDirty[page], extents.top);
        lastDirty[page] = std::max(lastDirty[page], extents.bottom);
    }
    extents.top = screenHeight;
    extents.bottom = -1;
}

static_assert(screenWidth == piecesPerRow * pieceBytes && pageSize % pieceBytes == 0,
              "rows and pages are whole pieces");

}  // namespace

void markLine(int page, int x1, int y1, int x2, int y2) {
    const auto far = [](int v) { return v < -gatheredRange || v > gatheredRange; };
    if (x1 == x2 || y1 == y2 || std::abs(std::int64_t{x2} - x1) < boxedWidth || far(x1) || far(y1) || far(x2) ||
        far(y2)) {
        markBox(page, x1, y1, x2, y2);
    } else {
        gatherEdge(x1, y1, x2, y2);
        markGathered(page);
    }
}

// Everything a polygon draws lies in its vertices' box, and it is marked by that box whatever its
// shape: measured over the shipped airplanes' zoomed flights (bench/report.sh), marking the box of
// even a thin slanting face close up costs less than gathering its edges row by row and clears the
// worst frames sooner (the zoomed 99.9th percentile from 12.2 to 7.7 page clears for the sport).
void markPolygon(int page, int numpoints, const ScreenPoint* points) {
    int left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < numpoints; ++i) {
        left = std::min<int>(left, points[i].x);
        right = std::max<int>(right, points[i].x);
        top = std::min<int>(top, points[i].y);
        bottom = std::max<int>(bottom, points[i].y);
    }
    markBox(page, left, top, right, bottom);
}

void markWholePage(int page) {
    std::fill(dirtyRows[page], dirtyRows[page] + screenHeight, wholeRow);
    firstDirty[page] = 0;
    lastDirty[page] = screenHeight - 1;
}

void clearMarked(int page, std::uint8_t* pixels) {
    const int first = firstDirty[page], last = lastDirty[page];
    firstDirty[page] = screenHeight;
    lastDirty[page] = -1;
    if (storeWidth() == StoreWidth::avx2) rasterZeroPiecesWide(pixels, dirtyRows[page], first, last);
    else zeroPiecesPlain(pixels, dirtyRows[page], first, last);
}

void forgetMarks() {
    std::fill(&dirtyRows[0][0], &dirtyRows[0][0] + pageCount * screenHeight, RowMask{0});
    for (int p = 0; p < pageCount; ++p) {
        firstDirty[p] = screenHeight;
        lastDirty[p] = -1;
    }
}
