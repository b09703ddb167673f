// raster.cpp -- the software rasterizer: lines, bars, filled polygons and ellipses on one page.
//
// Coordinates are taken as int and widened at once, so every argument from the 16-bit range and far
// beyond is safe; the clipping works out which part of a shape is on the screen first and then walks
// only those pixels.
#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "raster/intdiv.h"

namespace {

// Products of two coordinate differences of full int range need more than 64 bits.
__extension__ typedef __int128 Wide;

constexpr std::int64_t lastColumn = screenWidth - 1;
constexpr std::int64_t lastRow = screenHeight - 1;

// The largest radius an ellipse is drawn with; larger ones (a thousand million pixels and more) are
// drawn as this, which keeps the exact arithmetic below within 128 bits.
constexpr std::int64_t largestRadius = std::int64_t{1} << 30;

// A line at least this many times longer than it rises is drawn a row's run at a time.
constexpr std::int64_t flatRunLength = 8;

// A line that is not a row's runs is walked one pixel at a time, and up to 2^16 pixels long (every
// line with 16-bit end points) without a carry from pixel to pixel: on the screen it takes at most
// 640 steps along its major axis, so from the first of them its numerators n = error + 2 k rise stay
// below 640 D, D = 2 len. For those, with D up to 2^17 and M = floor(2^44 / D) + 1, floor(n M / 2^44)
// is floor(n / D): n M / 2^44 exceeds n / D by less than n / 2^44 < 1 / D, and n / D lies at least
// 1 / D short of the next whole number. The products stay below 2^54.
constexpr std::int64_t reciprocalDivisors = std::int64_t{1} << 17;
constexpr int reciprocalShift = 44;

// Pixels 0 .. steps of such a line from `start`: pixel k is k steps along the major axis and
// floor((n + k dn) / D) along the minor one, by the reciprocal of D. No pixel waits for the one before.
template <std::int64_t majorStep, std::int64_t minorStep>
inline void walkLine(std::uint8_t* start, std::int64_t steps, std::uint64_t n, std::uint64_t dn, std::uint64_t reciprocal,
                     std::uint8_t color) {
#pragma GCC unroll 4   // four pixels a round: the loop's own count and branch cost as much as a pixel
    for (std::int64_t k = 0; k <= steps; ++k, n += dn) {
        const auto minor = static_cast<std::int64_t>((n * reciprocal) >> reciprocalShift);
        start[k * majorStep + minor * minorStep] = color;
    }
}

// A run of pixels on one row. Up to a few hundred bytes by stores of 16 bytes (a vector register
// wherever the processor has one): two overlapping stores of 4, 8 or 16 bytes, or a loop of them whose
// last store overlaps the one before. Longer runs by the C library's memset, called through a pointer:
// a direct call is expanded by the compiler into a string instruction, whose start-up costs more than
// a short span and which is slower than the library's own loop for long ones.
// With AVX2 the long runs are stored 32 bytes at a time, aligned, by fillWide below, called through
// the same pointer (chosen at start-up and by setStoreWidth).
typedef std::uint8_t Block __attribute__((vector_size(16)));
void* (*volatile const librarySet)(void*, int, std::size_t) = std::memset;
void* (*volatile longSpanSet)(void*, int, std::size_t) = std::memset;
constexpr std::size_t librarySpan = 256;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define AEROVANT_AVX2_STORES 1
typedef std::uint8_t WideBlock __attribute__((vector_size(32), aligned(32), may_alias));
typedef std::uint8_t UnalignedWideBlock __attribute__((vector_size(32), aligned(1), may_alias));

// count >= 32 bytes of one colour, as memset takes them: an unaligned store at each end and aligned
// ones between.
__attribute__((target("avx2"))) void* fillWide(void* start, int value, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(start);
    const UnalignedWideBlock colours = UnalignedWideBlock{} + static_cast<std::uint8_t>(value);
    std::uint8_t* const end = out + count;
    *reinterpret_cast<UnalignedWideBlock*>(out) = colours;
    auto* p = reinterpret_cast<WideBlock*>((reinterpret_cast<std::uintptr_t>(out) + 32) & ~std::uintptr_t{31});
    for (; reinterpret_cast<std::uint8_t*>(p + 1) <= end; ++p) {
        *p = colours;
        __asm__ volatile("" : : "r"(p) : "memory");   // keeps the loop a loop of stores
    }
    *reinterpret_cast<UnalignedWideBlock*>(end - 32) = colours;
    return start;
}

// Aligned 32-byte stores of zero from begin up to end (both on 64-byte boundaries), 128 bytes a step.
__attribute__((target("avx2"))) inline void zeroWide(std::uint8_t* begin, std::uint8_t* end) {
    const WideBlock zero = {};
    for (auto* out = reinterpret_cast<WideBlock*>(begin); out < reinterpret_cast<WideBlock*>(end); out += 2) {
        out[0] = zero;
        out[1] = zero;
        __asm__ volatile("" : : "r"(out) : "memory");   // keeps the stores from being turned into memset
    }
}

// The marked pieces of the rows, each by two 32-byte stores. Four rows' masks are taken as one word
// and its marked pieces walked in one loop: a branch per row, on how many pieces it has, cost more
// than the stores. Four rows marked whole are one block; the last rows, fewer than four, are cleared as
// the plain stores clear them.
__attribute__((target("avx2"))) void zeroPiecesWide(std::uint8_t* page, std::uint16_t* masks, int first, int last) {
    constexpr std::uint64_t wholeFour = 0x0001000100010001ull * ((1u << (screenWidth / 64)) - 1);
    const WideBlock zero = {};
    int y = first;
    for (; y + 3 <= last; y += 4) {
        std::uint64_t four;
        std::memcpy(&four, masks + y, sizeof four);
        if (four == 0) continue;
        std::memset(masks + y, 0, sizeof four);
        std::uint8_t* rows = page + y * screenWidth;
        if (four == wholeFour) {
            zeroWide(rows, rows + 4 * screenWidth);
            continue;
        }
        do {   // bit 16 r + k (the rows' masks in memory order, little-endian): piece k of row y + r
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(four));
            four &= four - 1;
            WideBlock* out = reinterpret_cast<WideBlock*>(rows + (bit >> 4) * screenWidth + (bit & 15) * 64);
            out[0] = zero;
            out[1] = zero;
            __asm__ volatile("" : : "r"(out) : "memory");   // keeps the stores from being turned into memset
        } while (four != 0);
    }
    zeroPiecesPlain(page, masks, y, last);   // the last rows, fewer than four
}

