// test_sdlpresent.cpp -- what the window is sent: only the rows that changed, yet after every pass of a
// flight exactly what converting the whole page gives; and the status line beside the picture in full
// screen, never on it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "airplane/setup.h"
#include "controls/joystick.h"
#include "flight/state.h"
#include "platform/console.h"
#include "raster/font8x8.h"
#include "platform/status.h"
#include "sdlfixture.h"
#include "shell/program.h"
#include "shell/status.h"
#include "tests/support/files.h"
#include "view/frame.h"

namespace {

std::vector<std::uint8_t> surfacePixels() {
    SDL_Surface* surface = SDL_GetWindowSurface(deviceWindow());
    if (surface == nullptr) return {};
    const auto* p = static_cast<const std::uint8_t*>(surface->pixels);
    return std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(surface->pitch) * surface->h);
}

// The flight: the golden flight's keys (take-off, climb, zoom in and out, turns, a dive into the ice,
// the reset), full screen from pass 200 to 420, Caps Lock and pause states as the title has them.
struct ScriptKey {
    long pass;
    const char* keys;
};
const ScriptKey script[] = {{0, "s"},   {100, "2222222"}, {118, "88"}, {150, "+"}, {170, "-"}, {200, "8"},
                            {250, "44"}, {256, "5"},       {330, "66"}, {336, "5"}, {380, "x888"}, {480, "8s"},
                            {500, "i"}, {510, "s"},       {540, "q"}};

long passes = 0, wholeDiffers = 0, partialRows = 0, rowsBefore = 0;
std::atomic<bool> flying{false};
bool sawCrash = false, sawFullScreen = false;
std::string failure;
std::vector<std::uint8_t> shownBefore;   // the window after the pass before

// Whether every pixel that differs between the two pictures lies in a rectangle sent.
bool sentCoversChanges(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
    SDL_Surface* surface = SDL_GetWindowSurface(deviceWindow());
    if (before.size() != after.size()) return lastSentRects().size() == 1 && lastSentRects()[0].w == surface->w;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * surface->pitch + x * 4;
            if (std::memcmp(&before[at], &after[at], 4) == 0) continue;
            bool sent = false;
            for (const SDL_Rect& r : lastSentRects())
                sent = sent || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
            if (!sent) return false;
        }
    return true;
}

void beforePass(long pass) {
    for (const ScriptKey& k : script)
        if (k.pass == pass)
            for (const char* c = k.keys; *c != '\0'; ++c) typeKey(static_cast<std::uint8_t>(*c));
    if (pass == 200 || pass == 420) toggleFullScreen();
}

