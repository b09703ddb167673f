// test_sdlwindow.cpp -- the desktop window: opening and closing, the picture it shows (scaled,
// letterboxed, through the palette), and the 60 Hz pacing of showPage.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "sdlfixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr Rgb egaPalette[16] = {
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

// A page where neighbouring pixels differ, so that every scaling mistake shows.
std::vector<std::uint8_t> patternPage() {
    std::vector<std::uint8_t> page(screenWidth * screenHeight);
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) page[y * screenWidth + x] = static_cast<std::uint8_t>((x * 7 + y * 3 + x / 5) % 16);
    return page;
}

// The colour the window must show at (x, y), worked out pixel by pixel: the largest centred 4:3
// picture, each pixel the page pixel under its centre, black around it.
Rgb expectedColour(int x, int y, int w, int h, const std::vector<std::uint8_t>& page, const Rgb* palette) {
    int pw = w, ph = h;
    if (w * 3 > h * 4) pw = h * 4 / 3;
    else ph = w * 3 / 4;
    const int px = (w - pw) / 2, py = (h - ph) / 2;
    if (x < px || x >= px + pw || y < py || y >= py + ph) return {0, 0, 0};
    const double cx = (x - px + 0.5) * screenWidth / pw;
    const double cy = (y - py + 0.5) * screenHeight / ph;
    return palette[page[static_cast<int>(cy) * screenWidth + static_cast<int>(cx)]];
}

Rgb shownColour(SDL_Surface* surface, int x, int y) {
    Uint32 pixel = 0;
    std::memcpy(&pixel, static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel,
                surface->format->BytesPerPixel);
    Rgb c{};
    SDL_GetRGB(pixel, surface->format, &c.r, &c.g, &c.b);
    return c;
}

// Counts the window pixels that differ from the reference; reports the first.
int wrongPixels(const std::vector<std::uint8_t>& page, const Rgb* palette) {
    SDL_Surface* surface = SDL_GetWindowSurface(deviceWindow());
    if (surface == nullptr) return -1;
    int wrong = 0;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x) {
            const Rgb want = expectedColour(x, y, surface->w, surface->h, page, palette);
            const Rgb got = shownColour(surface, x, y);
            if (want.r != got.r || want.g != got.g || want.b != got.b) {
                if (wrong == 0)
                    ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << ") in " << surface->w << " x " << surface->h
                                  << ": got " << int(got.r) << "," << int(got.g) << "," << int(got.b) << " want "
                                  << int(want.r) << "," << int(want.g) << "," << int(want.b);
                ++wrong;
            }
        }
    return wrong;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A check of timing on a machine that may be busy: tried until `needed` tries went as it says, at
// most `tries` times. Each try returns what went otherwise ('' when nothing did). A fault of the
// program fails every try; a machine that takes the processor away at the wrong moment fails a few.
template <typename Try>
void expectTriesOnTime(int needed, int tries, Try attempt) {
    int good = 0;
    std::string otherwise;
    for (int i = 0; i < tries && good < needed; ++i) {
        const std::string what = attempt();
        if (what.empty()) ++good;
        else otherwise += "\n  try " + std::to_string(i + 1) + ": " + what;
    }
    EXPECT_EQ(good, needed) << "of " << tries << " tries; those that went otherwise:" << otherwise;
}

}  // namespace

using SdlWindow = SdlWindowTest;