StoreWidth chooseStores() {
    __builtin_cpu_init();   // this may run before the constructors that would do it
    return __builtin_cpu_supports("avx2") ? StoreWidth::avx2 : StoreWidth::plain;
}
#else
StoreWidth chooseStores() { return StoreWidth::plain; }
#endif

const StoreWidth widest = chooseStores();
bool wideStores = false;

inline void fillSpan(std::uint8_t* out, std::size_t count, std::uint8_t color) {
    const std::uint64_t eight = 0x0101010101010101ull * color;
    if (count >= librarySpan) {
        longSpanSet(out, color, count);
    } else if (count >= 16) {
        const Block sixteen = Block{} + color;   // the colour in every byte
        for (std::size_t i = 0; i + 16 < count; i += 16) {
            std::memcpy(out + i, &sixteen, 16);
            __asm__ volatile("" : : "r"(out + i) : "memory");   // keeps the loop a loop of stores
        }
        std::memcpy(out + count - 16, &sixteen, 16);
    } else if (count >= 8) {
        std::memcpy(out, &eight, 8);
        std::memcpy(out + count - 8, &eight, 8);
    } else if (count >= 4) {
        std::memcpy(out, &eight, 4);
        std::memcpy(out + count - 4, &eight, 4);
    } else {
        out[0] = color;
        out[count - 1] = color;
        out[count / 2] = color;
    }
}

