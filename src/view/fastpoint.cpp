// fastpoint.cpp -- the view's fast path, one point at a time: double results kept where an error
// bound proves them equal to the definition's.
//
// Notation: u = 2^-53 is the unit roundoff of double, e = 2^-64 that of the extended format, and
// gamma_n(u) = n u / (1 - n u). With rounding to nearest every operation gives the exact result of its
// operands times (1 + delta), |delta| <= u (double) or <= e (extended), as long as nothing overflows
// or falls below the normal range; the checks below keep the inputs where that holds.
#include "view/fastpoint.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "flight/exact.h"
#include "flight/real.h"
#include "flight/state.h"
#include "view/camera.h"
#include "view/projectpoint.h"

namespace fastview {
FrameTerms frame = {};
double boundScale = 1.0;
ProjectionCounts counts = {0, 0};
}  // namespace fastview

bool fastProjection = false;

namespace {

using namespace fastview;

double cofactor(const float a[3], const float b[3]) {
    return double{a[1]} * b[2] - double{b[1]} * a[2];
}

double expand(double first0, double cof0, double first1, double cof1, double first2, double cof2) {
    return first0 * cof0 - first1 * cof1 + first2 * cof2;
}

// The low 16 bits of v truncated, when the interval v -/+ bound proves them; false otherwise.
bool keepTruncated(double v, double bound, std::int16_t& out) {
    const double lo = v - bound, hi = v + bound;
    if (!(lo > -truncationRange && hi < truncationRange)) return false;   // also NaN
    const auto a = static_cast<std::int32_t>(lo), b = static_cast<std::int32_t>(hi);
    if (a != b) return false;
    out = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(a)));
    return true;
}

}  // namespace

void setProjectionBoundScale(double scale) { boundScale = scale; }
ProjectionCounts projectionCounts() { return counts; }
void resetProjectionCounts() { counts = {0, 0}; }

void useCameraMatrix(const float matrix[3][3]) {
    std::memcpy(frame.m, matrix, sizeof frame.m);
    frame.usable = false;
    if (!fastProjection) return;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(matrix[i][j]) <= 1.0f)) return;   // also NaN
    const float* r0 = matrix[0];
    const float* r1 = matrix[1];
    const float* r2 = matrix[2];
    // The determinant exactly as worldToCamera forms it: extended, expanded along the first column.
    const Extended e12 = Extended{r1[1]} * r2[2] - Extended{r2[1]} * r1[2];
    const Extended e02 = Extended{r0[1]} * r2[2] - Extended{r2[1]} * r0[2];
    const Extended e01 = Extended{r0[1]} * r1[2] - Extended{r1[1]} * r0[2];
    frame.d = static_cast<double>(r0[0] * e12 - r1[0] * e02 + r2[0] * e01);
    if (!(std::fabs(frame.d) >= 0.5 && std::fabs(frame.d) <= 2.0)) return;
    frame.inverseD = 1.0 / frame.d;
    frame.c12 = cofactor(r1, r2);
    frame.c02 = cofactor(r0, r2);
    frame.c01 = cofactor(r0, r1);
    frame.cameraBound = cameraBoundFactor * boundScale;
    frame.screenBound = screenBoundFactor * boundScale;
    frame.usable = true;
}

// The last aim: the target and the matrix it gave (valid only if made in the default rounding).
struct LastAim {
    Vec3 target;
    float matrix[3][3];
    bool valid;
};
LastAim lastAim = {};

void aimCameraOnce(const Vec3& target, float matrix[3][3]) {
    if (fastProjection && lastAim.valid && std::memcmp(&target, &lastAim.target, sizeof target) == 0 &&
        std::memcmp(matrix, lastAim.matrix, sizeof lastAim.matrix) == 0)
        return;   // the same target gives the same matrix, which is still there
    aimCamera(target, matrix);
    lastAim.valid = fastProjection;
    lastAim.target = target;
    std::memcpy(lastAim.matrix, matrix, sizeof lastAim.matrix);
}

