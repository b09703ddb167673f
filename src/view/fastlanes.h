// fastlanes.h -- the view's fast path for whole groups of points, and its switch.
//
// The group functions give, for a whole array of points, the definitions' bits (worldToCamera,
// projectToScreen, placeComponent), several points at a time (two doubles a vector register, four
// with AVX2 where the processor has it): each lane computes exactly what the point-by-point fast path
// computes (fastpoint.h), all lanes' intervals are checked together, and only the lanes that fail take
// the definition. Results and counts are those of the point-by-point fast path.
#pragma once

#include "flight/vec3.h"
#include "platform/graphics.h"
#include "view/fastpoint.h"

// The view's one switch: the definitions alone, or the fast path point by point, in pairs or in quads.
// By default the widest this build and processor offer (quads only on x86-64 with AVX2; pairs on
// x86-64 and aarch64; point by point elsewhere, the browser build among them).
enum class ProjectionPath { definition, pointByPoint, pairs, quads };
ProjectionPath widestProjectionPath();
// One wider than the widest is clamped. For the tests and the benchmark.
void setProjectionPath(ProjectionPath path);
ProjectionPath projectionPath();

// First in every updateView: sets fastProjection (the switch on, the rounding mode the default one)
// and returns it.
bool beginFastProjection();
// beginFastProjection and useCameraMatrix at once (for the tests).
void beginFastFrame(const float matrix[3][3]);

// out[i] = worldToCamera(points[i], matrix of useCameraMatrix) for i < n, bit for bit.
void fastWorldToCameraGroup(const Vec3 points[], int n, Vec3 out[]);
// out[i] = projectToScreen(c[i]) for i < n where wanted is null or wanted[i]; the rest untouched.
void fastProjectToScreenGroup(const Vec3 c[], int n, const bool wanted[], ScreenPoint out[]);
// viewPoints (projectpoint.h) with the matrix of useCameraMatrix, bit for bit: camera[i] =
// worldToCamera(points[i]) for i < n, and screen[i] = projectToScreen(camera[i]) except for the first
// depthTested points that lie behind the eye, whose screen points are left untouched.
void fastViewPoints(const Vec3 points[], int n, int depthTested, Vec3 camera[], ScreenPoint screen[]);
// placePoints (projectpoint.h), bit for bit (out apart from model).
void fastPlacePoints(const Vec3 model[], int n, const Vec3& right, const Vec3& nose, const Vec3& up,
                     const Vec3& centre, Vec3 out[]);