inline void fillRow(std::uint8_t* page, std::int64_t y, std::int64_t from, std::int64_t to,
                    std::uint8_t color) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, lastColumn);
    if (y < 0 || y > lastRow || from > to) return;
    fillSpan(page + y * screenWidth + from, static_cast<std::size_t>(to - from + 1), color);
}

// Smallest whole number not below num / den, den > 0.
inline Wide ceilDiv(Wide num, Wide den) {
    const Wide q = num / den;
    return (num % den != 0 && num > 0) ? q + 1 : q;
}

}  // namespace

StoreWidth widestStores() { return widest; }
void setStoreWidth(StoreWidth width) {
    wideStores = width == StoreWidth::avx2 && widest == StoreWidth::avx2;
#ifdef AEROVANT_AVX2_STORES
    longSpanSet = wideStores ? fillWide : librarySet;
#else
    longSpanSet = librarySet;
#endif
}
StoreWidth storeWidth() { return wideStores ? StoreWidth::avx2 : StoreWidth::plain; }

// The store width the program starts with.
[[maybe_unused]] const bool storesChosen = [] {
    setStoreWidth(widest);
    return true;
}();

void rasterZeroPiecesWide(std::uint8_t* page, std::uint16_t* masks, int first, int last) {
#ifdef AEROVANT_AVX2_STORES
    if (widest == StoreWidth::avx2) {
        zeroPiecesWide(page, masks, first, last);
        return;
    }
#endif
    zeroPiecesPlain(page, masks, first, last);
}

void rasterZeroPieces(std::uint8_t* page, std::uint16_t* masks, int first, int last) {
    if (wideStores) rasterZeroPiecesWide(page, masks, first, last);
    else zeroPiecesPlain(page, masks, first, last);
}

void rasterClear(std::uint8_t* page, std::uint8_t color) {
    std::memset(page, color, pageSize);
}