// Model points placed in the world (placeComponent): ((mx r + my n) + mz u) + p with float inputs. The
// products are exact in both formats; the three sums round once each, so with A = |mx r| + |my n| +
// |mz u| + |p| the two results differ by at most (gamma_3(u) + gamma_3(e)) A <= 3.01 u A. The bound
// used is 8 u A (covering again its own rounding and that of the interval ends); the float is kept as
// for the camera coordinates. Every nonzero product is at least 2^-298, so nothing is subnormal.
bool placeCandidate(const Vec3& m, float right, float nose, float up, float centre, BoundedValue& out) {
    if (!fastProjection) return false;
    const double a = double{m.x} * right, b = double{m.y} * nose, c = double{m.z} * up;
    out.value = ((a + b) + c) + centre;
    out.bound = placeBoundFactor * boundScale *
                (std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(double{centre}));
    return true;
}

float fastPlaceComponent(const Vec3& m, float right, float nose, float up, float centre) {
    BoundedValue v;
    float kept;
    if (placeCandidate(m, right, nose, up, centre, v)) {
        if (keepFloat(v.value, v.bound, kept)) {
            ++counts.kept;
            return kept;
        }
        // Near zero (an airplane on the centre line, say) the interval cannot decide; but when none of
        // the three sums rounded, the double value is the exact one, and so is the extended value:
        // the same operations on the same exact products, with the same sign rules for a zero.
        const double a = double{m.x} * right, b = double{m.y} * nose, c = double{m.z} * up;
        const double ab = a + b, abc = ab + c;
        if (v.bound < std::numeric_limits<double>::infinity() && exactSum(a, b, ab) && exactSum(ab, c, abc) &&
            exactSum(abc, centre, v.value)) {
            ++counts.kept;
            return static_cast<float>(v.value);
        }
    }
    ++counts.fellBack;
    return placeComponent(m, right, nose, up, centre);
}

// Camera coordinates (worldToCamera). The matrix entries are floats of magnitude at most 1 (sines,
// cosines and their products; checked once a frame), the point's components are floats. A product of
// two floats is exact in both formats (48 significant bits). Each coordinate is N / d with
//   N = f0 c0 - f1 c1 + f2 c2,  c = a b' - b a'   (a 2 x 2 cofactor),
// evaluated in the same order by both paths; the determinant d is formed once a frame in extended
// precision exactly as the definition forms it and rounded to the same double, so both paths
// divide by the same d. Every term of N passes through at most four roundings (the cofactor's
// difference, the product, two sums), so with A the sum of the magnitudes of the products in a
// cofactor, |N_computed - N| <= gamma_4 * sum |f_i| A_i. In every one of the three numerators the
// f_i and the cofactor entries are one point component and matrix entries, or matrix entries alone,
// so sum |f_i| A_i <= 2 S with S = |x| + |y| + |z| of the point. Hence
//   |N_double - N_extended| <= (gamma_4(u) + gamma_4(e)) 2 S <= 8.1 u S,
// The definition divides by d; the fast path multiplies by 1/d rounded once (two roundings,
// |q - N/d| <= 2.01 u |q|; e |q| for the extended division), so
//   |q_double - q_extended| <= 8.1 u S / |d| + 2.02 u |q_double|.
// The bound used is 32 u (S / |d| + |q|): a factor of three and more above this, which also covers the
// rounding of the bound itself and of the two interval ends q -/+ bound. A coordinate is kept when the
// two ends round to the same float and do not straddle zero (so the sign of a zero never depends on
// which path ran). In a computed N every value is a multiple of 2^-600 or zero and |d| is near 1, so
// nothing falls into the subnormal range; the float inputs are below 2^128, so nothing overflows.
bool cameraCandidates(const Vec3& point, BoundedValue out[3]) {
    if (!frame.usable) return false;
    const float* r0 = frame.m[0];
    const float* r1 = frame.m[1];
    const float* r2 = frame.m[2];
    const float p[3] = {point.x, point.y, point.z};
    const double w = frame.inverseD;
    const double x = expand(p[0], frame.c12, r1[0], cofactor(p, r2), r2[0], cofactor(p, r1)) * w;
    const double y = expand(r0[0], cofactor(p, r2), p[0], frame.c02, r2[0], cofactor(r0, p)) * w;
    const double z = expand(r0[0], cofactor(r1, p), r1[0], cofactor(r0, p), p[0], frame.c01) * w;
    const double reach =
        (std::fabs(double{p[0]}) + std::fabs(double{p[1]}) + std::fabs(double{p[2]})) * std::fabs(w);
    const double k = frame.cameraBound;
    out[0] = {x, k * (reach + std::fabs(x))};
    out[1] = {y, k * (reach + std::fabs(y))};
    out[2] = {z, k * (reach + std::fabs(z))};
    return true;
}

