// test_raster_reference.cpp -- the rasterizer's lines and polygon fills against plain reference
// versions (the unclipped line walked pixel by pixel, each pixel tested against the screen; a division
// per edge and row, memset per span) over random shapes, near the screen and far off it: every pixel
// the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/raster.h"
#include "test_random.h"

namespace {

__extension__ typedef __int128 Wide;
constexpr std::int64_t lastColumn = screenWidth - 1;
constexpr std::int64_t lastRow = screenHeight - 1;

Wide ceilDiv(Wide num, Wide den) {
    const Wide q = num / den;
    return (num % den != 0 && num > 0) ? q + 1 : q;
}

void referenceRow(std::uint8_t* page, std::int64_t y, std::int64_t from, std::int64_t to, std::uint8_t color) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, lastColumn);
    if (y < 0 || y > lastRow || from > to) return;
    std::memset(page + y * screenWidth + from, color, static_cast<std::size_t>(to - from + 1));
}

// Bresenham's line from end to end, each pixel tested against the screen on its own. The line is
// walked from its lower end along the major axis: at step i the minor coordinate has moved by
// f(i) = floor((len + 2 i rise) / (2 len)), carried one step at a time. Steps whose major coordinate
// is off the screen plot nothing whatever their minor one, so the walk starts at the first step whose
// major coordinate is on the screen (with f and the error as the walk would have them there) and
// ends at the last: lines reaching 2^30 pixels off take no longer than others.
void referenceLine(std::uint8_t* page, int x1, int y1, int x2, int y2, std::uint8_t color) {
    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    const bool steep = (dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx);
    std::int64_t a0 = steep ? y1 : x1, b0 = steep ? x1 : y1;
    std::int64_t a1 = steep ? y2 : x2, b1 = steep ? x2 : y2;
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const std::int64_t len = a1 - a0;
    const std::int64_t rise = b1 >= b0 ? b1 - b0 : b0 - b1;
    const std::int64_t step = b1 >= b0 ? 1 : -1;
    const std::int64_t aLast = steep ? lastRow : lastColumn;
    const std::int64_t first = std::max<std::int64_t>(0, -a0);
    const std::int64_t last = std::min(len, aLast - a0);
    if (first > last) return;
    const Wide start = 2 * Wide{first} * rise + len;
    const Wide twiceLen = len == 0 ? 1 : 2 * Wide{len};   // a single point: f stays 0
    std::int64_t f = static_cast<std::int64_t>(start / twiceLen);
    std::int64_t error = static_cast<std::int64_t>(start % twiceLen);
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t a = a0 + i, b = b0 + step * f;
        const std::int64_t x = steep ? b : a, y = steep ? a : b;
        if (x >= 0 && x <= lastColumn && y >= 0 && y <= lastRow) page[y * screenWidth + x] = color;
        error += 2 * rise;
        if (error >= 2 * len) {   // rise <= len: at most one carry per step
            error -= 2 * len;
            ++f;
        }
    }
}

void referencePolygonFill(std::uint8_t* page, int numpoints, const ScreenPoint* points, std::uint8_t color) {
    if (points == nullptr || numpoints < 3 || numpoints > maxPolygonPoints) return;
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < numpoints; ++i) {
        top = std::min<int>(top, points[i].y);
        bottom = std::max<int>(bottom, points[i].y);
    }
    const int firstRow = std::max(top, 0);
    const int endRow = std::min<int>(bottom, lastRow);
    std::int64_t crossings[maxPolygonPoints];
    for (int y = firstRow; y <= endRow; ++y) {
        int count = 0;
        for (int i = 0; i < numpoints; ++i) {
            const ScreenPoint& p = points[i];
            const ScreenPoint& q = points[(i + 1) % numpoints];
            if (p.y == q.y) continue;
            const ScreenPoint& low = p.y < q.y ? p : q;
            const ScreenPoint& high = p.y < q.y ? q : p;
            if (y < low.y || y >= high.y) continue;
            // x = low.x + (y - low.y) (high.x - low.x) / (high.y - low.y), rounded up.
            const std::int64_t num = std::int64_t{y - low.y} * (high.x - low.x);
            const std::int64_t den = high.y - low.y;
            crossings[count++] = low.x + static_cast<std::int64_t>(ceilDiv(num, den));
        }
        std::sort(crossings, crossings + count);
        for (int k = 0; k + 1 < count; k += 2) referenceRow(page, y, crossings[k], crossings[k + 1] - 1, color);
    }
}

