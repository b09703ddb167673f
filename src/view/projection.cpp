// projection.cpp -- places the airplane and its shadow and projects every point to the screen.
#include "view/projection.h"

#include <cmath>

#include "airplane/scenery.h"
#include "airplane/setup.h"
#include "flight/real.h"
#include "flight/state.h"
#include "view/camera.h"
#include "view/fastprojection.h"

// The projection centre: the line of sight lands on row 110, in the upper third of the screen.
constexpr float centreX = 320.0f;
constexpr float centreY = 110.0f;
// Up and down the scale is zoom times 350/480 (to eight digits); negative because rows grow downward.
constexpr double verticalScale = -0.72916666;
// The horizon's far point lies this far out on the ice, along x or y.
constexpr float horizonDistance = 2000.0f;
// horizonY keeps rows 0..480; anything else means no horizon line.
constexpr int lowestHorizonRow = 480;

ScreenPoint sceneryScreen[12] = {};
Vec3 worldPoints[13] = {};
Vec3 shadowPoints[8] = {};
ScreenPoint airplaneScreen[13] = {};
ScreenPoint shadowScreen[8] = {};
std::int16_t horizonY = 0;
std::int16_t viewFromBelow = 0;
std::int16_t noseFarther = 0;

// x = c.x / q + 320, y = c.y / q * -0.72916666 + 110 with q = c.z / zoom, truncated toward zero to
// their low 16 bits (so a coordinate past 32767 wraps around). A point at depth exactly 0, or with a
// zoom grown to infinity, divides by zero: truncToInt16 turns the infinite or NaN coordinate into
// -32768, far off the screen, so such a point is simply not seen. A zoom of exactly 0 collapses every
// point of nonzero depth onto the centre (320, 110).
void projectToScreen(const Vec3& c, ScreenPoint& out) {
    const double q = static_cast<double>(Extended{c.z} / zoom);
    out.x = truncToInt16(Extended{c.x} / q + centreX);
    out.y = truncToInt16(Extended{c.y} / q * verticalScale + centreY);
}

// One component of a model point placed in the world: ((mx r + my n) + mz u) + p, in extended
// precision, rounded once to the float that is stored.
float placeComponent(const Vec3& m, float right, float nose, float up, float centre) {
    return static_cast<float>(((Extended{m.x} * right + Extended{m.y} * nose) + Extended{m.z} * up) +
                              centre);
}

// The absolute value of a coordinate's whole part, as a 16-bit number (-32768 stays as it is).
static std::int16_t wholeDistance(float coordinate) {
    const std::int16_t whole = truncToInt16(coordinate);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole < 0 ? -whole : whole));
}

// worldToCamera and projectToScreen, through their filtered double versions (same results).
static void projectWorldPoint(const Vec3& point, ScreenPoint& out) {
    Vec3 c;
    filteredWorldToCamera(point, c);
    filteredProjectToScreen(c, out);
}

// Called by the frame loop once per pass, after stepFlight (the axes and position are final) and
// before drawFrame, which reads everything written here.
void updateView() {
    beginFilteredPass();
    for (int i = 0; i < 13; ++i) {
        const Vec3& m = modelPoints[i];
        worldPoints[i].x = filteredPlaceComponent(m, rightAxis.x, noseAxis.x, upAxis.x, position.x);
        worldPoints[i].y = filteredPlaceComponent(m, rightAxis.y, noseAxis.y, upAxis.y, position.y);
        worldPoints[i].z = filteredPlaceComponent(m, rightAxis.z, noseAxis.z, upAxis.z, position.z);
    }

    // The tail plane's and the wing's corners (model points 5 to 12) straight down onto the ice.
    for (int i = 5; i < 13; ++i) {
        shadowPoints[i - 5] = Vec3{worldPoints[i].x, worldPoints[i].y, groundLevel};
    }

    // Draw order from distances to the eye alone; equal distances give 0.
    const double noseTop = vecLength(worldPoints[0]);
    viewFromBelow = noseTop > vecLength(worldPoints[1]) ? 1 : 0;
    noseFarther = noseTop > vecLength(worldPoints[2]) ? 1 : 0;

    aimCameraOnce(position, cameraMatrix);
    useCameraMatrix(cameraMatrix);

    // Scenery behind the eye is marked by x = -1 alone; its y keeps the last projected value.
    // (Every point in camera coordinates first and then on the screen: the divisions of neighbouring
    // points then overlap instead of each waiting for the one before.)
    Vec3 camera[13];
    for (int i = 0; i < 12; ++i) filteredWorldToCamera(sceneryPoints[i], camera[i]);
    for (int i = 0; i < 12; ++i) {
        if (camera[i].z < 0) {
            sceneryScreen[i].x = -1;
        } else {
            filteredProjectToScreen(camera[i], sceneryScreen[i]);
        }
    }

    // The horizon: a far point on the ice along the axis the airplane is farther along (a tie takes
    // y). Its sign does not follow the airplane's, so it may lie behind the eye; it is used all the
    // same, and mirrored through the centre it still gives the horizon's row.
    const std::int16_t alongX = wholeDistance(position.x);
    const std::int16_t alongY = wholeDistance(position.y);
    const Vec3 farPoint = alongX > alongY ? Vec3{horizonDistance, 1, groundLevel}
                                          : Vec3{1, horizonDistance, groundLevel};
    ScreenPoint horizon;
    projectWorldPoint(farPoint, horizon);
    horizonY = (horizon.y >= 0 && horizon.y <= lowestHorizonRow) ? horizon.y : 0;

    // No depth test for the airplane and its shadow: the frame drawing decides what to draw.
    for (int i = 0; i < 13; ++i) filteredWorldToCamera(worldPoints[i], camera[i]);
    for (int i = 0; i < 13; ++i) filteredProjectToScreen(camera[i], airplaneScreen[i]);
    for (int i = 0; i < 8; ++i) filteredWorldToCamera(shadowPoints[i], camera[i]);
    for (int i = 0; i < 8; ++i) filteredProjectToScreen(camera[i], shadowScreen[i]);
}
