// fastpoint.h -- the view's fast path, one point at a time: camera and screen coordinates and
// placed model points in plain double arithmetic, each result kept only when an error bound proves it
// equal to what the definition gives (worldToCamera, projectToScreen, placeComponent).
//
// The fast path computes the definition's expressions in double, and with a rigorous bound on how
// far its result can lie from the extended one, it keeps a result only when both ends of that bound
// round to the same float (camera coordinates, placed points) or truncate to the same 16-bit integer
// (screen coordinates): then the extended result, lying between them, rounds or truncates to that
// value too. Otherwise the point takes the definition. The bounds are derived beside the candidate
// functions (fastpoint.cpp). The lanes (fastlanes.h) run the same operations several points at a time.
#pragma once

#include "flight/vec3.h"
#include "platform/graphics.h"

// True in a pass whose fast path may be used: switched on, and the rounding the default one. Set by
// beginFastProjection (fastlanes.h), first in updateView.
extern bool fastProjection;

// aimCamera(target, matrix), skipped when the target and the matrix are bit for bit those the last
// call left (an airplane standing still): aimCamera depends on its target alone. Only in a fast pass.
void aimCameraOnce(const Vec3& target, float matrix[3][3]);
// Checks the camera matrix and forms its shared terms; once per pass, after aimCamera.
void useCameraMatrix(const float matrix[3][3]);
// placeComponent(m, right, nose, up, centre), bit for bit.
float fastPlaceComponent(const Vec3& m, float right, float nose, float up, float centre);
// out = worldToCamera(point, matrix of useCameraMatrix), bit for bit.
void fastWorldToCamera(const Vec3& point, Vec3& out);
// out = projectToScreen(c), bit for bit.
void fastProjectToScreen(const Vec3& c, ScreenPoint& out);

// Multiplies the error bounds (1 by default). A tiny factor makes the check accept results it has no
// right to; an infinite one sends every point to the definition, the exact cases too. For the tests.
void setProjectionBoundScale(double scale);
// The double results before the check, each with its bound on the distance to the extended value
// (before that is rounded to float or truncated). False when the pass or the point rules the double
// path out. For the tests, which measure the true distances against the bounds.
struct BoundedValue {
    double value;
    double bound;
};
bool cameraCandidates(const Vec3& point, BoundedValue out[3]);
bool screenCandidates(const Vec3& c, BoundedValue out[2]);
bool placeCandidate(const Vec3& m, float right, float nose, float up, float centre, BoundedValue& out);
// Results (camera and screen conversions, placed components) that kept the double result, and that
// fell back to the definition.
struct ProjectionCounts {
    long kept;
    long fellBack;
};
ProjectionCounts projectionCounts();
void resetProjectionCounts();

// ---- Shared with the lanes, which make the same operations with the same terms ----
namespace fastview {
constexpr double unitRoundoff = 0x1p-53;
constexpr double cameraBoundFactor = 32 * unitRoundoff;
constexpr double screenBoundFactor = 16 * unitRoundoff;
constexpr double placeBoundFactor = 8 * unitRoundoff;
constexpr double belowNormal = 0x1p-1000;     // eta: room for a quotient below the normal range
constexpr double smallestQuotient = 0x1p-1020, largestQuotient = 0x1p1020;
constexpr double truncationRange = 2147483648.0;   // 2^31: both interval ends must lie inside
constexpr double centreX = 320.0;
constexpr double centreY = 110.0;
constexpr double verticalScale = -0.72916666;     // the definition's constant

// This pass's matrix, its three matrix-only cofactors in double, and the determinant as the
// definition rounds it. usable is false when the pass or the matrix rules the bound out.
struct FrameTerms {
    float m[3][3];
    double c12, c02, c01;
    double d;
    double inverseD;      // 1 / d, rounded once
    double cameraBound;   // cameraBoundFactor * boundScale
    double screenBound;   // screenBoundFactor * boundScale
    bool usable;
};
extern FrameTerms frame;
extern double boundScale;
extern ProjectionCounts counts;
}  // namespace fastview
