// test_dirty_clear.cpp -- cleardevice zeroes only what was drawn since the page's last clear: after
// random shapes of every kind (lines, polygons reaching off the screen, bars, ellipses, text, and
// pixels written straight into the page) the cleared page must be all zero, like a full clear.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "fixture.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/raster.h"
#include "test_random.h"

namespace {

// Fewer under the sanitizers and on other processors (run under an emulator in the tests).
#if defined(__SANITIZE_ADDRESS__) || !defined(__x86_64__)
constexpr int rounds = 800;
#else
constexpr int rounds = 8000;
#endif

struct Shapes : Random {
    // Mostly on and around the screen, now and then far off it.
    int coordinate(int size) {
        return next() % 10 == 0 ? static_cast<std::int16_t>(next()) : static_cast<int>(next() % (2 * size)) - size / 2;
    }
};

// The page as shown, read without pagePixels (which would mark it all drawn).
bool shownPageIsBlank(int page) {
    setvisualpage(page);
    const std::uint8_t* p = shownPageIndices();
    for (int i = 0; i < pageSize; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST(DirtyClear, LeavesNothingOfAnyShape) {
    restoreProgramStart();
    Shapes r{{2024}};
    setcolor(15);
    setfillstyle(solidFill, 4);
    settextjustify(1, 1);
    for (int n = 0; n < rounds; ++n) {
        const int page = n % 2;
        setactivepage(page);
        const int shapes = 1 + static_cast<int>(r.next() % 3);
        int kind = 0;
        for (int k = 0; k < shapes; ++k) {
            kind = static_cast<int>(r.next() % 6);
            const int x = r.coordinate(screenWidth), y = r.coordinate(screenHeight);
            switch (kind) {
            case 0: line(x, y, r.coordinate(screenWidth), r.coordinate(screenHeight)); break;
            case 1: {
                ScreenPoint points[6];
                const int count = 1 + static_cast<int>(r.next() % 6);
                for (int i = 0; i < count; ++i)
                    points[i] = {static_cast<std::int16_t>(r.coordinate(screenWidth)),
                                 static_cast<std::int16_t>(r.coordinate(screenHeight))};
                fillpoly(count, points);
                break;
            }
            case 2: bar(x, y, r.coordinate(screenWidth), r.coordinate(screenHeight)); break;
            case 3: fillellipse(x, y, static_cast<int>(r.next() % 200), static_cast<int>(r.next() % 200)); break;
            case 4: outtextxy(x, y, "speed: -25536"); break;
            case 5: pagePixels(page)[r.next() % pageSize] = 9; break;
            }
        }
        cleardevice();
        ASSERT_TRUE(shownPageIsBlank(page)) << "round " << n << ", last shape kind " << kind;
    }
}

}  // namespace
