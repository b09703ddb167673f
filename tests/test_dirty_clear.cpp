// test_dirty_clear.cpp -- cleardevice zeroes only what was drawn since the page's last clear: after
// random shapes of every kind (lines, polygons reaching off the screen, bars, ellipses, text, and
// pixels written straight into the page) the cleared page must be all zero, like a full clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/fixture.h"
#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "raster/raster.h"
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

// One to three random shapes of any kind on the page; returns the kind of the last.
int drawRandomShapes(Shapes& r, int page) {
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
    return kind;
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
        const int kind = drawRandomShapes(r, page);
        cleardevice();
        ASSERT_TRUE(shownPageIsBlank(page)) << "round " << n << ", last shape kind " << kind;
    }
}

// The widest stores against the plain ones: the same shapes give the same page, byte for byte (long
// spans at every start and length), and the same marked pieces are cleared, nothing beside them.
TEST(DirtyClear, TheWidestStoresDrawAndClearWhatThePlainOnesDo) {
    if (widestStores() == StoreWidth::plain) GTEST_SKIP() << "no wider stores on this processor";
    std::vector<std::uint8_t> plain(pageSize), wide(pageSize);
    for (int n = 0; n < rounds / 4; ++n) {
        for (const StoreWidth width : {StoreWidth::plain, StoreWidth::avx2}) {
            restoreProgramStart();
            setStoreWidth(width);
            setcolor(15);
            setfillstyle(solidFill, static_cast<int>(n % 15) + 1);
            Shapes r{{static_cast<std::uint64_t>(n) + 77}};
            drawRandomShapes(r, 0);
            // Long spans of their own: any start column, any length from 64 on.
            const int left = static_cast<int>(r.next() % 128);
            bar(left, 100, left + 63 + static_cast<int>(r.next() % 449), 101);
            setvisualpage(0);
            std::memcpy(width == StoreWidth::plain ? plain.data() : wide.data(), shownPageIndices(), pageSize);
        }
        setStoreWidth(widestStores());
        ASSERT_EQ(plain, wide) << "round " << n;
    }
    // Clearing: a page of non-zero bytes and masks of every kind of row, in runs long enough for four
    // rows alike at every place a run can start (the wide stores take rows four at a time), over
    // ranges starting at every remainder by four and of every length by four (and an empty one). What
    // each leaves must be the same, and nothing outside the range may change: neither pixels nor masks.
    alignas(64) static std::uint8_t page[pageSize];   // a page starts on a 64-byte boundary
    const struct {
        int first, last;
    } ranges[] = {{0, screenHeight - 1}, {3, screenHeight - 4}, {1, 6}, {2, 4}, {5, 5}, {10, 9}};
    for (int kinds = 0; kinds < 8; ++kinds) {
        std::uint16_t marked[screenHeight];
        Shapes r{{static_cast<std::uint64_t>(kinds) + 99}};
        for (int y = 0; y < screenHeight;) {   // a run of whole, empty or random rows
            const std::uint32_t v = r.next();
            const int run = kinds == 0 ? 1 : static_cast<int>(v >> 24) % (4 * kinds) + 1;
            for (int i = 0; i < run && y < screenHeight; ++i, ++y)
                marked[y] = static_cast<std::uint16_t>(v % 3 == 0 ? 0x3FF : v % 3 == 1 ? 0 : (r.next() >> 8) & 0x3FF);
        }
        for (const auto& range : ranges) {
            std::vector<std::uint8_t> pages[2];
            for (int k = 0; k < 2; ++k) {
                setStoreWidth(k == 0 ? StoreWidth::plain : StoreWidth::avx2);
                std::memset(page, 0xA5, sizeof page);
                std::uint16_t masks[screenHeight];
                std::memcpy(masks, marked, sizeof masks);
                rasterZeroPieces(page, masks, range.first, range.last);
                for (int y = 0; y < screenHeight; ++y) {
                    const bool inside = y >= range.first && y <= range.last;
                    ASSERT_EQ(masks[y], inside ? 0 : marked[y])
                        << "row " << y << ", rows " << range.first << ".." << range.last;
                }
                pages[k].assign(page, page + pageSize);
            }
            setStoreWidth(widestStores());
            // The plain stores are the definition: the marked pieces of the range zeroed, every other byte kept.
            std::vector<std::uint8_t> expected(pageSize, 0xA5);
            for (int y = std::max(range.first, 0); y <= range.last; ++y)
                for (int x = 0; x < screenWidth; ++x)
                    if (marked[y] >> (x / 64) & 1) expected[y * screenWidth + x] = 0;
            for (const auto& cleared : pages)
                ASSERT_EQ(cleared, expected) << "runs of up to " << 4 * kinds << ", rows " << range.first << ".."
                                             << range.last << (&cleared == &pages[0] ? ", plain" : ", wide");
        }
    }
}

}  // namespace