void afterDraw(long) {
    ++passes;
    flying = true;   // read by the timer that presses Enter
    restartPacing();   // no 60 Hz wait: the test looks at every page at once
    partialRows += presentStats().presentedRows - rowsBefore;   // this pass's page
    std::string title = SDL_GetWindowTitle(deviceWindow());
    if (title.find("crashed") != std::string::npos) sawCrash = true;
    if ((SDL_GetWindowFlags(deviceWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) sawFullScreen = true;
    const std::vector<std::uint8_t> partial = surfacePixels();
    if (!shownBefore.empty() && !sentCoversChanges(shownBefore, partial)) {
        if (failure.empty()) failure = "a changed pixel was not sent after pass " + std::to_string(passes - 1);
        ++wholeDiffers;
    }
    forgetPresentedPage();
    drawPageAgain();
    flipPage();
    const std::vector<std::uint8_t> whole = surfacePixels();
    shownBefore = whole;
    if (partial != whole) {
        if (failure.empty()) failure = "the window differs from a full conversion after pass " + std::to_string(passes - 1);
        ++wholeDiffers;
    }
    rowsBefore = presentStats().presentedRows;
}

// The colour a page index shows as on the window surface.
Uint32 mapped(SDL_Surface* surface, Uint8 r, Uint8 g, Uint8 b) { return SDL_MapRGB(surface->format, r, g, b); }
Uint32 pixelAt(SDL_Surface* surface, int x, int y) {
    Uint32 v;
    std::memcpy(&v, static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    return v;
}

}  // namespace

TEST(SdlPresent, EveryPassOfAFlightShowsWhatAFullConversionShows) {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
    restoreProgramStart();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
    ScratchDir scratch;
    const std::string plane = scratch / "default.txt";
    writeFile(plane, defaultAirplaneText());
    frameHooks = FrameHooks{beforePass, nullptr, afterDraw};
    EXPECT_EQ(runProgramPressingEnter(plane, flying), 0);
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    restorePlatformStart();

    EXPECT_EQ(passes, 541);
    EXPECT_TRUE(sawCrash);
    EXPECT_TRUE(sawFullScreen);
    EXPECT_EQ(wholeDiffers, 0) << failure;
    // What it saves: well under half the rows a full present of every page converts.
    EXPECT_LT(partialRows, passes * screenHeight / 2) << partialRows;
    EXPECT_GT(partialRows, 0);
}

using SdlPresentWindow = SdlWindowTest;

TEST_F(SdlPresentWindow, AStillPageSendsNothingAndAChangedRowOnlyThatRow) {
    SDL_SetWindowSize(deviceWindow(), 933, 700);
    pumpDeviceKeys(false);
    std::vector<std::uint8_t> page(pageSize, 0);
    const Rgb palette[16] = {{170, 170, 170}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170},
                             {170, 85, 0},    {170, 170, 170}, {85, 85, 85}, {85, 85, 255}, {85, 255, 85},
                             {85, 255, 255},  {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    showPage(page.data(), palette);
    const long first = presentStats().presentedRows;
    showPage(page.data(), palette);
    EXPECT_EQ(presentStats().presentedRows, first);
    page[200 * screenWidth + 17] = 4;
    showPage(page.data(), palette);
    EXPECT_EQ(presentStats().presentedRows, first + 1);
    SDL_Surface* surface = SDL_GetWindowSurface(deviceWindow());
    const PresentLayout place = presentLayout(surface->w, surface->h, false);
    // Page row 200 is window rows 399 and 400 at 699 picture rows; column 17 is window column 25.
    const int y = place.picture.y + 399, x = place.picture.x + 25;
    EXPECT_EQ(pixelAt(surface, x, y - 1), mapped(surface, 170, 170, 170));
    EXPECT_EQ(pixelAt(surface, x, y), mapped(surface, 170, 0, 0));
    EXPECT_EQ(pixelAt(surface, x, y + 1), mapped(surface, 170, 0, 0));
    EXPECT_EQ(pixelAt(surface, x, y + 2), mapped(surface, 170, 170, 170));
    EXPECT_EQ(pixelAt(surface, x + 1, y), mapped(surface, 170, 170, 170));
}

// The status in lines: broken at blanks, a word that just fills the line kept on it, runs of blanks
// as one, a word longer than a line broken inside it (and said so).
TEST(SdlPresentLayout, TheStatusIsWrappedAtBlanks) {
    struct Case {
        const char* text;
        int columns;
        std::vector<std::string> lines;
        bool whole;
    };
    const Case cases[] = {
        {"press i to reset", 8, {"press i", "to reset"}, true},
        {"press i to reset", 16, {"press i to reset"}, true},
        {"press i to reset", 15, {"press i to", "reset"}, true},
        {"  runs   of  blanks  ", 20, {"runs of blanks"}, true},
        {"abcdefghij xy", 4, {"abcd", "efgh", "ij", "xy"}, false},
        {"", 5, {}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"left over"};
        EXPECT_EQ(wrapStatus(c.text, c.columns, lines), c.whole) << c.text << " / " << c.columns;
        EXPECT_EQ(lines, c.lines) << c.text << " / " << c.columns;
    }
}

TEST(SdlPresentLayout, TheStatusTakesTheBarBesideThePictureOrAStripBelowIt) {
    struct Case {
        int w, h;
        bool fullScreen;
        SDL_Rect picture, status;
        int scale;
    };
    const Case cases[] = {
        {1920, 1080, true, {240, 0, 1440, 1080}, {0, 0, 240, 1080}, 3},
        {1920, 1080, false, {240, 0, 1440, 1080}, {0, 0, 0, 0}, 3},
        {2560, 1080, true, {560, 0, 1440, 1080}, {0, 0, 560, 1080}, 3},
        {1366, 768, true, {171, 0, 1024, 768}, {0, 0, 171, 768}, 2},
        {1024, 768, true, {9, 0, 1005, 754}, {0, 754, 1024, 14}, 1},      // 4:3: a strip below
        {1024, 768, false, {0, 0, 1024, 768}, {0, 0, 0, 0}, 2},
        {1600, 1200, true, {9, 0, 1581, 1186}, {0, 1186, 1600, 14}, 1},
        {2048, 1536, true, {19, 0, 2010, 1508}, {0, 1508, 2048, 28}, 2},
        {1280, 1024, true, {0, 25, 1280, 960}, {0, 1010, 1280, 14}, 1},   // 5:4: the strip under the picture
    };
    for (const Case& c : cases) {
        const PresentLayout p = presentLayout(c.w, c.h, c.fullScreen);
        const auto same = [](const SDL_Rect& a, const SDL_Rect& b) {
            return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
        };
        EXPECT_TRUE(same(p.picture, c.picture)) << c.w << " x " << c.h << ": picture " << p.picture.x << ","
                                                << p.picture.y << " " << p.picture.w << " x " << p.picture.h;
        EXPECT_TRUE(same(p.statusArea, c.status)) << c.w << " x " << c.h << ": status " << p.statusArea.x << ","
                                                  << p.statusArea.y << " " << p.statusArea.w << " x " << p.statusArea.h;
        EXPECT_EQ(p.statusScale, c.scale) << c.w << " x " << c.h;
        // Never on the picture.
        SDL_Rect overlap;
        EXPECT_FALSE(SDL_IntersectRect(&p.picture, &p.statusArea, &overlap)) << c.w << " x " << c.h;
    }
}

// In full screen on the dummy driver's 1024 x 768 screen: the picture as a full conversion gives it
// above the strip, and in the strip the status line in the 8 x 8 font, white on black, centred.
TEST_F(SdlPresentWindow, InFullScreenTheStatusLineIsDrawnOutsideThePicture) {
    std::vector<std::uint8_t> page(pageSize);
    for (int i = 0; i < pageSize; ++i) page[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    Rgb palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = Rgb{static_cast<Uint8>(i * 16), static_cast<Uint8>(255 - i * 8), 40};
    toggleFullScreen();
    pumpDeviceKeys(false);
    showStatus("crashed: press i to reset");
    showPage(page.data(), palette);
    SDL_Surface* surface = SDL_GetWindowSurface(deviceWindow());
    ASSERT_NE(surface, nullptr);
    const PresentLayout place = presentLayout(surface->w, surface->h, true);
    ASSERT_GT(place.statusArea.w, 0) << surface->w << " x " << surface->h;
    const std::string text = "crashed: press i to reset";
    const int s = 1;   // the strip's scale on a 768-row screen
    ASSERT_EQ(place.statusArea.h, 14);
    const int left = place.statusArea.x + (place.statusArea.w - static_cast<int>(text.size()) * glyphSize * s) / 2;
    const int top = place.statusArea.y + (place.statusArea.h - glyphSize * s) / 2;
    int wrong = 0, ink = 0;
    const Uint32 black = mapped(surface, 0, 0, 0), white = mapped(surface, 255, 255, 255);
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x) {
            const SDL_Rect& pic = place.picture;
            Uint32 want = black;
            if (x >= pic.x && x < pic.x + pic.w && y >= pic.y && y < pic.y + pic.h) {
                const int sx = static_cast<int>((2L * (x - pic.x) + 1) * screenWidth / (2L * pic.w));
                const int sy = static_cast<int>((2L * (y - pic.y) + 1) * screenHeight / (2L * pic.h));
                const Rgb c = palette[page[sy * screenWidth + sx]];
                want = mapped(surface, c.r, c.g, c.b);
            } else if (y >= top && y < top + glyphSize * s && x >= left &&
                       x < left + static_cast<int>(text.size()) * glyphSize * s) {
                const int cell = (x - left) / (glyphSize * s), gx = (x - left) / s % glyphSize, gy = (y - top) / s;
                const std::uint8_t* rows = glyphRows(static_cast<unsigned char>(text[cell]));
                if (rows != nullptr && (rows[gy] & (0x80u >> gx)) != 0) want = white;
            }
            if (want == white) ++ink;
            if (pixelAt(surface, x, y) != want) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(ink, 100);
    // The status goes: the strip is black again at once, the picture as it was.
    const std::vector<std::uint8_t> before = surfacePixels();
    showStatus("");
    pumpDeviceKeys(false);
    const std::vector<std::uint8_t> after = surfacePixels();
    int lit = 0;
    for (int y = place.statusArea.y; y < place.statusArea.y + place.statusArea.h; ++y)
        for (int x = 0; x < surface->w; ++x) lit += pixelAt(surface, x, y) != black;
    EXPECT_EQ(lit, 0);
    const long pictureStart = static_cast<long>(place.picture.y) * surface->pitch;
    const long pictureEnd = static_cast<long>(place.picture.y + place.picture.h) * surface->pitch;
    EXPECT_TRUE(std::equal(before.begin() + pictureStart, before.begin() + pictureEnd, after.begin() + pictureStart));
    // Caps Lock, the backend's own state, is told there too, at the next look at the keys.
    const auto stripInk = [&] {
        int n = 0;
        for (int y = place.statusArea.y; y < place.statusArea.y + place.statusArea.h; ++y)
            for (int x = 0; x < surface->w; ++x) n += pixelAt(surface, x, y) == white;
        return n;
    };
    SDL_SetModState(KMOD_CAPS);
    pumpDeviceKeys(false);
    EXPECT_GT(stripInk(), 100);
    SDL_SetModState(KMOD_NONE);
    pumpDeviceKeys(false);
    EXPECT_EQ(stripInk(), 0);
    toggleFullScreen();
}
