// dirty.h -- the dirty-part tracker: which parts of each page a drawing may have touched since the
// page's last clear, so that a clear zeroes only those.
//
// Each row of a page keeps a mask of its 64-byte pieces. The marks are conservative: a marked piece
// may well be all zero already, but a piece that holds a drawn pixel is always marked. Called by
// graphics.cpp, which marks what each classic call may draw before it draws it.
#pragma once

#include <cstdint>

#include "raster/screen.h"

// The box left..right x top..bottom (inclusive, either order, any 64-bit values) of the page; only its
// part on the screen counts.
void markBox(int page, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
// What the line from (x1, y1) to (x2, y2) may touch: its box, or row by row where that spares pieces.
void markLine(int page, int x1, int y1, int x2, int y2);
// What the polygon's fill and outline may touch (1 to maxPolygonPoints vertices).
void markPolygon(int page, int numpoints, const ScreenPoint* points);
// Every piece of the page: the caller may have written any pixel of it.
void markWholePage(int page);
// Zeroes the marked pieces of the page's pixels (with the stores storeWidth() chooses) and unmarks them.
void clearMarked(int page, std::uint8_t* pixels);
// No piece of either page marked: the pages are all zero.
void forgetMarks();
