// raster.h -- the software rasterizer: lines, bars, polygons and ellipses drawn into a page of colour
// indices, and the stores that clear a page's drawn pieces.
//
// The system's own code draws only through graphics.h. This header is for graphics.cpp (which calls
// the rasterizer for the page it keeps active), the dirty-part tracker and the tests.
//
// Pixel model: a pixel (x, y) is the unit square centred on the whole-numbered point (x, y); a page is
// screenWidth x screenHeight one-byte colour indices, row by row. Every rasterizer call clips to the
// screen and walks only pixels that are on it, so far-off coordinates cost nothing extra. None of
// them allocates memory.
#pragma once

#include <cstdint>

#include "raster/screen.h"

constexpr int maxPolygonPoints = 16;                  // fillpoly with more vertices draws nothing

// --- The rasterizer (raster.cpp); each call draws into one page with the colour index given ---

// The stores that fill long spans and clear drawn pieces: 16 bytes at a time and the C library's
// memset (plain, the definition), or 32 at a time where the processor has AVX2 (x86-64; chosen once
// at start-up, like the projection's lanes). Either gives the same bytes. The switch is for the tests
// and the benchmark; a width the processor lacks is clamped to the widest it has.
#define AEROVANT_STORE_WIDTHS 1   // for the benchmark, which is also built against older trees
enum class StoreWidth { plain, avx2 };
StoreWidth widestStores();
void setStoreWidth(StoreWidth width);
StoreWidth storeWidth();
// Zeroes, on rows first .. last of the page (which starts on a 64-byte boundary, as the pages do), the
// pieces that each row's mask marks (bit k: bytes 64 k .. 64 k + 63 of the row), and sets those masks
// to 0: rasterZeroPieces with the stores chosen,
// zeroPiecesPlain with the plain ones (inline: cleardevice's own loop), rasterZeroPiecesWide with
// AVX2 (only where widestStores() has it).
void rasterZeroPieces(std::uint8_t* page, std::uint16_t* masks, int first, int last);
void rasterZeroPiecesWide(std::uint8_t* page, std::uint16_t* masks, int first, int last);
// The pieces of one row that the mask marks, by stores of 16 bytes (a vector register wherever the
// processor has one), rather than memset, which the compiler would expand into a string instruction
// that costs more than the piece or two of a typical run.
inline void zeroRowPieces(std::uint8_t* row, unsigned mask) {
    typedef std::uint8_t Block __attribute__((vector_size(16), aligned(16), may_alias));
    const Block zero = {};
    while (mask != 0) {
        const int piece = __builtin_ctz(mask);
        mask &= mask - 1;
        Block* out = reinterpret_cast<Block*>(row + piece * 64);
        out[0] = zero;
        out[1] = zero;
        out[2] = zero;
        out[3] = zero;
        __asm__ volatile("" : : "r"(out) : "memory");   // keeps the stores from being turned into memset
    }
}
inline void zeroPiecesPlain(std::uint8_t* page, std::uint16_t* masks, int first, int last) {
    for (int y = first; y <= last; ++y) {
        const unsigned mask = masks[y];
        if (mask == 0) continue;
        masks[y] = 0;
        zeroRowPieces(page + y * screenWidth, mask);
    }
}


// All ones when v >= 0, else zero. The polygon fill's and the dirty marking's edge steppers carry from
// row to row by such a mask rather than by a branch, which measured faster there (bench/report.sh:
// the slowest passes of the zoomed flights).
inline std::int64_t notNegative(std::int64_t v) { return ~(v >> 63); }

// Every pixel of the page.
void rasterClear(std::uint8_t* page, std::uint8_t color);
// The line from (x1, y1) to (x2, y2), one pixel wide, both end points included. It steps one pixel at
// a time along its longer axis from the end point with the smaller coordinate on that axis and takes
// the nearest row (or column) on the other, a half rounding away from that end point; so the same
// pixels come out whichever way round the end points are given, and a clipped line covers exactly the
// on-screen pixels of the whole line.
void rasterLine(std::uint8_t* page, int x1, int y1, int x2, int y2, std::uint8_t color);
// The filled rectangle with both corners included; the corners may come in any order.
void rasterBar(std::uint8_t* page, int left, int top, int right, int bottom, std::uint8_t color);
// The interior of the closed polygon by the even-odd rule: a pixel is filled when its centre lies
// inside, a centre on a left or top edge counting as inside and one on a right or bottom edge as
// outside. No outline. Fewer than 3 or more than maxPolygonPoints vertices fill nothing.
void rasterPolygonFill(std::uint8_t* page, int numpoints, const ScreenPoint* points, std::uint8_t color);
// The ellipse centred on (x, y) with the radii given (their sign is ignored): filled with fillColor,
// its boundary pixels in outlineColor. It covers the pixels whose centres lie in the ellipse with
// half a pixel added to each radius, which is the shape the midpoint algorithm traces: 2 xradius + 1
// pixels across, 2 yradius + 1 down; radius 0 gives a line or a single pixel.
void rasterEllipse(std::uint8_t* page, int x, int y, int xradius, int yradius, std::uint8_t fillColor,
                   std::uint8_t outlineColor);
