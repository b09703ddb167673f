// test_raster.cpp -- the graphics layer on the headless backend: lines, bars, rectangles, polygons,
// ellipses and text as pixels, clipping of far-off coordinates, the two pages and the palette.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/fixture.h"
#include "raster/font8x8.h"
#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "raster/raster.h"

namespace {

struct Pixel {
    int x, y;
};

const std::uint8_t zeroPage[pageSize] = {};

// Opens the graphics mode on a clean program state; drawing goes to page 0.
class Raster : public testing::Test {
protected:
    void SetUp() override {
        restoreProgramStart();
        int driver = 3, mode = 1;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), 0);
    }
    // A failing picture test leaves the page beside the test binary, in the build tree, as
    // raster_<test>.png.
    void TearDown() override {
        if (!HasFailure()) return;
        char binary[4096] = {};
        if (readlink("/proc/self/exe", binary, sizeof binary - 1) <= 0) return;
        std::string name = binary;
        name = name.substr(0, name.rfind('/') + 1) + "raster_" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        setvisualpage(0);
        writePagePng(name.c_str(), page(), shownPagePalette());
    }
    static std::uint8_t* page(int p = 0) { return pagePixels(p); }
    static std::uint8_t at(int x, int y, int p = 0) { return page(p)[y * screenWidth + x]; }
    static int count(std::uint8_t color, int p = 0) {
        int n = 0;
        for (int i = 0; i < pageSize; ++i) n += page(p)[i] == color;
        return n;
    }
    // Smallest rectangle around every pixel of this colour; left > right when there is none.
    struct Box {
        int left = screenWidth, top = screenHeight, right = -1, bottom = -1;
    };
    static Box box(std::uint8_t color) {
        Box b;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x)
                if (at(x, y) == color) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    }
};

// ---------------------------------------------------------------------------------------------------
// Lines

// The pixels of the whole, unclipped line, worked out in floating point from the ideal line: along
// the longer axis from the end with the smaller coordinate on it, the nearest pixel across, a half
// rounding onward. Only those on the screen are kept.
std::vector<Pixel> referenceLine(long long x1, long long y1, long long x2, long long y2) {
    std::vector<Pixel> out;
    const bool steep = std::llabs(y2 - y1) > std::llabs(x2 - x1);
    long long a0 = steep ? y1 : x1, b0 = steep ? x1 : y1, a1 = steep ? y2 : x2, b1 = steep ? x2 : y2;
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const long long len = a1 - a0;
    for (long long a = a0; a <= a1; ++a) {
        long long b = b0;
        if (len > 0) {
            const long double travelled = static_cast<long double>(std::llabs(b1 - b0)) * (a - a0) / len;
            const long long off = static_cast<long long>(std::floor(travelled + 0.5L));
            b = b1 >= b0 ? b0 + off : b0 - off;
        }
        const long long x = steep ? b : a, y = steep ? a : b;
        if (x >= 0 && x < screenWidth && y >= 0 && y < screenHeight) out.push_back({int(x), int(y)});
    }
    return out;
}

// Draws the line on a clean page and checks that exactly the reference pixels were set.
void expectLineMatchesReference(int x1, int y1, int x2, int y2) {
    std::uint8_t* p = pagePixels(0);
    std::memset(p, 0, pageSize);
    line(x1, y1, x2, y2);
    bool allSet = true;
    for (const Pixel& px : referenceLine(x1, y1, x2, y2)) {
        std::uint8_t& v = p[px.y * screenWidth + px.x];
        if (v != 15) allSet = false;
        v = 0;
    }
    EXPECT_TRUE(allSet) << "a pixel of the whole line is missing: " << x1 << "," << y1 << " " << x2 << "," << y2;
    EXPECT_EQ(std::memcmp(p, zeroPage, pageSize), 0)
        << "pixels beyond the line: " << x1 << "," << y1 << " " << x2 << "," << y2;
}

struct LineCase {
    int x1, y1, x2, y2;
    int pixels;   // pixels drawn
};

