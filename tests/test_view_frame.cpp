// test_view_frame.cpp -- one whole frame on the headless pages: drawing order, colours, the range tests
// of the shadow, poles and markers, and the page alternation across the counter's wrap.
#include <gtest/gtest.h>

#include <cstring>

#include "airplane/reset.h"
#include "airplane/scenery.h"
#include "airplane/setup.h"
#include "controls/keyboard.h"
#include "support/fixture.h"
#include "flight/state.h"
#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "raster/raster.h"
#include "view/frame.h"
#include "view/panel.h"
#include "view/projection.h"

namespace {

constexpr std::uint8_t background = 0, blue = 1, red = 4, darkGrey = 8, white = 15;

std::uint8_t pixelOf(int page, int x, int y) { return pagePixels(page)[y * screenWidth + x]; }

int countColour(int page, std::uint8_t colour) {
    int n = 0;
    for (int i = 0; i < pageSize; ++i) n += pagePixels(page)[i] == colour ? 1 : 0;
    return n;
}

// An empty scene: no horizon, no shadow (a row of 0), every scenery point behind the eye, the airplane
// collapsed far off the screen. Each test then puts in what it looks at.
void emptyScene() {
    restoreProgramStart();
    settextjustify(1, 1);
    formatReadouts();
    horizonY = 0;
    for (ScreenPoint& p : shadowScreen) p = ScreenPoint{100, 0};
    for (ScreenPoint& p : sceneryScreen) p = ScreenPoint{-1, 0};
    for (ScreenPoint& p : airplaneScreen) p = ScreenPoint{-2000, -2000};
    for (std::int16_t& s : markerSizes) s = 0;
}

// The default airplane on the ice, one pass of the loop without its flight step.
void groundStartFrame() {
    restoreProgramStart();
    const std::uint8_t yes = 'y';
    typeKeys(&yes, 1);
    setupSimulation(nullptr);
    setbkcolor(7);
    settextjustify(1, 1);
    resetFlight();
    readControls();
    updateView();
    drawFrame();
}

TEST(DrawFrame, GroundStartPoseColours) {
    groundStartFrame();
    // Frame 0 is drawn on page 0 and shown; drawing moves to page 1.
    ASSERT_EQ(shownPageIndices(), pagePixels(0));
    EXPECT_EQ(shownPagePalette()[0].r, 170);   // light grey behind everything

    // The horizon on row 53 across the whole width.
    for (int x : {0, 100, 639}) EXPECT_EQ(pixelOf(0, x, 53), darkGrey) << x;
    EXPECT_EQ(pixelOf(0, 0, 52), background);
    EXPECT_EQ(pixelOf(0, 0, 54), background);
    // Pole 2 hangs 50 rows from (335, 61); pole 1 at x 3122 is not drawn at all.
    EXPECT_EQ(pixelOf(0, 335, 61), darkGrey);
    EXPECT_EQ(pixelOf(0, 335, 90), darkGrey);
    EXPECT_EQ(pixelOf(0, 335, 60), background);
    // Markers 0 (277, 95) half side 4 and 4 (395, 120) half side 7, blue without outline.
    EXPECT_EQ(pixelOf(0, 273, 91), blue);
    EXPECT_EQ(pixelOf(0, 281, 99), blue);
    EXPECT_EQ(pixelOf(0, 272, 95), background);
    EXPECT_EQ(pixelOf(0, 388, 113), blue);
    EXPECT_EQ(pixelOf(0, 402, 127), blue);
    EXPECT_EQ(pixelOf(0, 403, 120), background);
    // The panel: idle throttle is one pixel, the read-outs show 0.
    EXPECT_EQ(pixelOf(0, 10, 10), red);
    EXPECT_EQ(pixelOf(0, 11, 10), background);
    // Seen from above: white wing and tail plane, red fuselage and fin, dark grey outlines and shadow.
    EXPECT_GT(countColour(0, white), 50);
    EXPECT_GT(countColour(0, red), 20);
    EXPECT_EQ(pixelOf(0, 327, 116), darkGrey);   // a wing corner, on its outline
    EXPECT_EQ(pixelOf(0, 316, 111), white);      // inside the wing
    EXPECT_EQ(pixelOf(0, 330, 120), darkGrey);   // inside the wing's shadow
}

// The airplane's faces overlap here, so the order in which they are filled and outlined shows.
void overlappingFaces() {
    const ScreenPoint faces[13] = {
        {200, 100}, {200, 200}, {300, 150},               // fuselage 0-1-2
        {240, 120}, {240, 180},                           // fin 2-3-4
        {230, 140}, {320, 140}, {320, 190}, {230, 190},   // tail plane 5-8
        {210, 110}, {290, 110}, {290, 170}, {210, 170},   // wing 9-12
    };
    std::memcpy(airplaneScreen, faces, sizeof faces);
}

enum Face { fuselage, fin, tailplane, wing };

void fillFace(Face face) {
    switch (face) {
    case fuselage: fillpoly(3, &airplaneScreen[0]); break;
    case fin: fillpoly(3, &airplaneScreen[2]); break;
    case tailplane: fillpoly(4, &airplaneScreen[5]); break;
    case wing: fillpoly(4, &airplaneScreen[9]); break;
    }
}

struct FaceStep {
    int fillColour;   // 0: keep the fill style
    Face face;
};

struct FaceOrderCase {
    std::int16_t fromBelow, noseFarther;
    FaceStep steps[4];
};

const FaceOrderCase faceOrders[] = {
    {1, 0, {{red, wing}, {0, fin}, {0, tailplane}, {0, fuselage}}},
    {1, 1, {{red, wing}, {0, fin}, {0, tailplane}, {0, fuselage}}},
    {0, 1, {{red, fuselage}, {white, wing}, {0, tailplane}, {red, fin}}},
    {0, 0, {{red, fuselage}, {white, tailplane}, {red, fin}, {white, wing}}},
};

// drawFrame's page against the same picture drawn call by call on the other page: the panel, then the
// faces in the order of the flags with dark grey outlines, and nothing else.
TEST(DrawFrame, FaceOrderForEachViewOfTheAirplane) {
    for (const FaceOrderCase& c : faceOrders) {
        SCOPED_TRACE(testing::Message() << "viewFromBelow " << c.fromBelow << " noseFarther " << c.noseFarther);
        emptyScene();
        overlappingFaces();
        viewFromBelow = c.fromBelow;
        noseFarther = c.noseFarther;
        drawFrame();   // page 0

        setactivepage(1);
        cleardevice();
        drawPanel();
        setcolor(darkGrey);
        for (const FaceStep& s : c.steps) {
            if (s.fillColour != 0) setfillstyle(1, s.fillColour);
            fillFace(s.face);
        }
        EXPECT_EQ(std::memcmp(pagePixels(0), pagePixels(1), pageSize), 0);
        EXPECT_EQ(countColour(0, white) > 0, c.fromBelow == 0);
    }
}

struct ShadowCase {
    const char* what;
    int index;
    std::int16_t row;
    bool drawn;
};

// Each case moves one corner's row; the quadrilaterals keep the probe points inside.
const ShadowCase shadowCases[] = {
    {"all rows inside", 0, 150, true},
    {"a tail-plane row at 0", 1, 0, false},
    {"a wing row at 0", 6, 0, false},
    {"a wing row at 480", 5, 480, false},
    {"a row at 479, off the screen", 6, 479, true},
    {"a row at 350", 2, 350, true},
    {"a row at 1", 4, 1, true},
    {"a negative row", 4, -3, false},
};

// All eight rows must lie strictly inside 0..480, or neither quadrilateral is drawn.
TEST(DrawFrame, ShadowRowTestCoversBothQuadrilaterals) {
    const ScreenPoint shadow[8] = {
        {100, 150}, {160, 150}, {160, 200}, {100, 200},   // tail plane's shadow
        {400, 150}, {460, 150}, {460, 200}, {400, 200},   // wing's shadow
    };
    for (const ShadowCase& s : shadowCases) {
        SCOPED_TRACE(s.what);
        emptyScene();
        std::memcpy(shadowScreen, shadow, sizeof shadow);
        shadowScreen[s.index].y = s.row;
        drawFrame();
        const std::uint8_t expected = s.drawn ? darkGrey : background;
        EXPECT_EQ(pixelOf(0, 150, 190), expected);   // inside the tail plane's shadow
        EXPECT_EQ(pixelOf(0, 430, 190), expected);   // inside the wing's shadow
    }
    // The columns are not tested: a wing shadow far off to the right leaves the tail plane's drawn.
    emptyScene();
    std::memcpy(shadowScreen, shadow, sizeof shadow);
    for (int i = 4; i < 8; ++i) shadowScreen[i].x = static_cast<std::int16_t>(shadowScreen[i].x + 30000);
    drawFrame();
    EXPECT_EQ(pixelOf(0, 150, 190), darkGrey);
}

struct RangeCase {
    const char* what;
    ScreenPoint point;
    bool drawn;
};

// The pole and marker test: x in 0..640 and y in 0..350, bounds included; x = -1 marks "behind".
const RangeCase poleCases[] = {
    {"top left corner", {0, 0}, true},
    {"behind the eye", {-1, 100}, false},
    {"above the screen", {200, -1}, false},
    {"on the last row", {639, 349}, true},
    {"wrapped far right", {-25216, 100}, false},
};

TEST(DrawFrame, PolesHangFiftyRowsWithinTheDrawRange) {
    for (const RangeCase& r : poleCases) {
        SCOPED_TRACE(r.what);
        emptyScene();
        sceneryScreen[3] = r.point;
        drawFrame();
        const int x = r.point.x < 0 ? 0 : r.point.x;
        const int top = r.point.y < 0 ? 0 : r.point.y;
        EXPECT_EQ(pixelOf(0, x, top), r.drawn ? darkGrey : background);
        if (r.drawn && r.point.y + 50 < screenHeight) {
            EXPECT_EQ(pixelOf(0, x, r.point.y + 50), darkGrey);
            EXPECT_EQ(pixelOf(0, x, r.point.y + 51), background);
        }
    }
}

// A marker square with half side 5: at exactly (640, 350) its top left quarter is on the screen.
const RangeCase markerCases[] = {
    {"exactly (640, 350)", {640, 350}, true},
    {"one column past", {641, 350}, false},
    {"one row past", {640, 351}, false},
    {"at the origin", {0, 0}, true},
    {"behind the eye", {-1, 100}, false},
};

TEST(DrawFrame, MarkersWithinTheDrawRangeIncludingItsBounds) {
    for (const RangeCase& r : markerCases) {
        SCOPED_TRACE(r.what);
        emptyScene();
        sceneryScreen[7] = r.point;
        markerSizes[3] = 5;
        drawFrame();
        const int x = r.point.x > 639 ? 639 : (r.point.x < 0 ? 0 : r.point.x);
        const int y = r.point.y > 349 ? 349 : r.point.y;
        EXPECT_EQ(pixelOf(0, x, y), r.drawn ? blue : background);
    }
    // Size 0 is the centre pixel alone.
    emptyScene();
    sceneryScreen[4] = ScreenPoint{200, 200};
    drawFrame();
    EXPECT_EQ(countColour(0, blue), 1);
    EXPECT_EQ(pixelOf(0, 200, 200), blue);
}

TEST(DrawFrame, MarkerCornersWrapAsSixteenBitCoordinates) {
    // A size grown by the zoom: 100 + 32700 wraps to -32736, so the square's right edge lies left of
    // its left edge, far off the screen, and nothing blue is drawn. Unwrapped, it would fill the screen.
    emptyScene();
    sceneryScreen[4] = ScreenPoint{100, 100};
    markerSizes[0] = 32700;
    drawFrame();
    EXPECT_EQ(countColour(0, blue), 0);
}

TEST(DrawFrame, HorizonOnlyWhenNotZero) {
    emptyScene();
    drawFrame();
    EXPECT_EQ(countColour(0, darkGrey), 0);
    emptyScene();
    horizonY = 200;
    drawFrame();
    for (int x = 0; x < screenWidth; ++x) ASSERT_EQ(pixelOf(0, x, 200), darkGrey) << x;
    EXPECT_EQ(countColour(0, darkGrey), screenWidth);
    emptyScene();
    horizonY = 480;   // off the screen: drawn and clipped away
    drawFrame();
    EXPECT_EQ(countColour(0, darkGrey), 0);
}

// The scene covers the panel: a pole through the throttle bar wins there.
TEST(DrawFrame, PanelIsDrawnBeforeTheScene) {
    emptyScene();
    throttle = 0.5;
    sceneryScreen[0] = ScreenPoint{50, 0};
    drawFrame();
    EXPECT_EQ(pixelOf(0, 50, 10), darkGrey);
    EXPECT_EQ(pixelOf(0, 49, 10), red);
    EXPECT_EQ(pixelOf(0, 51, 10), red);
}

// Frame n is drawn on page n mod 2 and shown; the next frame draws on the other page. The 16-bit
// counter wraps from 32767 to -32768 without breaking the alternation.
TEST(DrawFrame, PagesAlternateAcrossTheCounterWrap) {
    emptyScene();
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const int page = n % 2;
        pagePixels(page)[0] = 9;   // cleared by this frame if it draws on this page
        drawFrame();
        EXPECT_EQ(shownPageIndices(), pagePixels(page));
        EXPECT_EQ(pagePixels(page)[0], background);
        EXPECT_EQ(shownPageCount(), n + 1);
        EXPECT_EQ(frameCount, n + 1);
    }

