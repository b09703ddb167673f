// projectpoint.h -- the definitions of the view's point arithmetic: a model point placed in the
// world, and camera points projected to the screen, in extended precision.
//
// updateView takes these, or the fast path that gives their bits (fastpoint.h, fastlanes.h); the
// camera conversion's definition is worldToCamera (camera.h).
#pragma once

#include "flight/vec3.h"
#include "platform/graphics.h"

// One component of a model point placed in the world: ((m.x right + m.y nose) + m.z up) + centre,
// in extended precision, rounded once to the float that is stored.
float placeComponent(const Vec3& m, float right, float nose, float up, float centre);
// out[i] = model[i] placed in the world, each component through placeComponent with that component
// of the right, nose and up axes and of the centre.
void placePoints(const Vec3 model[], int n, const Vec3& right, const Vec3& nose, const Vec3& up,
                 const Vec3& centre, Vec3 out[]);
// Perspective projection of a camera point, centre (320, 110), focal length zoom.
void projectToScreen(const Vec3& c, ScreenPoint& out);
// camera[i] = worldToCamera(points[i], matrix) for i < n, and screen[i] = projectToScreen(camera[i])
// except for the first depthTested points that lie behind the eye (camera z < 0), whose screen points
// are left untouched.
void viewPoints(const Vec3 points[], int n, int depthTested, const float matrix[3][3], Vec3 camera[],
                ScreenPoint screen[]);