// Every octant from the same point, the axes, a single point, and ties that round onward.
const LineCase lineCases[] = {
    {100, 100, 110, 103, 11}, {100, 100, 103, 110, 11}, {100, 100, 97, 110, 11}, {100, 100, 90, 103, 11},
    {100, 100, 90, 97, 11},   {100, 100, 97, 90, 11},   {100, 100, 103, 90, 11}, {100, 100, 110, 97, 11},
    {20, 30, 60, 30, 41},     {60, 30, 20, 30, 41},     {20, 30, 20, 70, 41},    {20, 70, 20, 30, 41},
    {200, 200, 200, 200, 1},  {10, 10, 20, 20, 11},     {10, 20, 20, 10, 11},    {0, 0, 3, 1, 4},
    {0, 0, 639, 349, 640},    {639, 0, 0, 349, 640},
};

TEST_F(Raster, LinesCoverBothEndPointsInEveryOctant) {
    setcolor(15);
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        std::memset(page(), 0, pageSize);
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(at(c.x1, c.y1), 15);
        EXPECT_EQ(at(c.x2, c.y2), 15);
        EXPECT_EQ(count(15), c.pixels);
        expectLineMatchesReference(c.x1, c.y1, c.x2, c.y2);
    }
}

TEST_F(Raster, LineIsTheSameWhicheverEndComesFirst) {
    setcolor(15);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coord(-300, 900);
    static std::uint8_t forward[pageSize];
    for (int n = 0; n < 300; ++n) {
        const int x1 = coord(random), y1 = coord(random), x2 = coord(random), y2 = coord(random);
        std::memset(page(), 0, pageSize);
        line(x1, y1, x2, y2);
        std::memcpy(forward, page(), pageSize);
        std::memset(page(), 0, pageSize);
        line(x2, y2, x1, y1);
        ASSERT_EQ(std::memcmp(forward, page(), pageSize), 0) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

// Clipping keeps exactly the on-screen pixels of the whole line, for end points on the edges, just
// off them and far away in the 16-bit range and beyond.
TEST_F(Raster, ClippedLinesKeepThePixelsOfTheWholeLine) {
    setcolor(15);
    const int xs[] = {-33000, -301, -1, 0, 333, 639, 640, 2000};
    const int ys[] = {-12000, -7, -1, 0, 174, 349, 350, 1500};
    std::vector<Pixel> ends;
    for (int x : xs)
        for (int y : ys) ends.push_back({x, y});
    for (std::size_t i = 0; i < ends.size(); ++i)
        for (std::size_t j = i; j < ends.size(); ++j) {
            expectLineMatchesReference(ends[i].x, ends[i].y, ends[j].x, ends[j].y);
            if (HasFailure()) return;
        }
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coord(-1500, 1500);
    for (int n = 0; n < 500 && !HasFailure(); ++n)
        expectLineMatchesReference(coord(random), coord(random), coord(random), coord(random));
}

TEST_F(Raster, FarOffDiagonalDrawsOnlyItsOnScreenPart) {
    setcolor(15);
    line(-30000, -30000, 30000, 30000);
    EXPECT_EQ(count(15), screenHeight);
    for (int i = 0; i < screenHeight; ++i) EXPECT_EQ(at(i, i), 15) << i;

    // The whole int range: no overflow, the same exact pixels.
    std::memset(page(), 0, pageSize);
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(count(15), screenHeight);
    for (int i = 0; i < screenHeight; ++i) EXPECT_EQ(at(i, i), 15) << i;
    // This one rises one row over 2^32 columns; its midpoint, just right of column -1, rounds up.
    std::memset(page(), 0, pageSize);
    line(INT_MIN, 0, INT_MAX, 1);
    EXPECT_EQ(count(15), screenWidth);
    for (int x = 0; x < screenWidth; ++x) EXPECT_EQ(at(x, 1), 15) << x;
    // Lines that pass the screen by draw nothing.
    std::memset(page(), 0, pageSize);
    line(-32768, 400, 32767, 351);
    line(INT_MIN, INT_MIN, INT_MIN, INT_MAX);
    line(700, -5, 32767, 32767);
    EXPECT_EQ(count(15), 0);
}

// ---------------------------------------------------------------------------------------------------
// Bars and rectangles

TEST_F(Raster, BarFillsBothCornersInFillColourWithoutOutline) {
    setcolor(4);
    setfillstyle(1, 2);
    bar(10, 20, 14, 23);
    EXPECT_EQ(count(2), 5 * 4);
    EXPECT_EQ(count(4), 0);
    const Box b = box(2);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 20);
    EXPECT_EQ(b.right, 14);
    EXPECT_EQ(b.bottom, 23);

    // Corners in the wrong order give the same bar.
    std::memset(page(), 0, pageSize);
    bar(14, 23, 10, 20);
    EXPECT_EQ(count(2), 5 * 4);
    EXPECT_EQ(box(2).left, 10);
    std::memset(page(), 0, pageSize);
    bar(10, 23, 14, 20);
    EXPECT_EQ(count(2), 5 * 4);

    // A marker of size 0 is a single pixel; a bar is clipped to the screen.
    std::memset(page(), 0, pageSize);
    bar(30, 40, 30, 40);
    EXPECT_EQ(count(2), 1);
    EXPECT_EQ(at(30, 40), 2);
    std::memset(page(), 0, pageSize);
    bar(-32768, -32768, 2, 1);
    bar(637, 348, INT_MAX, INT_MAX);
    EXPECT_EQ(count(2), 3 * 2 + 3 * 2);
    EXPECT_EQ(at(0, 0), 2);
    EXPECT_EQ(at(639, 349), 2);
    bar(100, 351, 200, 32767);   // wholly below the screen
    EXPECT_EQ(count(2), 12);
}

TEST_F(Raster, RectangleIsOutlineOnly) {
    setfillstyle(1, 2);
    setcolor(15);
    rectangle(100, 0, 540, 349);
    EXPECT_EQ(count(15), 2 * 441 + 2 * 348);
    EXPECT_EQ(at(100, 0), 15);
    EXPECT_EQ(at(540, 349), 15);
    EXPECT_EQ(at(320, 175), 0);
    EXPECT_EQ(count(2), 0);
    // Clipped at the edges: only the sides on the screen remain.
    std::memset(page(), 0, pageSize);
    rectangle(-10, -10, 10, 10);
    EXPECT_EQ(count(15), 11 + 11 - 1);
}

// ---------------------------------------------------------------------------------------------------
// Polygons

// Even-odd inside test of a point in the polygon, and its squared distance to the nearest edge.
bool insideEvenOdd(const std::vector<ScreenPoint>& poly, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}
double edgeDistanceSquared(const std::vector<ScreenPoint>& poly, double x, double y) {
    double best = 1e30;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const double ax = poly[j].x, ay = poly[j].y, bx = poly[i].x, by = poly[i].y;
        const double ex = bx - ax, ey = by - ay, l2 = ex * ex + ey * ey;
        const double t = l2 > 0 ? std::clamp(((x - ax) * ex + (y - ay) * ey) / l2, 0.0, 1.0) : 0.0;
        const double px = x - ax - t * ex, py = y - ay - t * ey;
        best = std::min(best, px * px + py * py);
    }
    return best;
}