struct Shapes : Random {
    // Mostly on and around the screen; now and then anywhere in the 16-bit range or beyond.
    int coordinate(int size) {
        switch (next() % 8) {
        case 0: return static_cast<std::int16_t>(next());
        case 1: return static_cast<int>(next() >> 33) - (1 << 30);
        default: return static_cast<int>(next() % (3 * size)) - size;
        }
    }
};

// Fewer under the sanitizers and on other processors (run under an emulator in the tests).
#if defined(__SANITIZE_ADDRESS__) || !defined(__x86_64__)
constexpr int shapes = 4000;
#else
constexpr int shapes = 40000;
#endif

TEST(RasterReference, LinesAndPolygonsMatchThePlainVersions) {
    std::vector<std::uint8_t> fast(pageSize, 0), plain(pageSize, 0);
    Shapes r{{12345}};
    for (int n = 0; n < shapes; ++n) {
        const auto color = static_cast<std::uint8_t>(1 + n % 15);
        if (n % 2 == 0) {
            const int x1 = r.coordinate(screenWidth), y1 = r.coordinate(screenHeight);
            const int x2 = r.next() % 4 == 0 ? x1 : r.coordinate(screenWidth);   // vertical ones too
            const int y2 = r.next() % 4 == 0 ? y1 : r.coordinate(screenHeight);  // and horizontal
            rasterLine(fast.data(), x1, y1, x2, y2, color);
            referenceLine(plain.data(), x1, y1, x2, y2, color);
        } else {
            ScreenPoint points[maxPolygonPoints];
            const int count = 3 + static_cast<int>(r.next() % (maxPolygonPoints - 2));
            for (int i = 0; i < count; ++i) {
                const bool wide = r.next() % 6 == 0;
                points[i].x = static_cast<std::int16_t>(wide ? r.next() : r.next() % 900 - 130);
                points[i].y = static_cast<std::int16_t>(wide ? r.next() : r.next() % 500 - 75);
            }
            rasterPolygonFill(fast.data(), count, points, color);
            referencePolygonFill(plain.data(), count, points, color);
        }
        if (n % 64 == 63 || n == shapes - 1) {
            ASSERT_EQ(std::memcmp(fast.data(), plain.data(), pageSize), 0) << "after shape " << n;
            if (n % 1024 == 1023) {   // start afresh now and then, so that later shapes are seen alone
                std::fill(fast.begin(), fast.end(), 0);
                std::fill(plain.begin(), plain.end(), 0);
            }
        }
    }
}

// Lines up to 2^16 pixels long take each pixel's offset along the minor axis by a reciprocal, exact
// for them alone: the longest of them and just longer ones, with every rise from an eighth of the
// length to five eighths (from a corner of the screen, and across its middle: up to 640 steps on the
// screen, where the offsets are the largest); and lines of other lengths in every direction.
TEST(RasterReference, LinesAtTheReciprocalsLimitMatchThePlainVersion) {
    std::vector<std::uint8_t> fast(pageSize, 0), plain(pageSize, 0);
    long drawn = 0;
    const auto both = [&](int x1, int y1, int x2, int y2) {   // compared by eights
        const auto color = static_cast<std::uint8_t>(1 + drawn % 15);
        rasterLine(fast.data(), x1, y1, x2, y2, color);
        referenceLine(plain.data(), x1, y1, x2, y2, color);
        if (++drawn % 8 != 0) return;
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), pageSize), 0)
            << "among the 8 lines up to (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
        std::fill(fast.begin(), fast.end(), 0);
        std::fill(plain.begin(), plain.end(), 0);
    };
#if defined(__SANITIZE_ADDRESS__) || !defined(__x86_64__)
    constexpr int stride = 7;
#else
    constexpr int stride = 1;
#endif
    for (const int len : {65535, 65536, 65537})
        for (int rise = len / 8; rise <= len / 8 * 5 && !HasFatalFailure(); rise += stride) {
            both(0, 0, len, rise);
            both(-len / 2, 174 - rise / 2, len - len / 2, 174 - rise / 2 + rise);
        }
    for (const int len : {639, 4097, 65535, 65536, 65537, 131072})
        for (const int rise : {len / 3, len - 1, len})
            for (const int sign : {1, -1}) {
                if (HasFatalFailure()) return;
                both(0, 174, len, 174 + sign * rise);   // flat, both ways round
                both(len, 174 + sign * rise, 0, 174);
                both(319, 0, 319 + sign * rise, len);   // steep
                both(319 + sign * rise, len, 319, 0);
            }
    while (drawn % 8 != 0 && !HasFatalFailure()) both(0, 0, 0, 0);   // up to the last check
}

