// projectpoint.cpp -- the definitions of the view's point arithmetic, in extended precision.
#include "view/projectpoint.h"

#include "flight/real.h"
#include "flight/state.h"
#include "view/camera.h"

// The projection centre: the line of sight lands on row 110, in the upper third of the screen.
constexpr float centreX = 320.0f;
constexpr float centreY = 110.0f;
// Up and down the scale is zoom times 350/480 (to eight digits); negative because rows grow downward.
constexpr double verticalScale = -0.72916666;

// One component of a model point placed in the world: ((mx r + my n) + mz u) + p, in extended
// precision, rounded once to the float that is stored.
float placeComponent(const Vec3& m, float right, float nose, float up, float centre) {
    return static_cast<float>(((Extended{m.x} * right + Extended{m.y} * nose) + Extended{m.z} * up) +
                              centre);
}

void placePoints(const Vec3 model[], int n, const Vec3& right, const Vec3& nose, const Vec3& up,
                 const Vec3& centre, Vec3 out[]) {
    for (int i = 0; i < n; ++i) {
        out[i].x = placeComponent(model[i], right.x, nose.x, up.x, centre.x);
        out[i].y = placeComponent(model[i], right.y, nose.y, up.y, centre.y);
        out[i].z = placeComponent(model[i], right.z, nose.z, up.z, centre.z);
    }
}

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

void viewPoints(const Vec3 points[], int n, int depthTested, const float matrix[3][3], Vec3 camera[],
                ScreenPoint screen[]) {
    for (int i = 0; i < n; ++i) {
        worldToCamera(points[i], matrix, camera[i]);
        if (i >= depthTested || !(camera[i].z < 0)) projectToScreen(camera[i], screen[i]);
    }
}