struct PolygonCase {
    const char* name;
    std::vector<ScreenPoint> points;
};

// The title's airplane faces, a frame's wing, a bow tie and a five-pointed star (whose middle the
// even-odd rule leaves empty), and shapes reaching off the screen.
const PolygonCase polygonCases[] = {
    {"fuselage", {{380, 70}, {360, 93}, {450, 285}}},
    {"tailplane", {{400, 273}, {480, 237}, {485, 267}, {418, 309}}},
    {"wing", {{300, 153}, {460, 93}, {475, 141}, {323, 219}}},
    {"bow tie", {{100, 100}, {200, 180}, {200, 100}, {100, 180}}},
    {"star", {{320, 20}, {380, 200}, {230, 90}, {410, 90}, {260, 200}}},
    {"off the left top", {{-500, -300}, {200, 40}, {60, 250}}},
    {"off every side", {{-32768, 175}, {320, -32768}, {32767, 175}, {320, 32767}}},
};

// Pixels a pixel or more away from every edge take the fill colour inside and stay untouched outside;
// the vertices carry the outline colour.
TEST_F(Raster, FillpolyFillsTheEvenOddInteriorAndOutlinesIt) {
    for (const PolygonCase& c : polygonCases) {
        SCOPED_TRACE(c.name);
        std::memset(page(), 0, pageSize);
        setcolor(8);
        setfillstyle(1, 4);
        fillpoly(static_cast<int>(c.points.size()), c.points.data());
        int wrong = 0;
        for (int y = 0; y < screenHeight && wrong < 5; ++y)
            for (int x = 0; x < screenWidth && wrong < 5; ++x) {
                const double d = edgeDistanceSquared(c.points, x, y);
                const std::uint8_t v = at(x, y);
                if (d >= 1.0 && v != (insideEvenOdd(c.points, x, y) ? 4 : 0)) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(v) << ", squared edge distance " << d;
                    ++wrong;
                }
            }
        for (const ScreenPoint& p : c.points) {
            if (p.x >= 0 && p.x < screenWidth && p.y >= 0 && p.y < screenHeight) {
                EXPECT_EQ(at(p.x, p.y), 8);
            }
        }
        if (HasFailure()) return;
    }
}