// The line is walked along its major axis a (x for flat lines, y for steep ones) from a0 to a0 + len;
// step i has the minor coordinate b0 + step * f(i) with f(i) = floor((2 i rise + len) / (2 len)), the
// nearest whole number to i rise / len. f never decreases, so the on-screen steps form one run whose
// ends follow from the clip bounds by exact division; the walk then starts at the first of them with
// Bresenham's error term set to what it would have been there. Vertical and horizontal lines (the
// poles, the horizon, the panel's bars) are a column or a row of pixels, clipped directly.
void rasterLine(std::uint8_t* page, int x1, int y1, int x2, int y2, std::uint8_t color) {
    if (x1 == x2) {   // vertical, or a single point
        if (x1 < 0 || x1 > lastColumn) return;
        const std::int64_t from = std::max(std::min(y1, y2), 0);
        const std::int64_t to = std::min<std::int64_t>(std::max(y1, y2), lastRow);
        std::uint8_t* out = page + from * screenWidth + x1;
        for (std::int64_t y = from; y <= to; ++y, out += screenWidth) *out = color;
        return;
    }
    if (y1 == y2) {   // horizontal
        fillRow(page, y1, std::min(x1, x2), std::max(x1, x2), color);
        return;
    }
    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    const bool steep = (dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx);
    std::int64_t a0 = steep ? y1 : x1, b0 = steep ? x1 : y1;
    std::int64_t a1 = steep ? y2 : x2, b1 = steep ? x2 : y2;
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const std::int64_t aLast = steep ? lastRow : lastColumn;
    const std::int64_t bLast = steep ? lastColumn : lastRow;
    const std::int64_t len = a1 - a0;                          // > 0
    const std::int64_t rise = b1 >= b0 ? b1 - b0 : b0 - b1;   // 1 .. len
    const std::int64_t step = b1 >= b0 ? 1 : -1;

    // Steps on the screen along the major axis.
    std::int64_t first = std::max<std::int64_t>(0, -a0);
    std::int64_t last = std::min(len, aLast - a0);
    if (first > last) return;
    // The range f must keep to for the minor coordinate to stay on the screen.
    const std::int64_t fLow = step > 0 ? -b0 : b0 - bLast;
    const std::int64_t fHigh = step > 0 ? bLast - b0 : b0;
    if (fHigh < 0 || fLow > rise) return;
    // f(i) >= k  <=>  i >= len (2k - 1) / (2 rise);   f(i) <= m  <=>  i < len (2m + 1) / (2 rise).
    if (fLow > 0) {
        const Wide i = ceilDiv(Wide{len} * (2 * Wide{fLow} - 1), 2 * Wide{rise});
        if (i > last) return;
        first = std::max(first, static_cast<std::int64_t>(i));
    }
    if (fHigh < rise) {
        const Wide i = ceilDiv(Wide{len} * (2 * Wide{fHigh} + 1), 2 * Wide{rise}) - 1;
        if (i < first) return;
        last = std::min(last, static_cast<std::int64_t>(i));
    }

    // The Bresenham state at the first step on the screen; from the line's own start it is f 0, error len.
    std::int64_t f = 0;
    std::int64_t error = len;
    if (first > 0) {
        const Wide start = 2 * Wide{first} * rise + len;
        f = static_cast<std::int64_t>(start / (2 * Wide{len}));
        error = static_cast<std::int64_t>(start % (2 * Wide{len}));
    }
    const std::int64_t twoRise = 2 * rise, twoLen = 2 * len;
    if (!steep && len >= flatRunLength * rise) {
        // A flat line: each row's run at once. From a pixel with error e the carry comes after
        // s = ceil((2 len - e) / (2 rise)) steps, so this row holds s pixels from here. After the first
        // run e < 2 rise, and with 2 len = runs 2 rise + extra (0 <= extra < 2 rise) s is runs + 1
        // when e < extra and runs otherwise: no division per row.
        std::uint8_t* row = page + (b0 + step * f) * screenWidth + a0;
        const std::int64_t runs = twoLen / twoRise, extra = twoLen % twoRise;
        std::int64_t s = (twoLen - error + twoRise - 1) / twoRise;
        for (std::int64_t i = first;;) {
            const std::int64_t end = std::min(last, i + s - 1);
            fillSpan(row + i, static_cast<std::size_t>(end - i + 1), color);
            if (end == last) break;
            error += s * twoRise - twoLen;   // now below 2 rise
            i = end + 1;
            row += step * screenWidth;
            s = runs + (error < extra ? 1 : 0);
        }
        return;
    }
    // Walked by pointer: one step along the major axis each pixel, one along the minor on a carry (a
    // short line by walkLine). The carry is a branch here: a mask, as the edge steppers carry (see
    // notNegative), measured slower for lines.
    const std::int64_t majorStep = steep ? screenWidth : 1;
    const std::int64_t minorStep = steep ? step : step * screenWidth;
    const std::int64_t a = a0 + first, b = b0 + step * f;
    std::uint8_t* out = page + (steep ? a * screenWidth + b : b * screenWidth + a);
    if (twoLen <= reciprocalDivisors) {
        const std::uint64_t reciprocal = (std::uint64_t{1} << reciprocalShift) / static_cast<std::uint64_t>(twoLen) + 1;
        const auto n = static_cast<std::uint64_t>(error), dn = static_cast<std::uint64_t>(twoRise);
        const std::int64_t steps = last - first;
        if (steep && step > 0) walkLine<screenWidth, 1>(out, steps, n, dn, reciprocal, color);
        else if (steep) walkLine<screenWidth, -1>(out, steps, n, dn, reciprocal, color);
        else if (step > 0) walkLine<1, screenWidth>(out, steps, n, dn, reciprocal, color);
        else walkLine<1, -screenWidth>(out, steps, n, dn, reciprocal, color);
        return;
    }
    for (std::int64_t i = first; i < last; ++i) {   // the pointer never moves past the last pixel
        *out = color;
        const std::int64_t raised = error + twoRise, carried = raised - twoLen;
        const bool carry = carried >= 0;
        error = carry ? carried : raised;
        out += carry ? majorStep + minorStep : majorStep;
    }
    *out = color;
}