// Screen coordinates (projectToScreen): the definition forms q = c.z / zoom in extended and rounds
// it to double, q_extended = Q (1 + e1)(1 + u1) with Q = c.z / zoom, then t = c.x / q in extended,
// X = t + 320, and y alike with s = (c.y / q) * (-0.72916666) and Y = s + 110. The double path
// multiplies instead by the reciprocal w = zoom / c.z rounded once: t_double = T (1 + u2)(1 + u3) with
// T = c.x / Q the exact quotient, while t_extended = T (1 + e2) / ((1 + e1)(1 + u1)). With w normal
// (checked: 2^-1020 <= |w| <= 2^1020, so Q and q are normal too) the two differ by at most
// (gamma_2(u) + gamma_3(e) + u) |T| <= 3.03 u |t_double|; the sum adds
// 1.01 u |X| and the product for y another 1.01 u |s| <= 1.01 u |t|. So
//   |X_double - X_extended| <= 3.02 u |t| + 1.01 u |X| + eta,  |Y_double - Y_extended| <= 4.1 u |t| + 1.01 u |Y| + eta,
// where eta = 2^-1000 covers a t that falls below the normal range. The bound used is
// 16 u (|t| + |X|) + eta (and the same with Y): a factor of three and more, again covering its own
// rounding and that of the interval ends. A coordinate is kept when both ends of its interval lie
// within +-2^31 and truncate to the same whole number; its low 16 bits are then what truncToInt16 of
// the extended value gives. Anything else (depth 0, zoom 0 or infinite, NaN, points off at 2^31
// pixels) falls back.
bool screenCandidates(const Vec3& c, BoundedValue out[2]) {
    if (!frame.usable) return false;
    const double w = zoom / double{c.z};
    const double size = std::fabs(w);
    if (!(size >= smallestQuotient && size <= largestQuotient)) return false;
    const double tx = double{c.x} * w;
    const double x = tx + centreX;
    const double ty = double{c.y} * w;
    const double y = ty * verticalScale + centreY;
    const double k = frame.screenBound;
    // A point straight ahead across or up: 0 times the reciprocal and the centre added are exact in
    // both paths (the extended one divides 0 by a normal q), so the centre itself is proven.
    // (Their bound is 0 times the scale, so that an infinite scale still sends them back.)
    out[0] = {x, c.x == 0 ? 0 * k : k * (std::fabs(tx) + std::fabs(x)) + belowNormal};
    out[1] = {y, c.y == 0 ? 0 * k : k * (std::fabs(ty) + std::fabs(y)) + belowNormal};
    return true;
}

void fastWorldToCamera(const Vec3& point, Vec3& out) {
    BoundedValue v[3];
    Vec3 kept;
    if (cameraCandidates(point, v) && keepFloat(v[0].value, v[0].bound, kept.x) &&
        keepFloat(v[1].value, v[1].bound, kept.y) && keepFloat(v[2].value, v[2].bound, kept.z)) {
        out = kept;
        ++counts.kept;
        return;
    }
    ++counts.fellBack;
    worldToCamera(point, frame.m, out);
}

void fastProjectToScreen(const Vec3& c, ScreenPoint& out) {
    BoundedValue v[2];
    ScreenPoint kept;
    if (screenCandidates(c, v) && keepTruncated(v[0].value, v[0].bound, kept.x) &&
        keepTruncated(v[1].value, v[1].bound, kept.y)) {
        out = kept;
        ++counts.kept;
        return;
    }
    ++counts.fellBack;
    projectToScreen(c, out);
}