// Inside a convex face no pixel of the background shows between the fill and the outline.
TEST_F(Raster, ConvexFacesHaveNoGapsBetweenFillAndOutline) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> coord(-100, 740);
    for (int n = 0; n < 100; ++n) {
        std::memset(page(), 0, pageSize);
        // A triangle is always convex.
        const ScreenPoint tri[3] = {{std::int16_t(coord(random)), std::int16_t(coord(random) / 2)},
                                    {std::int16_t(coord(random)), std::int16_t(coord(random) / 2)},
                                    {std::int16_t(coord(random)), std::int16_t(coord(random) / 2)}};
        setcolor(8);
        setfillstyle(1, 4);
        fillpoly(3, tri);
        for (int y = 0; y < screenHeight; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < screenWidth; ++x)
                if (at(x, y) != 0) {
                    if (first < 0) first = x;
                    last = x;
                }
            for (int x = first + 1; x < last; ++x)
                ASSERT_NE(at(x, y), 0) << "hole at " << x << "," << y << " in triangle " << n;
        }
    }
}

TEST_F(Raster, FillpolyOfTriangleAndQuadHasFillInsideOutlineOnEdges) {
    setcolor(15);
    setfillstyle(1, 1);
    const ScreenPoint tri[3] = {{10, 10}, {50, 10}, {10, 50}};
    fillpoly(3, tri);
    EXPECT_EQ(at(20, 20), 1);
    EXPECT_EQ(at(30, 10), 15);   // top edge
    EXPECT_EQ(at(10, 30), 15);   // left edge
    EXPECT_EQ(at(30, 30), 15);   // the slanted edge x + y = 60
    EXPECT_EQ(at(31, 31), 0);    // outside
    const ScreenPoint quad[4] = {{100, 100}, {140, 100}, {140, 120}, {100, 120}};
    fillpoly(4, quad);
    EXPECT_EQ(box(15).right, 140);
    EXPECT_EQ(at(120, 110), 1);
    EXPECT_EQ(at(140, 120), 15);
    EXPECT_EQ(at(141, 110), 0);
    int insideQuad = 0;
    for (int y = 101; y < 120; ++y)
        for (int x = 101; x < 140; ++x) insideQuad += at(x, y) == 1;
    EXPECT_EQ(insideQuad, 39 * 19);
}