void rasterBar(std::uint8_t* page, int left, int top, int right, int bottom, std::uint8_t color) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Clipped once; then the same span on every row.
    const std::int64_t firstRow = std::max(top, 0);
    const std::int64_t endRow = std::min<std::int64_t>(bottom, lastRow);
    const std::int64_t from = std::max(left, 0);
    const std::int64_t to = std::min<std::int64_t>(right, lastColumn);
    if (firstRow > endRow || from > to) return;
    const auto count = static_cast<std::size_t>(to - from + 1);
    std::uint8_t* out = page + firstRow * screenWidth + from;
    for (std::int64_t y = firstRow; y <= endRow; ++y, out += screenWidth) fillSpan(out, count, color);
}

// Scanline fill: for each screen row inside the polygon's vertical extent, every non-horizontal edge
// that spans the row's centre line (lower end included, upper end not) crosses it once; the crossings,
// each rounded up to the first pixel centre at or right of it, sorted, pair up into spans of pixels
// from one crossing up to but not including the next.
//
// An edge from (x0, y0) up to (x1, y1), y0 < y1, crosses row y at x0 + ceil((y - y0) dx / dy) with
// dx = x1 - x0, dy = y1 - y0. It is stepped row by row without a division: (y - y0) dx = q dy + r with
// 0 <= r < dy gives the crossing x0 + q + (r > 0), and the next row adds dx = qStep dy + rStep to it.
namespace {

// One edge's crossings, stepped down the rows: x + (r > 0) is the crossing on the current row.
struct EdgeStep {
    std::int64_t x, r, qStep, rStep, dy;
    std::int64_t crossing() const { return x + (r > 0 ? 1 : 0); }
    void next() {
        r += rStep - dy;
        const std::int64_t carry = notNegative(r);
        r += ~carry & dy;
        x += qStep - carry;
    }
};

// The edge from low up to high (low.y < high.y) at row y, low.y <= y < high.y. The step is divided
// in 32 bits (the vertices are 16-bit numbers), and an edge taken up at its lower end, as every edge is
// but one clipped at the top of the screen, needs no second division.
inline EdgeStep edgeAt(const ScreenPoint& low, const ScreenPoint& high, std::int64_t y) {
    EdgeStep e;
    const std::int32_t dy = high.y - low.y, dx = high.x - low.x;
    std::int32_t q = dx / dy, r = dx % dy;
    if (r < 0) {
        r += dy;
        --q;
    }
    e.dy = dy;
    e.qStep = q;
    e.rStep = r;
    if (y == low.y) {
        e.x = low.x;
        e.r = 0;
    } else {
        floorDivide((y - low.y) * dx, e.dy, e.x, e.r);
        e.x += low.x;
    }
    return e;
}

// One side of a polygon whose outline only rises from its lowest vertex to its highest and only falls
// back (each way round the outline, y never decreases from the lowest vertex until the highest): the
// vertices from the lowest one on, going round by `way` (+1 or -1), and the edge that crosses the
// current row.
struct Chain {
    const ScreenPoint* points;
    int count, way, at;   // the edge runs from vertex at to the next one this way round
    std::int64_t endY;    // the row where that edge stops crossing (its upper end)
    EdgeStep edge;

    int following(int i) const {   // without a division: the modulo would cost more than the step
        const int next = i + way;
        return next == count ? 0 : next < 0 ? count - 1 : next;
    }
    // Moves on to the edge that crosses row y (y below the highest vertex's row).
    void reach(std::int64_t y) {
        int next = following(at);
        while (points[next].y <= y) {
            at = next;
            next = following(at);
        }
        endY = points[next].y;
        edge = edgeAt(points[at], points[next], y);
    }
};

}  // namespace

