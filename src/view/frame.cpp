// frame.cpp -- draws one whole picture on the hidden page and shows it: horizon, panel, shadow, poles,
// markers and the airplane's four faces.
#include "view/frame.h"

#include <cstring>

#include "airplane/scenery.h"
#include "platform/graphics.h"
#include "view/camera.h"
#include "view/panel.h"
#include "view/projection.h"

// Colours of the flight view: the background (index 0) shows light grey since the title screen; dark
// grey for the horizon, the shadow, the poles and the outlines of the faces; blue for the ground
// markers; red for the fuselage, the fin and the undersides; white for the top of the wing and the
// tail plane.
using namespace colour;

constexpr int poleLength = 50;   // pixels a pole hangs below its projected point
// A projected shadow row must lie strictly inside 0..480 for the shadow to be drawn.
constexpr int shadowRowLimit = 480;

std::int16_t frameCount = 0;

// The faces as runs of airplaneScreen: fillpoly takes them where they lie.
static void fuselage() { fillpoly(3, &airplaneScreen[0]); }
static void fin() { fillpoly(3, &airplaneScreen[2]); }
static void tailplane() { fillpoly(4, &airplaneScreen[5]); }
static void wing() { fillpoly(4, &airplaneScreen[9]); }

// Poles and markers are drawn only when their point lies in 0..640 x 0..350, bounds included; the
// graphics layer clips the rest of what is drawn.
static bool inDrawRange(const ScreenPoint& p) {
    return p.x >= 0 && p.x <= screenWidth && p.y >= 0 && p.y <= screenHeight;
}

static bool shadowInRange() {
    for (const ScreenPoint& p : shadowScreen) {
        if (!(p.y > 0 && p.y < shadowRowLimit)) return false;
    }
    return true;
}

// The faces in the order the view needs: seen from below all red with the fuselage last; seen from
// above the far one of wing and tail group first.
static void drawAirplane() {
    if (viewFromBelow != 0) {
        setfillstyle(solidFill, red);
        wing();
        fin();
        tailplane();
        fuselage();
    } else if (noseFarther != 0) {
        setfillstyle(solidFill, red);
        fuselage();
        setfillstyle(solidFill, white);
        wing();
        tailplane();
        setfillstyle(solidFill, red);
        fin();
    } else {
        setfillstyle(solidFill, red);
        fuselage();
        setfillstyle(solidFill, white);
        tailplane();
        setfillstyle(solidFill, red);
        fin();
        setfillstyle(solidFill, white);
        wing();
    }
}

// Screen coordinates are 16-bit numbers: a marker corner beyond 32767 (a size grown with the zoom)
// wraps around like every other coordinate.
static int corner(int centre, int offset) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(centre + offset));
}

// Parity of the frame counter, well defined for every value it takes, also after it wraps.
static int pageOf(std::int16_t count) {
    return static_cast<int>(static_cast<std::uint16_t>(count) & 1u);
}

// Called once per pass by the frame loop, after updateView. Frame n is drawn on page n mod 2, shown,
// and drawing moves to the other page; the first frame draws on the page the title left shown.
void drawFrame() {
    cleardevice();

    if (horizonY != 0) {
        setcolor(darkGrey);
        line(0, horizonY, screenWidth, horizonY);
    }

    drawPanel();

    if (shadowInRange()) {
        setfillstyle(solidFill, darkGrey);
        setcolor(darkGrey);
        fillpoly(4, &shadowScreen[0]);
        fillpoly(4, &shadowScreen[4]);
    }

    setcolor(darkGrey);
    for (int i = 0; i < 4; ++i) {
        const ScreenPoint& p = sceneryScreen[i];
        if (inDrawRange(p)) line(p.x, p.y, p.x, p.y + poleLength);
    }

    setfillstyle(solidFill, blue);
    for (int k = 0; k < 8; ++k) {
        const ScreenPoint& p = sceneryScreen[4 + k];
        const int s = markerSizes[k];
        if (inDrawRange(p)) bar(corner(p.x, -s), corner(p.y, -s), corner(p.x, s), corner(p.y, s));
    }

    setcolor(darkGrey);
    drawAirplane();

    setvisualpage(pageOf(frameCount));
    frameCount = static_cast<std::int16_t>(static_cast<std::uint16_t>(frameCount) + 1u);
    setactivepage(pageOf(frameCount));
}

void restoreViewDefaults() {
    std::memset(cameraMatrix, 0, sizeof cameraMatrix);
    std::memset(sceneryScreen, 0, sizeof sceneryScreen);
    std::memset(worldPoints, 0, sizeof worldPoints);
    std::memset(shadowPoints, 0, sizeof shadowPoints);
    std::memset(airplaneScreen, 0, sizeof airplaneScreen);
    std::memset(shadowScreen, 0, sizeof shadowScreen);
    horizonY = 0;
    viewFromBelow = 0;
    noseFarther = 0;
    std::memset(speedText, 0, sizeof speedText);
    std::memset(altitudeText, 0, sizeof altitudeText);
    frameCount = 0;
}
