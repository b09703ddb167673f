// test_title.cpp -- the title screen, by its pixels as shown, its pages and palette, and the key it
// waits for.
#include <gtest/gtest.h>

#include <cstring>

#include "support/fixture.h"
#include "flight/state.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "raster/raster.h"
#include "shell/title.h"

namespace {

constexpr std::uint8_t black = 0, blue = 1, green = 2, red = 4, lightGrey = 7, darkGrey = 8,
                       lightRed = 12, white = 15;

// What each setvisualpage showed: which page, its picture at that moment and the colour of index 0.
struct Shown {
    const std::uint8_t* page;
    std::uint8_t picture[pageSize];
    Rgb background;
};
Shown shown[4];
int shownCount = 0;

void keepShownPage() {
    if (shownCount >= 4) return;
    Shown& s = shown[shownCount++];
    s.page = shownPageIndices();
    std::memcpy(s.picture, shownPageIndices(), pageSize);
    s.background = shownPagePalette()[0];
}

// Runs the title with the keys given waiting, in the graphics mode's start state.
void runTitle(const char* keys, std::int16_t joystick) {
    restoreProgramStart();
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    joystickEnabled = joystick;
    typeKeys(keys);
    shownCount = 0;
    onPageShown = keepShownPage;
    showTitleScreen();
    onPageShown = nullptr;
}

std::uint8_t titlePixel(int x, int y) { return shown[1].picture[y * screenWidth + x]; }

// The colours found in a box of the title, as a bit set.
unsigned coloursIn(int left, int top, int right, int bottom) {
    unsigned set = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) set |= 1u << titlePixel(x, y);
    }
    return set;
}

TEST(TitleScreen, BuiltHiddenShownAtOnceThenLightGrey) {
    runTitle("q", 0);
    // Page 1 is shown while page 0 is drawn; then page 0 with the finished title, on black.
    ASSERT_EQ(shownCount, 2);
    EXPECT_EQ(shown[0].page, pagePixels(1));
    EXPECT_EQ(shown[1].page, pagePixels(0));
    EXPECT_EQ(shown[1].background.r, 0);
    for (int i = 0; i < pageSize; ++i) ASSERT_EQ(shown[0].picture[i], 0) << i;   // nothing half drawn

    // Afterwards page 0 is cleared and active; index 0 now shows light grey.
    for (int i = 0; i < pageSize; ++i) ASSERT_EQ(pagePixels(0)[i], 0) << i;
    setvisualpage(0);
    const Rgb grey = shownPagePalette()[0];
    EXPECT_EQ(grey.r, 170);
    EXPECT_EQ(grey.g, 170);
    EXPECT_EQ(grey.b, 170);
    bar(0, 0, 0, 0);
    EXPECT_NE(pagePixels(0)[0], 0);   // drawing goes to page 0
    // The q was read and thrown away.
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(quitRequested, 0);
}

struct Probe {
    const char* what;
    int x, y;
    std::uint8_t colour;
};

const Probe probes[] = {
    {"black outside the panels", 50, 200, black},
    {"dark grey left panel", 105, 340, darkGrey},
    {"light grey right panel", 290, 100, lightGrey},
    {"light grey from column 284", 284, 100, lightGrey},
    {"white frame, left", 100, 200, white},
    {"white frame, right", 540, 200, white},
    {"white frame, top", 400, 0, white},
    {"white frame, bottom", 200, 349, white},
    {"red ellipse, above the title lines", 192, 40, red},
    {"red ellipse, lowest row", 192, 84, red},
    {"below the ellipse", 192, 85, darkGrey},
    {"flag field", 430, 315, white},
    {"flag upright", 458, 314, blue},
    {"flag crossbar", 500, 323, blue},
    {"flag frame corner", 420, 310, black},
    {"flag frame far corner", 520, 336, black},
    {"flag frame bottom", 500, 336, black},
    {"slanting line start", 284, 220, darkGrey},
    {"slanting line end", 539, 180, darkGrey},
    {"first mark", 330, 264, blue},
    {"fourth mark", 384, 223, blue},
    {"last mark", 444, 213, blue},
    {"fuselage near the nose", 377, 80, red},
    {"wing over the fuselage", 397, 149, white},
    {"tail plane", 420, 280, white},
    {"fin over the tail plane", 455, 262, red},
};