// A polygon whose outline rises once and falls once (every triangle and convex polygon, and every
// other whose rows each cross it twice) is filled by walking its two sides together: each row inside
// it has exactly one crossing of either side, so the crossings need no table and no sorting, and the
// rows and spans come out as the general scanline fill gives them. Returns false, having drawn
// nothing, for any other polygon.
static bool fillMonotone(std::uint8_t* page, int numpoints, const ScreenPoint* points, int lowest, int top,
                         int bottom, std::uint8_t color) {
    // The rises and falls round the outline, horizontal edges left out, must change sign just twice.
    int changes = 0, firstWay = 0, lastWay = 0;
    for (int i = 0; i < numpoints; ++i) {
        const int dy = points[i + 1 == numpoints ? 0 : i + 1].y - points[i].y;
        if (dy == 0) continue;
        const int way = dy > 0 ? 1 : -1;
        if (firstWay == 0) firstWay = way;
        else if (way != lastWay) ++changes;
        lastWay = way;
    }
    if (lastWay != firstWay) ++changes;
    if (changes != 2) return false;
    // Rows top .. bottom - 1 cross both sides; the highest vertex's row crosses no edge's lower part.
    const int firstRow = std::max(top, 0);
    const int endRow = std::min<int>(bottom - 1, lastRow);
    if (firstRow > endRow) return true;
    Chain left{points, numpoints, 1, lowest, 0, {}};
    Chain right{points, numpoints, -1, lowest, 0, {}};
    left.reach(firstRow);
    right.reach(firstRow);
    std::uint8_t* row = page + std::int64_t{firstRow} * screenWidth;
    for (std::int64_t y = firstRow;; ++y, row += screenWidth) {
        const std::int64_t a = left.edge.crossing(), b = right.edge.crossing();
        const std::int64_t from = std::max<std::int64_t>(std::min(a, b), 0);
        const std::int64_t to = std::min<std::int64_t>(std::max(a, b) - 1, lastColumn);
        if (from <= to) fillSpan(row + from, static_cast<std::size_t>(to - from + 1), color);
        if (y == endRow) break;
        if (y + 1 == left.endY) left.reach(y + 1);
        else left.edge.next();
        if (y + 1 == right.endY) right.reach(y + 1);
        else right.edge.next();
    }
    return true;
}

void rasterPolygonFill(std::uint8_t* page, int numpoints, const ScreenPoint* points, std::uint8_t color) {
    if (points == nullptr || numpoints < 3 || numpoints > maxPolygonPoints) return;
    int top = points[0].y, bottom = points[0].y, lowest = 0;
    for (int i = 1; i < numpoints; ++i) {
        if (points[i].y < top) {
            top = points[i].y;
            lowest = i;
        }
        bottom = std::max<int>(bottom, points[i].y);
    }
    const int firstRow = std::max(top, 0);
    const int endRow = std::min<int>(bottom, lastRow);
    if (firstRow > endRow) return;
    if (fillMonotone(page, numpoints, points, lowest, top, bottom, color)) return;

    // Edge by edge, each one's crossings of its rows are collected per row (a tight loop without a
    // branch per row); then row by row the crossings are sorted and paired.
    static std::int32_t crossings[screenHeight][maxPolygonPoints];
    static std::uint8_t counts[screenHeight];
    std::fill(counts + firstRow, counts + endRow + 1, std::uint8_t{0});
    for (int i = 0; i < numpoints; ++i) {
        const ScreenPoint& p = points[i];
        const ScreenPoint& q = points[i + 1 == numpoints ? 0 : i + 1];
        if (p.y == q.y) continue;
        const ScreenPoint& low = p.y < q.y ? p : q;
        const ScreenPoint& high = p.y < q.y ? q : p;
        if (high.y <= firstRow || low.y > endRow) continue;
        const std::int64_t top = std::max<std::int64_t>(low.y, firstRow);
        const std::int64_t end = std::min<std::int64_t>(high.y, endRow + 1);   // rows top .. end - 1
        const std::int64_t dy = high.y - low.y;
        const std::int64_t dx = std::int64_t{high.x} - low.x;
        std::int64_t qStep, rStep, x, r;
        floorDivide(dx, dy, qStep, rStep);
        floorDivide((top - low.y) * dx, dy, x, r);
        x += low.x;
        for (std::int64_t y = top; y < end; ++y) {
            crossings[y][counts[y]++] = static_cast<std::int32_t>(x + (r > 0 ? 1 : 0));
            r += rStep - dy;
            const std::int64_t carry = notNegative(r);
            r += ~carry & dy;
            x += qStep - carry;
        }
    }

    std::uint8_t* row = page + std::int64_t{firstRow} * screenWidth;
    for (int y = firstRow; y <= endRow; ++y, row += screenWidth) {
        std::int32_t* c = crossings[y];
        const int count = counts[y];
        if (count == 2) {   // the usual case
            if (c[0] > c[1]) std::swap(c[0], c[1]);
        } else {
            for (int k = 1; k < count; ++k) {   // insertion sort: a handful at most
                const std::int32_t v = c[k];
                int at = k;
                for (; at > 0 && c[at - 1] > v; --at) c[at] = c[at - 1];
                c[at] = v;
            }
        }
        for (int k = 0; k + 1 < count; k += 2) {
            const std::int64_t from = std::max<std::int64_t>(c[k], 0);
            const std::int64_t to = std::min<std::int64_t>(c[k + 1] - 1, lastColumn);
            if (from <= to) fillSpan(row + from, static_cast<std::size_t>(to - from + 1), color);
        }
    }
}