    frameCount = 32766;
    drawFrame();
    EXPECT_EQ(shownPageIndices(), pagePixels(0));
    drawFrame();
    EXPECT_EQ(shownPageIndices(), pagePixels(1));
    EXPECT_EQ(frameCount, -32768);
    pagePixels(0)[0] = 9;
    drawFrame();   // the counter's parity is even again: page 0
    EXPECT_EQ(shownPageIndices(), pagePixels(0));
    EXPECT_EQ(pagePixels(0)[0], background);
    drawFrame();
    EXPECT_EQ(shownPageIndices(), pagePixels(1));
    EXPECT_EQ(frameCount, -32766);
}

TEST(RestoreViewDefaults, ZeroesEverythingOfTheView) {
    groundStartFrame();
    restoreViewDefaults();
    EXPECT_EQ(frameCount, 0);
    EXPECT_EQ(horizonY, 0);
    EXPECT_EQ(speedText[0], '\0');
    EXPECT_EQ(altitudeText[0], '\0');
    EXPECT_EQ(airplaneScreen[0].x, 0);
    EXPECT_EQ(shadowScreen[7].y, 0);
    EXPECT_EQ(sceneryScreen[2].x, 0);
    EXPECT_EQ(worldPoints[0].z, 0);
    EXPECT_EQ(shadowPoints[0].z, 0);
}

}  // namespace