// The shapes the flight view draws most, each a fast path of its own: triangles and quadrilaterals
// (convex ones, crossed ones, ones with repeated or collinear points or horizontal edges), lines
// exactly vertical, horizontal or shallow, and bars, all of them also clipped at each border and far
// beyond.
TEST(RasterReference, SpecialCasesMatchThePlainVersions) {
    std::vector<std::uint8_t> fast(pageSize, 0), plain(pageSize, 0);
    Random r{777};
    // Near one of the screen's borders or corners, or on it, or far off.
    auto near = [&](int size) {
        switch (r.next() % 6) {
        case 0: return static_cast<int>(r.next() % 40) - 20;
        case 1: return size + static_cast<int>(r.next() % 40) - 20;
        case 2: return static_cast<int>(static_cast<std::int16_t>(r.next()));
        default: return static_cast<int>(r.next() % (size + 200)) - 100;
        }
    };
    auto point = [&](int x, int y) {
        return ScreenPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    };
    for (int n = 0; n < shapes; ++n) {
        const auto color = static_cast<std::uint8_t>(1 + n % 15);
        const int kind = n % 7;
        if (kind < 3) {
            ScreenPoint points[4];
            const int count = 3 + static_cast<int>(r.next() % 2);
            if (kind == 0) {   // convex: corners round a centre in order of angle, small or huge
                const int cx = near(screenWidth), cy = near(screenHeight);
                const int radius = r.next() % 5 == 0 ? 30000 : 1 + static_cast<int>(r.next() % 300);
                int angle = static_cast<int>(r.next() % 90);
                for (int i = 0; i < count; ++i, angle += 1 + static_cast<int>(r.next() % (360 / count))) {
                    const double a = angle * 3.14159265358979 / 180;
                    points[i] = point(std::clamp(cx + static_cast<int>(radius * std::cos(a)), -32768, 32767),
                                      std::clamp(cy + static_cast<int>(radius * std::sin(a)), -32768, 32767));
                }
            } else if (kind == 1) {   // anything, often crossed
                for (int i = 0; i < count; ++i) points[i] = point(near(screenWidth), near(screenHeight));
            } else {   // degenerate: repeated points, shared rows or columns, collinear corners
                const int x = near(screenWidth), y = near(screenHeight);
                for (int i = 0; i < count; ++i) {
                    switch (r.next() % 4) {
                    case 0: points[i] = point(x, y); break;
                    case 1: points[i] = point(near(screenWidth), y); break;
                    case 2: points[i] = point(x, near(screenHeight)); break;
                    default: {
                        const int t = static_cast<int>(r.next() % 5) - 2;
                        points[i] = point(std::clamp(x + 37 * t, -32768, 32767), std::clamp(y + 11 * t, -32768, 32767));
                    }
                    }
                }
            }
            rasterPolygonFill(fast.data(), count, points, color);
            referencePolygonFill(plain.data(), count, points, color);
        } else if (kind == 6) {
            const int left = near(screenWidth), top = near(screenHeight);
            const int right = near(screenWidth), bottom = near(screenHeight);
            rasterBar(fast.data(), left, top, right, bottom, color);
            for (int y = std::min(top, bottom); y <= std::max(top, bottom); ++y)
                referenceRow(plain.data(), y, std::min(left, right), std::max(left, right), color);
        } else {
            const int x1 = near(screenWidth), y1 = near(screenHeight);
            int x2 = near(screenWidth), y2 = near(screenHeight);
            if (kind == 3) x2 = x1;                                   // vertical
            if (kind == 4) y2 = y1;                                   // horizontal
            if (kind == 5) y2 = y1 + static_cast<int>(r.next() % 61) - 30;   // shallow, runs of pixels
            rasterLine(fast.data(), x1, y1, x2, y2, color);
            referenceLine(plain.data(), x1, y1, x2, y2, color);
        }
        if (n % 64 == 63 || n == shapes - 1) {
            ASSERT_EQ(std::memcmp(fast.data(), plain.data(), pageSize), 0) << "after shape " << n;
            if (n % 512 == 511) {
                std::fill(fast.begin(), fast.end(), 0);
                std::fill(plain.begin(), plain.end(), 0);
            }
        }
    }
}

}  // namespace
