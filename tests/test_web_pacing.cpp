// test_web_pacing.cpp -- the browser display's 60 Hz retrace over animation frames of any rate, and
// its picture converted row by row where the page changed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "backends/headless/headless.h"
#include "backends/web/webpacing.h"
#include "shell/program.h"

namespace {

// The times (ms) of the frames that showed a page, over `seconds` of a screen refreshing at hz, the
// program always ready. Each frame's time is the nominal one plus a repeating jitter.
std::vector<double> shownFrames(double hz, double seconds, double jitterMs, RetracePacer& pacer) {
    std::vector<double> shown;
    const double frameMs = 1000.0 / hz;
    const double start = 1234.5;   // the page's clock does not start at the first frame
    for (long i = 0; i * frameMs < seconds * 1000; ++i) {
        const double jitter = (i % 3 == 0 ? 1 : i % 3 == 1 ? -1 : 0) * jitterMs;
        const double now = start + i * frameMs + jitter;
        if (takeRetrace(pacer, now)) shown.push_back(now);
    }
    return shown;
}

TEST(WebPacing, StepsSixtyTimesASecondOnScreensOfEveryRate) {
    struct Case {
        double hz, jitterMs;
        long pages;          // in 10 s
        long tolerance;
    };
    const Case cases[] = {
        {60, 0, 600, 1},   {60, 2, 600, 1},   {120, 0, 600, 1}, {120, 1, 600, 1}, {144, 0, 600, 1},
        {144, 1.5, 600, 1}, {165, 0, 600, 1}, {240, 0, 600, 1}, {75, 0, 600, 1},  {90, 0, 600, 1},
        // A slower screen gives what it can: every frame.
        {50, 0, 500, 1},   {30, 0, 300, 1},
    };
    for (const Case& c : cases) {
        RetracePacer pacer;
        const std::vector<double> shown = shownFrames(c.hz, 10, c.jitterMs, pacer);
        EXPECT_NEAR(static_cast<double>(shown.size()), static_cast<double>(c.pages), static_cast<double>(c.tolerance))
            << c.hz << " Hz, jitter " << c.jitterMs;
        EXPECT_EQ(pacer.pages, static_cast<long>(shown.size()));
        // Never two pages at one tick: on a fast screen, pages are at least half a period apart
        // (jitter aside), and no tick is missed.
        if (c.hz >= 60) {
            for (std::size_t i = 1; i < shown.size(); ++i)
                ASSERT_GE(shown[i] - shown[i - 1], retracePeriodMs * 0.5 - 2 * c.jitterMs - 1e-9)
                    << c.hz << " Hz, page " << i;
            EXPECT_LE(pacer.missedTicks, c.jitterMs > 0 ? 1 : 0) << c.hz << " Hz";
        }
    }
}

TEST(WebPacing, ALatePageCountsTheTicksItMissedAndStartsTheTicksAfresh) {
    RetracePacer pacer;
    const double p = retracePeriodMs;
    ASSERT_TRUE(takeRetrace(pacer, 1000));              // the first page: at once
    ASSERT_FALSE(takeRetrace(pacer, 1000 + p / 2));     // too early for the next tick
    ASSERT_TRUE(takeRetrace(pacer, 1000 + p));          // on time
    EXPECT_EQ(pacer.missedTicks, 0);
    // The next page is due at 1000 + 2p; it comes at 1000 + 5p: the ticks 2p, 3p and 4p went by.
    ASSERT_TRUE(takeRetrace(pacer, 1000 + 5 * p));
    EXPECT_EQ(pacer.missedTicks, 3);
    // The ticks now follow from the late page: the frame a period later takes the next one.
    EXPECT_FALSE(takeRetrace(pacer, 1000 + 5.5 * p));
    EXPECT_TRUE(takeRetrace(pacer, 1000 + 6 * p));
    EXPECT_EQ(pacer.missedTicks, 3);
    EXPECT_EQ(pacer.pages, 4);
}

TEST(WebPacing, AfterAWaitForAKeyTheNextPageIsShownAtOnce) {
    RetracePacer pacer;
    ASSERT_TRUE(takeRetrace(pacer, 500));
    restartRetraces(pacer);   // the title screen waited for a key for a minute
    EXPECT_TRUE(takeRetrace(pacer, 60500));
    EXPECT_EQ(pacer.missedTicks, 0);
    EXPECT_FALSE(takeRetrace(pacer, 60500 + retracePeriodMs / 2));
}

TEST(WebPacing, AHiddenPageThatGetsNoFramesForDaysDoesNotOverflowTheCount) {
    RetracePacer pacer;
    ASSERT_TRUE(takeRetrace(pacer, 0));
    ASSERT_TRUE(takeRetrace(pacer, 1e15));
    EXPECT_GT(pacer.missedTicks, 0);
    EXPECT_TRUE(takeRetrace(pacer, 1e15 + retracePeriodMs));
}

// A flight's pages (the golden flight's keys, a crash and a reset), each converted into the canvas
// picture where it changed: after every page the picture is what converting the whole page gives, and
// the rows said to change are all the rows that did.
CanvasPicture canvas;
long pagesSeen = 0, wrongPictures = 0, rowsConverted = 0;
std::string firstWrong;

void convertShownPage() {
    static std::uint32_t before[pageSize];
    std::memcpy(before, canvas.rgba, sizeof before);
    const ChangedRows rows = convertChangedRows(canvas, shownPageIndices(), shownPagePalette());
    rowsConverted += rows.count;
    CanvasPicture whole;
    convertChangedRows(whole, shownPageIndices(), shownPagePalette());
    bool right = std::memcmp(whole.rgba, canvas.rgba, sizeof whole.rgba) == 0;
    for (int y = 0; y < screenHeight && right; ++y)
        if ((y < rows.first || y >= rows.first + rows.count) &&
            std::memcmp(before + y * screenWidth, canvas.rgba + y * screenWidth, screenWidth * 4) != 0)
            right = false;
    if (!right && wrongPictures++ == 0) firstWrong = "page " + std::to_string(pagesSeen);
    ++pagesSeen;
}

TEST(WebPicture, EveryPageOfAFlightIsWhatAWholeConversionGives) {
    restoreProgramStart();
    canvas.valid = false;
    onPageShown = convertShownPage;
    typeKeys("\x1b");   // past the title; the flight's keys follow, one a pass
    typeKeys("s2222222888+-8xxxxxxx");
    char program[] = "aerovant";
    std::string plane = std::string(AEROVANT_SOURCE_DIR) + "/planes/default.txt";
    char* argv[] = {program, plane.data(), nullptr};
    frameHooks = FrameHooks{nullptr, nullptr, [](long pass) {
                                if (pass == 300) typeKeys("i");
                                if (pass == 600) typeKeys("q");
                            }};
    EXPECT_EQ(runProgram(2, argv), 0);
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};
    onPageShown = nullptr;
    EXPECT_EQ(wrongPictures, 0) << firstWrong;
    EXPECT_GT(pagesSeen, 600);
    EXPECT_LT(rowsConverted, pagesSeen * screenHeight / 2);   // far from every row of every page
}

}  // namespace

