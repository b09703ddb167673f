// fastprojection.h -- the camera and screen coordinates in plain double arithmetic, each result kept
// only when an error bound proves it equal to what the extended-precision path gives.
//
// The extended path (worldToCamera, projectToScreen) stays the definition. The double path computes
// the same expressions, and with a rigorous bound on how far its result can lie from the extended
// one, it keeps a result only when both ends of that bound round to the same float (camera
// coordinates) or truncate to the same 16-bit integer (screen coordinates): then the extended result,
// lying between them, rounds or truncates to that value too. Otherwise the point takes the extended
// path. The double path runs only while the rounding mode is the default (checked once a frame).
// Called by updateView; the switches are for the tests and the benchmark.
//
// The group functions do the same for a whole array of points, several points at a time (two doubles
// a vector register, four with AVX2 where the processor has it): each lane computes exactly what the
// point-by-point function computes, all lanes' intervals are checked together, and only the lanes that
// fail take the extended path. Results and counts are those of the point-by-point functions.
#pragma once

#include "flight/vec3.h"
#include "platform/graphics.h"

// Checks the rounding mode; once per pass, first in updateView.
void beginFilteredPass();
// aimCamera(target, matrix), skipped when the target and the matrix are bit for bit those the last
// call left (an airplane standing still): aimCamera depends on its target alone. Only in the default
// rounding and with the double path on.
void aimCameraOnce(const Vec3& target, float matrix[3][3]);
// Checks the camera matrix and forms its shared terms; once per pass, after aimCamera.
void useCameraMatrix(const float matrix[3][3]);
// Both at once (for the tests).
void beginFilteredFrame(const float matrix[3][3]);
// placeComponent(m, right, nose, up, centre), bit for bit.
float filteredPlaceComponent(const Vec3& m, float right, float nose, float up, float centre);
// out = worldToCamera(point, matrix) of beginFilteredFrame, bit for bit.
void filteredWorldToCamera(const Vec3& point, Vec3& out);
// out = projectToScreen(c), bit for bit.
void filteredProjectToScreen(const Vec3& c, ScreenPoint& out);

// out[i] = worldToCamera(points[i], matrix of useCameraMatrix) for i < n, bit for bit.
void filteredWorldToCameraGroup(const Vec3 points[], int n, Vec3 out[]);
// out[i] = projectToScreen(c[i]) for i < n where wanted is null or wanted[i]; the rest untouched.
void filteredProjectToScreenGroup(const Vec3 c[], int n, const bool wanted[], ScreenPoint out[]);
// Both steps at once: camera[i] = worldToCamera(points[i]) for i < n, and screen[i] =
// projectToScreen(camera[i]) except for the first depthTested points that lie behind the eye (camera
// z < 0), whose screen points are left untouched.
void filteredViewGroup(const Vec3 points[], int n, int depthTested, Vec3 camera[], ScreenPoint screen[]);
// out[i] = the model point model[i] placed in the world, each component through placeComponent with
// that component of the right, nose and up axes and of the centre, bit for bit (out apart from model).
void filteredPlacePoints(const Vec3 model[], int n, const Vec3& right, const Vec3& nose, const Vec3& up,
                         const Vec3& centre, Vec3 out[]);

// How many points the group functions take at a time: single runs the point-by-point functions.
enum class ProjectionLanes { single, pairs, quads };
// The widest this build and processor offer (quads only on x86-64 with AVX2; chosen once).
ProjectionLanes widestProjectionLanes();
// The width the group functions use (the widest by default); one wider than the widest is clamped.
// For the tests and the benchmark.
void setProjectionLanes(ProjectionLanes lanes);
ProjectionLanes projectionLanes();

// On (the default): the double path with its bound; off: every point takes the extended path.
void setFilteredProjection(bool on);
// Multiplies the error bounds (1 by default). A tiny factor makes the check accept results it has no
// right to; an infinite one sends every point to the extended path, the exact cases too. For the tests.
void setProjectionBoundScale(double scale);
// The double results before the check, each with its bound on the distance to the extended value
// (before that is rounded to float or truncated). False when the frame or the point rules the double
// path out. For the tests, which measure the true distances against the bounds.
struct BoundedValue {
    double value;
    double bound;
};
bool cameraCandidates(const Vec3& point, BoundedValue out[3]);
bool screenCandidates(const Vec3& c, BoundedValue out[2]);
bool placeCandidate(const Vec3& m, float right, float nose, float up, float centre, BoundedValue& out);
// Points (camera and screen conversions) that kept the double result, and that fell back.
struct FilterCounts {
    long kept;
    long fellBack;
};
FilterCounts filterCounts();
void resetFilterCounts();