// Half-width of the ellipse on the row dy from its centre: the largest w >= 0 with
// (2w)^2 (2ry + 1)^2 + (2dy)^2 (2rx + 1)^2 <= (2rx + 1)^2 (2ry + 1)^2, or -1 when the row lies outside.
static std::int64_t ellipseHalfWidth(std::int64_t rx, std::int64_t ry, std::int64_t dy) {
    if (dy < 0) dy = -dy;
    if (dy > ry) return -1;
    const Wide across = Wide{2 * rx + 1} * (2 * rx + 1);
    const Wide down = Wide{2 * ry + 1} * (2 * ry + 1);
    const Wide room = across * down - Wide{2 * dy} * (2 * dy) * across;   // >= 0 since dy <= ry
    auto fits = [&](std::int64_t w) { return Wide{2 * w} * (2 * w) * down <= room; };
    // A floating first guess, made exact by stepping.
    std::int64_t w = static_cast<std::int64_t>(
        std::sqrt(static_cast<long double>(room) / static_cast<long double>(down)) / 2);
    w = std::clamp<std::int64_t>(w, 0, rx);
    while (w < rx && fits(w + 1)) ++w;
    while (w > 0 && !fits(w)) --w;
    return w;
}

// Row by row, only the rows on the screen. A pixel belongs to the outline when a pixel beside it, above
// or below it lies outside the ellipse: on each row those are the ends of the row's span and the part
// of it that reaches beyond the span of the next row outward.
void rasterEllipse(std::uint8_t* page, int x, int y, int xradius, int yradius, std::uint8_t fillColor,
                   std::uint8_t outlineColor) {
    const std::int64_t rx = std::min(std::abs(std::int64_t{xradius}), largestRadius);
    const std::int64_t ry = std::min(std::abs(std::int64_t{yradius}), largestRadius);
    const std::int64_t cx = x, cy = y;
    const std::int64_t firstRow = std::max<std::int64_t>(cy - ry, 0);
    const std::int64_t endRow = std::min(cy + ry, lastRow);
    for (std::int64_t row = firstRow; row <= endRow; ++row) {
        const std::int64_t dy = row - cy;
        const std::int64_t w = ellipseHalfWidth(rx, ry, dy);
        const std::int64_t outer = ellipseHalfWidth(rx, ry, dy < 0 ? dy - 1 : dy + 1);
        const std::int64_t inner = std::min(outer + 1, w);   // outline where |dx| is inner .. w
        fillRow(page, row, cx - w, cx + w, fillColor);
        fillRow(page, row, cx - w, cx - inner, outlineColor);
        fillRow(page, row, cx + inner, cx + w, outlineColor);
    }
}