namespace {

// Each pixel the palette's colour of its index, as the canvas takes it (red in the lowest byte, opaque);
// a changed row alone is converted again, a changed palette converts everything.
TEST(WebPicture, PixelsAreThePalettesColoursInCanvasOrder) {
    static CanvasPicture picture;
    static std::uint8_t page[pageSize];
    Rgb palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = Rgb{std::uint8_t(i * 16 + 1), std::uint8_t(i * 8 + 2), std::uint8_t(255 - i)};
    auto wrongPixels = [&] {
        int wrong = 0;
        for (int i = 0; i < pageSize; ++i) {
            const Rgb c = palette[page[i] & 15];
            wrong += picture.rgba[i] != (0xFF000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | c.r);
        }
        return wrong;
    };
    for (int i = 0; i < pageSize; ++i) page[i] = static_cast<std::uint8_t>((i * 7 + i / screenWidth) % 16);
    picture.valid = false;
    ChangedRows rows = convertChangedRows(picture, page, palette);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.count, screenHeight);
    EXPECT_EQ(wrongPixels(), 0);
    page[100 * screenWidth + 5] ^= 3;
    rows = convertChangedRows(picture, page, palette);
    EXPECT_EQ(rows.first, 100);
    EXPECT_EQ(rows.count, 1);
    EXPECT_EQ(wrongPixels(), 0);
    palette[3] = Rgb{9, 99, 199};
    rows = convertChangedRows(picture, page, palette);
    EXPECT_EQ(rows.count, screenHeight);
    EXPECT_EQ(wrongPixels(), 0);
}

}  // namespace
