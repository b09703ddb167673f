// projection.cpp -- places the airplane and its shadow and projects every point to the screen.
#include "view/projection.h"

#include <cmath>

#include "airplane/scenery.h"
#include "airplane/setup.h"
#include "flight/real.h"
#include "flight/state.h"
#include "flight/vec3.h"
#include "view/camera.h"
#include "view/fastlanes.h"
#include "view/projectpoint.h"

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

// The absolute value of a coordinate's whole part, as a 16-bit number (-32768 stays as it is).
static std::int16_t wholeDistance(float coordinate) {
    const std::int16_t whole = truncToInt16(coordinate);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole < 0 ? -whole : whole));
}

// The points converted together: the scenery, the horizon's far point, the airplane, its shadow.
constexpr int sceneryFirst = 0, farPointIndex = 12, airplaneFirst = 13, shadowFirst = 26, viewPointCount = 34;

// Called by the frame loop once per pass, after stepFlight (the axes and position are final) and
// before drawFrame, which reads everything written here.
void updateView() {
    // The fast path where it may be taken (its switch, the rounding mode), or the definitions.
    const bool fast = beginFastProjection();
    if (fast) fastPlacePoints(modelPoints, 13, rightAxis, noseAxis, upAxis, position, worldPoints);
    else placePoints(modelPoints, 13, rightAxis, noseAxis, upAxis, position, worldPoints);

    // The tail plane's and the wing's corners (model points 5 to 12) straight down onto the ice.
    for (int i = 5; i < 13; ++i) {
        shadowPoints[i - 5] = Vec3{worldPoints[i].x, worldPoints[i].y, groundLevel};
    }

    // Draw order from distances to the eye alone (vecLength); equal distances give 0. A square root
    // never reverses the order of two values, so it is taken only where the squares leave it open.
    const double noseTop = vecLengthSquared(worldPoints[0]);
    const double noseBottom = vecLengthSquared(worldPoints[1]), tail = vecLengthSquared(worldPoints[2]);
    viewFromBelow = noseTop > noseBottom && std::sqrt(noseTop) > std::sqrt(noseBottom) ? 1 : 0;
    noseFarther = noseTop > tail && std::sqrt(noseTop) > std::sqrt(tail) ? 1 : 0;

    if (fast) aimCameraOnce(position, cameraMatrix);
    else aimCamera(position, cameraMatrix);

    // The horizon: a far point on the ice along the axis the airplane is farther along (a tie takes
    // y). Its sign does not follow the airplane's, so it may lie behind the eye; it is used all the
    // same, and mirrored through the centre it still gives the horizon's row.
    const std::int16_t alongX = wholeDistance(position.x);
    const std::int16_t alongY = wholeDistance(position.y);
    const Vec3 farPoint = alongX > alongY ? Vec3{horizonDistance, 1, groundLevel}
                                          : Vec3{1, horizonDistance, groundLevel};

    // Every point to camera coordinates and on to the screen, as one group. Scenery behind the eye is
    // marked by x = -1 alone; its y keeps the last projected value. No depth test for the horizon, the
    // airplane and its shadow: the frame drawing decides what to draw.
    Vec3 points[viewPointCount];
    for (int i = 0; i < 12; ++i) points[sceneryFirst + i] = sceneryPoints[i];
    points[farPointIndex] = farPoint;
    for (int i = 0; i < 13; ++i) points[airplaneFirst + i] = worldPoints[i];
    for (int i = 0; i < 8; ++i) points[shadowFirst + i] = shadowPoints[i];
    Vec3 camera[viewPointCount];
    ScreenPoint screen[viewPointCount];
    for (int i = 0; i < 12; ++i) screen[sceneryFirst + i] = sceneryScreen[i];
    if (fast) {
        useCameraMatrix(cameraMatrix);
        fastViewPoints(points, viewPointCount, 12, camera, screen);
    } else {
        viewPoints(points, viewPointCount, 12, cameraMatrix, camera, screen);
    }
    for (int i = 0; i < 12; ++i) {
        sceneryScreen[i] = screen[sceneryFirst + i];
        if (camera[sceneryFirst + i].z < 0) sceneryScreen[i].x = -1;
    }
    const ScreenPoint horizon = screen[farPointIndex];
    horizonY = (horizon.y >= 0 && horizon.y <= lowestHorizonRow) ? horizon.y : 0;
    for (int i = 0; i < 13; ++i) airplaneScreen[i] = screen[airplaneFirst + i];
    for (int i = 0; i < 8; ++i) shadowScreen[i] = screen[shadowFirst + i];
}