// Degenerate faces (flat, repeated points, every vertex far away) neither crash nor hang, and draw
// no more than their outline; more vertices than the layer supports draw nothing.
TEST_F(Raster, DegenerateAndOversizedPolygons) {
    setcolor(15);
    setfillstyle(1, 2);
    const ScreenPoint flat[3] = {{-32768, -32768}, {32767, 32767}, {0, 0}};
    fillpoly(3, flat);
    EXPECT_EQ(count(2), 0);
    EXPECT_EQ(count(15), screenHeight);   // the diagonal
    std::memset(page(), 0, pageSize);
    const ScreenPoint same[3] = {{40, 40}, {40, 40}, {40, 40}};
    fillpoly(3, same);
    EXPECT_EQ(count(15), 1);
    const ScreenPoint far[4] = {{-32768, -32768}, {-32768, -32767}, {-32767, -32768}, {-32768, -32768}};
    fillpoly(4, far);
    EXPECT_EQ(count(15), 1);
    EXPECT_EQ(count(2), 0);
    ScreenPoint many[maxPolygonPoints + 1];
    for (int i = 0; i <= maxPolygonPoints; ++i) many[i] = {std::int16_t(300 + i), std::int16_t(100 + i * i)};
    fillpoly(maxPolygonPoints + 1, many);
    EXPECT_EQ(count(15), 1);
    fillpoly(0, many);
    fillpoly(-3, many);
    fillpoly(3, nullptr);
    EXPECT_EQ(count(15), 1);
}

TEST_F(Raster, HugePolygonsCostOnlyWhatIsOnScreen) {
    setcolor(15);
    setfillstyle(1, 2);
    const ScreenPoint huge[4] = {{-32768, -32768}, {32767, -32000}, {32767, 32767}, {-32000, 32767}};
    const ScreenPoint sliver[3] = {{-32768, 32767}, {32767, -32768}, {32767, -32767}};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        fillpoly(4, huge);
        fillpoly(3, sliver);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
#ifdef AEROVANT_EMULATOR
    const double limit = 20.0;   // a processor emulator runs the code some ten times slower
#else
    const double limit = 1.0;
#endif
    EXPECT_LT(seconds, limit);
    EXPECT_EQ(count(2) + count(15), pageSize);
}

// ---------------------------------------------------------------------------------------------------
// Ellipses

TEST_F(Raster, FillellipseAsOnTheTitle) {
    setcolor(15);
    setfillstyle(1, 4);
    fillellipse(192, 48, 50, 36);
    const Box all = [&] {
        Box b = box(4);
        const Box o = box(15);
        return Box{std::min(b.left, o.left), std::min(b.top, o.top), std::max(b.right, o.right),
                   std::max(b.bottom, o.bottom)};
    }();
    EXPECT_EQ(all.left, 142);
    EXPECT_EQ(all.right, 242);
    EXPECT_EQ(all.top, 12);
    EXPECT_EQ(all.bottom, 84);
    EXPECT_EQ(at(192, 48), 4);
    EXPECT_EQ(at(142, 48), 15);
    EXPECT_EQ(at(192, 12), 15);
    EXPECT_EQ(at(192, 84), 15);
    EXPECT_EQ(at(143, 13), 0);   // outside, near the corner of its box
    // Symmetric about both axes, and the outline closes: every filled pixel has filled or outline
    // neighbours on all four sides.
    for (int y = 12; y <= 84; ++y)
        for (int x = 142; x <= 242; ++x) {
            ASSERT_EQ(at(x, y), at(384 - x, y)) << x << "," << y;
            ASSERT_EQ(at(x, y), at(x, 96 - y)) << x << "," << y;
            if (at(x, y) == 4) {
                ASSERT_TRUE(at(x - 1, y) && at(x + 1, y) && at(x, y - 1) && at(x, y + 1)) << x << "," << y;
            }
        }
}