TEST(TitleScreen, PanelsEllipseFlagMarksAndAirplane) {
    runTitle("x", 0);
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(titlePixel(p.x, p.y), p.colour);
    }
}

// The drawing's 13 vertices, y = trunc(70 + c x 1.2): every whole product lands one lower. Each vertex
// lies on a blue outline; with a vertex one row lower (a rounded y) the outline would miss these pixels.
TEST(TitleScreen, AirplaneVerticesFromTheTruncatedStretch) {
    runTitle("x", 0);
    const int vertices[13][2] = {{380, 70},  {360, 93},  {450, 285}, {475, 254}, {440, 252},
                                 {400, 273}, {480, 237}, {485, 267}, {418, 309}, {300, 153},
                                 {460, 93},  {475, 141}, {323, 219}};
    for (const auto& v : vertices) {
        SCOPED_TRACE(testing::Message() << v[0] << ", " << v[1]);
        EXPECT_EQ(titlePixel(v[0], v[1]), blue);
    }
    EXPECT_EQ(titlePixel(359, 93), lightGrey);
}

TEST(TitleScreen, TextsAndTheirColours) {
    runTitle("x", 0);
    const unsigned whiteOnly = 1u << white;
    // Title lines, claims and key help: white on the dark grey panel (or the red ellipse).
    EXPECT_EQ(coloursIn(112, 100, 112 + 16 * 8 - 1, 107) & ~(1u << darkGrey), whiteOnly);
    EXPECT_EQ(coloursIn(112, 280, 112 + 18 * 8 - 1, 287) & ~(1u << darkGrey), whiteOnly);
    EXPECT_TRUE(coloursIn(110, 66, 110 + 13 * 8 - 1, 73) & whiteOnly);
    // The five leading blanks of "     MAGNIFICENT": its first glyph starts in column 150.
    EXPECT_EQ(coloursIn(110, 46, 149, 53) & whiteOnly, 0u);
    EXPECT_TRUE(coloursIn(150, 46, 157, 53) & whiteOnly);
    // Version in green, the claims in light red.
    EXPECT_TRUE(coloursIn(340, 15, 340 + 11 * 8 - 1, 22) & (1u << green));
    EXPECT_TRUE(coloursIn(300, 25, 300 + 22 * 8 - 1, 52) & (1u << lightRed));
    EXPECT_EQ(coloursIn(300, 25, 315, 32) & (1u << lightRed), 0u);   // "  Now": two blanks first
    // " from Istravia" in dark grey below the flag.
    EXPECT_TRUE(coloursIn(422, 338, 414 + 14 * 8 - 1, 345) & (1u << darkGrey));
    EXPECT_EQ(coloursIn(414, 338, 421, 345), 1u << lightGrey);
}

TEST(TitleScreen, JoystickLineGreenWhenOnRedWhenOff) {
    const struct {
        std::int16_t enabled;
        std::uint8_t colour, other;
    } cases[] = {{1, green, red}, {0, red, green}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "joystick " << c.enabled);
        runTitle("x", c.enabled);
        const unsigned colours = coloursIn(112, 330, 112 + 18 * 8 - 1, 337);
        EXPECT_TRUE(colours & (1u << c.colour));
        EXPECT_FALSE(colours & (1u << c.other));
        // "'j'" then five blanks: columns 136..175 carry no glyph.
        EXPECT_EQ(coloursIn(136, 330, 175, 337), 1u << darkGrey);
    }
}

// A key with two bytes gives up only its first here; the scan code waits for the first frame.
TEST(TitleScreen, TakesOneByteOfATwoByteKey) {
    const char keys[] = {0, 75, 0};
    restoreProgramStart();
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    typeKeys(reinterpret_cast<const std::uint8_t*>(keys), 2);
    showTitleScreen();
    ASSERT_NE(kbhit(), 0);
    EXPECT_EQ(getch(), 75);
}

}  // namespace