TEST_F(SdlWindow, OpensAWindowTitledAerovantAndClosesIt) {
    EXPECT_STREQ(SDL_GetWindowTitle(deviceWindow()), "Aerovant");
    EXPECT_NE(SDL_GetWindowFlags(deviceWindow()) & SDL_WINDOW_RESIZABLE, 0u);
    int w = 0, h = 0;
    SDL_GetWindowSize(deviceWindow(), &w, &h);
    EXPECT_EQ(w, h * 4 / 3);
    EXPECT_TRUE(h == 480 || h % screenHeight == 0) << h;
    EXPECT_GE(w, 640);
    restorecrtmode();
    EXPECT_EQ(deviceWindow(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(SdlWindowSize, OpensAtTheLargestWholeScaleOfThePageThatFits) {
    struct Case { int usableW, usableH, w, h; };
    const Case cases[] = {
        {1366, 768, 933, 700},    // two page rows a pixel row
        {1024, 768, 933, 700},
        {1366, 740, 640, 480},    // 700 rows and the frame do not fit: the smallest size
        {800, 600, 640, 480},
        {640, 400, 640, 480},     // never smaller, even where it does not fit
        {1920, 1040, 933, 700},
        {1920, 1200, 1400, 1050},
        {1300, 1200, 933, 700},   // three rows do not fit across
        {3840, 2160, 2800, 2100},
        {7680, 4320, 5600, 4200},
        {20000, 20000, 7933, 5950},   // held to the largest window
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        initialWindowSize(SDL_Rect{0, 0, c.usableW, c.usableH}, w, h);
        EXPECT_EQ(w, c.w) << c.usableW << " x " << c.usableH;
        EXPECT_EQ(h, c.h) << c.usableW << " x " << c.usableH;
    }
}

TEST_F(SdlWindow, ShowsThePageStretchedToFourByThreeAndLetterboxed) {
    const auto page = patternPage();
    // Window sizes: the logical size, twice it, pillarbox, letterbox, and odd sizes that do not divide.
    const int sizes[][2] = {{640, 480}, {1280, 960}, {1000, 480}, {640, 700}, {333, 257}, {1921, 1079}};
    for (const auto& size : sizes) {
        SDL_SetWindowSize(deviceWindow(), size[0], size[1]);
        pumpDeviceKeys(false);
        showPage(page.data(), egaPalette);
        SDL_Surface* surface = SDL_GetWindowSurface(deviceWindow());
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->w, size[0]);
        ASSERT_EQ(surface->h, size[1]);
        EXPECT_EQ(wrongPixels(page, egaPalette), 0) << size[0] << " x " << size[1];
    }
}

TEST_F(SdlWindow, IsHeldToTheLargestSizeThePresentPathCanHold) {
    // Asked for by the program, or reported by the window system (a resize no window manager
    // checked): either way the window stays within maximumWindowSide and shows the page.
    const auto page = patternPage();
    for (int by : {0, 1}) {
        if (by == 0) {
            SDL_SetWindowSize(deviceWindow(), 32767, 32767);
        } else {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = windowId();
            e.window.event = SDL_WINDOWEVENT_RESIZED;
            e.window.data1 = 32767;
            e.window.data2 = 20000;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
        pumpDeviceKeys(false);
        int w = 0, h = 0;
        SDL_GetWindowSize(deviceWindow(), &w, &h);
        EXPECT_LE(w, maximumWindowSide) << by;
        EXPECT_LE(h, maximumWindowSide) << by;
        showPage(page.data(), egaPalette);
        SDL_Surface* surface = SDL_GetWindowSurface(deviceWindow());
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        EXPECT_LE(surface->w, maximumWindowSide);
        SDL_SetWindowSize(deviceWindow(), 640, 480);
    }
}

TEST_F(SdlWindow, ColoursComeFromThePaletteShownWith) {
    SDL_SetWindowSize(deviceWindow(), 640, 480);
    const auto page = patternPage();
    Rgb flight[16];
    std::memcpy(flight, egaPalette, sizeof flight);
    flight[0] = egaPalette[7];   // background colour 7: index 0 shows light grey
    showPage(page.data(), egaPalette);
    EXPECT_EQ(wrongPixels(page, egaPalette), 0);
    showPage(page.data(), flight);
    EXPECT_EQ(wrongPixels(page, flight), 0);
}

TEST_F(SdlWindow, WaitingForAKeyShowsThePageAgainAfterAnExpose) {
    SDL_SetWindowSize(deviceWindow(), 640, 480);
    const auto page = patternPage();
    showPage(page.data(), egaPalette);
    SDL_Surface* surface = SDL_GetWindowSurface(deviceWindow());
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 1, 2, 3));   // the window system lost it
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    std::thread typist([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SdlWindowTest::pushText("k");
    });
    EXPECT_EQ(getch(), 'k');
    typist.join();
    EXPECT_EQ(wrongPixels(page, egaPalette), 0);
}

TEST_F(SdlWindow, PagesComeAtSixtyAPageNeverEarly) {
    const auto page = patternPage();
    showPage(page.data(), egaPalette);   // the first page starts the ticks
    const auto start = Clock::now();
    constexpr int pages = 30;
    for (int i = 0; i < pages; ++i) showPage(page.data(), egaPalette);
    const double elapsed = secondsSince(start);
    EXPECT_GE(elapsed, (pages - 0.5) / 60.0);
    const PresentStats s = presentStats();
    EXPECT_EQ(s.pages, pages + 1);
    EXPECT_EQ(s.pacedPages, pages);
    // Each tick of the time the pages took is a page or, where the test did not get the processor in
    // time (a busy machine), a missed tick: sixty of them a second, however many pages came.
    EXPECT_NEAR((s.pacedPages + s.missedTicks) / s.pacedSeconds, 60.0, 15.0)
        << s.pacedPages << " pages, " << s.missedTicks << " missed ticks in " << s.pacedSeconds << " s";
    EXPECT_FALSE(s.accelerated);
}

// The pass reads its keys right after the tick and its page is shown as soon as it is drawn: the
// wait for the tick comes with the key read that follows a page, not before the page.
TEST_F(SdlWindow, TheKeysAreReadRightAfterTheTickAndThePageIsShownAtOnce) {
    const auto page = patternPage();
    pumpDeviceKeys(false);               // the new window's first events (shown, exposed)
    showPage(page.data(), egaPalette);   // tick 0
    // Five passes on time (a pass in which the test missed a tick, or its typist came after the tick,
    // tells nothing and is tried again).
    expectTriesOnTime(5, 40, [&] {
        std::ostringstream what;
        const long missed = presentStats().missedTicks;
        Clock::time_point typed;
        std::thread typist([&typed] {
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            SdlWindowTest::pushText("k");   // typed while the tick is awaited
            typed = Clock::now();
        });
        auto start = Clock::now();
        pumpDeviceKeys(false);
        const auto pumped = Clock::now();
        const double waited = std::chrono::duration<double>(pumped - start).count();
        typist.join();
        const bool queued = keyQueued();
        const std::vector<int> bytes = pumpedBytes();
        start = Clock::now();
        showPage(page.data(), egaPalette);
        const double shown = secondsSince(start);
        if (presentStats().missedTicks != missed) what << "a tick missed; ";
        if (typed >= pumped) what << "typed after the tick; ";
        if (waited < 0.5 / 60) what << "waited " << waited << " s (held to the tick?); ";
        if (!queued) what << "the key typed meanwhile not taken right after the tick; ";
        if (bytes != std::vector<int>{'k'}) what << bytes.size() << " bytes pumped for one key; ";
        if (shown >= 0.25 / 60) what << "the page took " << shown << " s (not shown at once?); ";
        return what.str();
    });
}

TEST_F(SdlWindow, ALatePageIsShownAtOnceAndTheTicksStartAfresh) {
    const auto page = patternPage();
    expectTriesOnTime(1, 10, [&] {
        std::ostringstream what;
        showPage(page.data(), egaPalette);
        showPage(page.data(), egaPalette);
        const long missedBefore = presentStats().missedTicks;
        std::this_thread::sleep_for(std::chrono::milliseconds(110));   // more than six ticks
        auto start = Clock::now();
        showPage(page.data(), egaPalette);
        const double late = secondsSince(start);
        if (late >= 1.0 / 60) what << "the late page took " << late << " s (held back?); ";   // less than a tick
        const long missed = presentStats().missedTicks - missedBefore;
        if (missed < 5) what << missed << " missed ticks; ";
        // Afresh from the late page: the next one a full tick later, not at once to catch up.
        start = Clock::now();
        showPage(page.data(), egaPalette);
        const double next = secondsSince(start);
        if (next < 0.75 / 60) what << "the next page after " << next << " s (caught up?); ";
        return what.str();
    });
}

TEST_F(SdlWindow, AWaitForAKeyIsNeitherMissedTicksNorPacedTime) {
    const auto page = patternPage();
    expectTriesOnTime(1, 10, [&] {
        std::ostringstream what;
        showPage(page.data(), egaPalette);
        showPage(page.data(), egaPalette);
        const PresentStats before = presentStats();
        std::thread typist([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            SdlWindowTest::pushText("k");
        });
        const int key = getch();
        typist.join();
        const auto start = Clock::now();
        showPage(page.data(), egaPalette);
        const double shown = secondsSince(start);
        const PresentStats after = presentStats();
        if (key != 'k') what << "getch gave " << key << "; ";
        if (shown >= 1.0 / 60) what << "the page took " << shown << " s (held back?); ";   // less than a tick
        if (after.missedTicks != before.missedTicks) what << after.missedTicks - before.missedTicks << " missed ticks; ";
        if (after.pacedPages != before.pacedPages) what << after.pacedPages - before.pacedPages << " paced pages; ";
        if (after.pacedSeconds - before.pacedSeconds >= 0.001)
            what << after.pacedSeconds - before.pacedSeconds << " s of paced time; ";
        return what.str();
    });
}

TEST_F(SdlWindow, StatsFileHoldsTheDisplaysFigures) {
    const std::string path = ::testing::TempDir() + "aerovant_stats_test.txt";
    std::remove(path.c_str());
    setenv("AEROVANT_STATS", path.c_str(), 1);
    const auto page = patternPage();
    for (int i = 0; i < 4; ++i) showPage(page.data(), egaPalette);
    restorecrtmode();
    unsetenv("AEROVANT_STATS");
    std::ifstream file(path);
    ASSERT_TRUE(file.good());
    std::map<std::string, std::string> figures;
    std::string key, value;
    while (file >> key >> value) figures[key] = value;
    EXPECT_EQ(figures["pages"], "4");
    EXPECT_EQ(figures["present"], "software");
    EXPECT_TRUE(figures.count("missed_ticks"));
    EXPECT_TRUE(figures.count("seconds"));
    EXPECT_TRUE(figures.count("paced_seconds"));
    // Each tick of the paced time is a page or a missed one (a busy machine misses ticks, it does not
    // stretch them): the program's own counts, whatever the load.
    const double paced = std::stod(figures["paced_seconds"]), rate = std::stod(figures["pages_per_second"]);
    const double ticks = 60 * paced, counted = rate * paced + std::stod(figures["missed_ticks"]);
    EXPECT_NEAR(counted, ticks, 1 + ticks / 4) << rate << " pages a second over " << paced << " s";
    EXPECT_LE(rate, 61.0);   // never faster than the display
    std::remove(path.c_str());
}

// Without any display the graphics mode cannot be opened, even though SDL has invisible drivers.
TEST(SdlNoDisplay, OpeningFailsWhereNoDisplayCanBeOpened) {
    restorePlatformStart();
    std::map<std::string, std::string> saved;
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
        if (const char* v = std::getenv(name)) saved[name] = v;
        unsetenv(name);
    }
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    const int result = graphresult();
    const bool opened = deviceWindow() != nullptr;
    restorePlatformStart();
    for (const auto& [name, v] : saved) setenv(name.c_str(), v.c_str(), 1);
    EXPECT_NE(result, 0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}