TEST_F(Raster, EllipseRadiiZeroNegativeAndHuge) {
    setcolor(15);
    setfillstyle(1, 4);
    fillellipse(50, 50, 0, 0);
    EXPECT_EQ(count(15), 1);
    EXPECT_EQ(at(50, 50), 15);
    std::memset(page(), 0, pageSize);
    fillellipse(50, 50, 0, 3);
    EXPECT_EQ(count(15), 7);
    std::memset(page(), 0, pageSize);
    fillellipse(50, 50, -5, -3);
    const Box b = box(15);
    EXPECT_EQ(b.left, 45);
    EXPECT_EQ(b.right, 55);
    EXPECT_EQ(b.top, 47);
    EXPECT_EQ(b.bottom, 53);
    // Far off or far larger than the screen: fast, and the screen is either covered or untouched.
    std::memset(page(), 0, pageSize);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        fillellipse(320, 175, INT_MAX, INT_MAX);
        fillellipse(-40000, 175, 30000, 30000);
        fillellipse(INT_MIN, INT_MIN, INT_MIN, INT_MIN);
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_EQ(count(4), pageSize);
}

// ---------------------------------------------------------------------------------------------------
// Text

// Exactly the glyph pixels of the font, cell after cell from (left, top); nothing else changes.
void expectText(const char* text, int left, int top, std::uint8_t color, std::uint8_t background) {
    const std::uint8_t* p = pagePixels(0);
    std::vector<std::uint8_t> expected(pageSize, background);
    for (int i = 0; text[i] != '\0'; ++i) {
        const std::uint8_t* rows = glyphRows(static_cast<unsigned char>(text[i]));
        for (int r = 0; rows != nullptr && r < glyphSize; ++r)
            for (int c = 0; c < glyphSize; ++c) {
                const int x = left + glyphSize * i + c, y = top + r;
                if ((rows[r] >> (7 - c) & 1) && x >= 0 && x < screenWidth && y >= 0 && y < screenHeight)
                    expected[y * screenWidth + x] = color;
            }
    }
    EXPECT_EQ(std::memcmp(p, expected.data(), pageSize), 0) << '"' << text << "\" at " << left << "," << top;
}

struct TextCase {
    int horiz, vert;
    int x, y;
    const char* text;
    int left, top;   // where the first cell lands
};

const TextCase textCases[] = {
    {0, 2, 110, 26, " ARVEL'S AND DUNST'S", 110, 26},
    {0, 2, 112, 280, "'s','x' = fast -\"-", 112, 280},
    {1, 1, 580, 10, "speed:   0", 540, 6},
    {1, 1, 580, 20, "alt:   25", 544, 16},
    {1, 1, 580, 10, "speed: 1200", 536, 6},
    {0, 2, -13, -3, "clipped", -13, -3},
    {1, 1, 636, 347, "corner", 612, 343},
    {0, 2, 600, 100, "runs off the right edge", 600, 100},
    {0, 2, 10, 10, "tab\tand\x01\x7f\xff", 10, 10},
    {0, 2, 3, 345, "pairs ending at the border: 624 + 16", 3, 345},   // cells two by two, cut below
    {0, 2, 619, 0, "ab", 619, 0},   // a pair that would cross the right edge
    {0, 2, -5, 40, "Wy", -5, 40},   // one reaching over the left edge, then a lone cell
};

TEST_F(Raster, TextIsPlacedByItsJustification) {
    for (const TextCase& c : textCases) {
        std::memset(page(), 7, pageSize);
        settextjustify(c.horiz, c.vert);
        setcolor(4);
        outtextxy(c.x, c.y, c.text);
        expectText(c.text, c.left, c.top, 4, 7);
    }
}

TEST_F(Raster, CentredTextBoundingBox) {
    settextjustify(1, 1);
    setcolor(15);
    outtextxy(320, 100, "HH");   // H: columns 0 to 5, rows 0 to 6 of its cell
    const Box b = box(15);
    EXPECT_EQ(b.left, 312);
    EXPECT_EQ(b.right, 325);
    EXPECT_EQ(b.top, 96);
    EXPECT_EQ(b.bottom, 102);
    // initgraph puts the placement back to left/top.
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    setcolor(15);
    outtextxy(320, 100, "HH");
    EXPECT_EQ(box(15).left, 320);
    EXPECT_EQ(box(15).top, 100);
    outtextxy(INT_MIN, INT_MAX, "far");
    outtextxy(INT_MAX, INT_MIN, "far");
    outtextxy(0, 0, nullptr);
}

TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
    EXPECT_EQ(glyphRows(31), nullptr);
    EXPECT_EQ(glyphRows(127), nullptr);
    EXPECT_EQ(glyphRows(200), nullptr);
    const std::uint8_t* blank = glyphRows(' ');
    ASSERT_NE(blank, nullptr);
    for (int r = 0; r < glyphSize; ++r) EXPECT_EQ(blank[r], 0);
    for (int a = firstGlyph + 1; a <= lastGlyph; ++a) {
        const std::uint8_t* ga = glyphRows(static_cast<unsigned char>(a));
        int lit = 0;
        for (int r = 0; r < glyphSize; ++r) lit += ga[r] != 0;
        EXPECT_GT(lit, 0) << char(a);
        for (int b = firstGlyph; b < a; ++b)
            EXPECT_NE(std::memcmp(ga, glyphRows(static_cast<unsigned char>(b)), glyphSize), 0)
                << char(a) << " looks like " << char(b);
    }
}

// ---------------------------------------------------------------------------------------------------
// Pages, palette, opening

TEST_F(Raster, PagesAreIndependent) {
    setcolor(15);
    setactivepage(1);
    line(0, 0, 639, 0);
    setfillstyle(1, 2);
    bar(10, 10, 20, 20);
    EXPECT_EQ(std::memcmp(page(0), zeroPage, pageSize), 0);
    EXPECT_EQ(count(15, 1), 640);
    setactivepage(0);
    cleardevice();
    EXPECT_EQ(count(15, 1), 640);
    setactivepage(5);   // not a page: drawing stays on page 0
    line(0, 5, 9, 5);
    EXPECT_EQ(count(15, 0), 10);

    setvisualpage(1);
    EXPECT_EQ(shownPageIndices(), page(1));
    setvisualpage(0);
    EXPECT_EQ(shownPageIndices(), page(0));
    EXPECT_EQ(shownPageCount(), 2);
}

TEST_F(Raster, BackgroundColourShowsThroughIndexZero) {
    const Rgb ega[16] = {{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                         {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                         {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                         {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
    auto same = [](const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    setvisualpage(0);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(same(shownPagePalette()[i], ega[i])) << i;
    // As the title leaves it: cleared with index 0, which now shows light grey.
    setfillstyle(1, 8);
    bar(0, 0, 639, 349);
    setbkcolor(7);
    cleardevice();
    EXPECT_EQ(std::memcmp(page(), zeroPage, pageSize), 0);
    setvisualpage(0);
    EXPECT_TRUE(same(shownPagePalette()[0], ega[7]));
    for (int i = 1; i < 16; ++i) EXPECT_TRUE(same(shownPagePalette()[i], ega[i])) << i;
    setbkcolor(0);
    setvisualpage(0);
    EXPECT_TRUE(same(shownPagePalette()[0], ega[0]));
}

TEST(GraphicsMode, InitgraphOpensInTheDefaultStateOrReportsFailure) {
    restoreProgramStart();
    int driver = 3, mode = 1;
    headlessFailOpen = true;
    initgraph(&driver, &mode, "");
    EXPECT_NE(graphresult(), 0);
    EXPECT_FALSE(graphicsModeOpen());
    line(-5, -5, 700, 400);   // drawing without a display still lands in memory
    setvisualpage(0);
    restorecrtmode();

    headlessFailOpen = false;
    setcolor(3);
    setfillstyle(1, 3);
    setactivepage(1);
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), 0);
    EXPECT_TRUE(graphicsModeOpen());
    EXPECT_EQ(std::memcmp(pagePixels(0), zeroPage, pageSize), 0);
    line(0, 0, 0, 0);
    bar(2, 0, 2, 0);
    outtextxy(8, 0, "I");
    EXPECT_EQ(pagePixels(0)[0], 15);
    EXPECT_EQ(pagePixels(0)[2], 15);
    EXPECT_EQ(pagePixels(0)[8 + 1], 15);   // I's top bar starts in column 1 of its cell, row 0
    restorecrtmode();
    EXPECT_FALSE(graphicsModeOpen());
}

}  // namespace
