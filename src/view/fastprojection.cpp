// fastprojection.cpp -- camera and screen coordinates in double arithmetic, kept only where an error
// bound proves them equal to the extended-precision results.
//
// Notation: u = 2^-53 is the unit roundoff of double, e = 2^-64 that of the extended format, and
// gamma_n(u) = n u / (1 - n u). With rounding to nearest every operation gives the exact result of its
// operands times (1 + delta), |delta| <= u (double) or <= e (extended), as long as nothing overflows
// or falls below the normal range; the checks below keep the inputs where that holds.
//
// Camera coordinates (worldToCamera). The matrix entries are floats of magnitude at most 1 (sines,
// cosines and their products; checked once a frame), the point's components are floats. A product of
// two floats is exact in both formats (48 significant bits). Each coordinate is N / d with
//   N = f0 c0 - f1 c1 + f2 c2,  c = a b' - b a'   (a 2 x 2 cofactor),
// evaluated in the same order by both paths; the determinant d is formed once a frame in extended
// precision exactly as the extended path forms it and rounded to the same double, so both paths
// divide by the same d. Every term of N passes through at most four roundings (the cofactor's
// difference, the product, two sums), so with A the sum of the magnitudes of the products in a
// cofactor, |N_computed - N| <= gamma_4 * sum |f_i| A_i. In every one of the three numerators the
// f_i and the cofactor entries are one point component and matrix entries, or matrix entries alone,
// so sum |f_i| A_i <= 2 S with S = |x| + |y| + |z| of the point. Hence
//   |N_double - N_extended| <= (gamma_4(u) + gamma_4(e)) 2 S <= 8.1 u S,
// The extended path divides by d; the double path multiplies by 1/d rounded once (two roundings,
// |q - N/d| <= 2.01 u |q|; e |q| for the extended division), so
//   |q_double - q_extended| <= 8.1 u S / |d| + 2.02 u |q_double|.
// The bound used is 32 u (S / |d| + |q|): a factor of three and more above this, which also covers the
// rounding of the bound itself and of the two interval ends q -/+ bound. A coordinate is kept when the
// two ends round to the same float and do not straddle zero (so the sign of a zero never depends on
// which path ran). In a computed N every value is a multiple of 2^-600 or zero and |d| is near 1, so
// nothing falls into the subnormal range; the float inputs are below 2^128, so nothing overflows.
//
// Screen coordinates (projectToScreen): the extended path forms q = c.z / zoom in extended and rounds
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
//
// Model points placed in the world (placeComponent): ((mx r + my n) + mz u) + p with float inputs. The
// products are exact in both formats; the three sums round once each, so with A = |mx r| + |my n| +
// |mz u| + |p| the two results differ by at most (gamma_3(u) + gamma_3(e)) A <= 3.01 u A. The bound
// used is 8 u A (covering again its own rounding and that of the interval ends); the float is kept as
// for the camera coordinates. Every nonzero product is at least 2^-298, so nothing is subnormal.
#include "view/fastprojection.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__i386__)
#include <xmmintrin.h>
#endif

#include "flight/filtered.h"
#include "flight/real.h"
#include "flight/state.h"
#include "view/camera.h"
#include "view/projection.h"

namespace {

constexpr double unitRoundoff = 0x1p-53;
constexpr double cameraBoundFactor = 32 * unitRoundoff;
constexpr double screenBoundFactor = 16 * unitRoundoff;
constexpr double placeBoundFactor = 8 * unitRoundoff;
constexpr double belowNormal = 0x1p-1000;     // eta: room for a quotient below the normal range
constexpr double smallestQuotient = 0x1p-1020, largestQuotient = 0x1p1020;
constexpr double truncationRange = 2147483648.0;   // 2^31: both interval ends must lie inside
constexpr double centreX = 320.0;
constexpr double centreY = 110.0;
constexpr double verticalScale = -0.72916666;     // the extended path's constant

bool enabled = true;
double boundScale = 1.0;
bool passUsable = false;   // the double path is allowed in this pass (switch and rounding mode)
FilterCounts counts = {0, 0};

// This frame's matrix, its three matrix-only cofactors in double, and the determinant as the
// extended path rounds it. usable is false when the rounding mode or the matrix rules the bound out.
struct FrameTerms {
    float m[3][3];
    double c12, c02, c01;
    double d;
    double inverseD;      // 1 / d, rounded once
    double cameraBound;   // cameraBoundFactor * boundScale
    double screenBound;   // screenBoundFactor * boundScale
    bool usable;
};
FrameTerms frame = {};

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

void setFilteredProjection(bool on) { enabled = on; }
void setProjectionBoundScale(double scale) { boundScale = scale; }
FilterCounts filterCounts() { return counts; }
void resetFilterCounts() { counts = {0, 0}; }

void beginFilteredPass() { passUsable = enabled && defaultRounding(); }

void useCameraMatrix(const float matrix[3][3]) {
    std::memcpy(frame.m, matrix, sizeof frame.m);
    frame.usable = false;
    if (!passUsable) return;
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
    if (passUsable && lastAim.valid && std::memcmp(&target, &lastAim.target, sizeof target) == 0 &&
        std::memcmp(matrix, lastAim.matrix, sizeof lastAim.matrix) == 0)
        return;   // the same target gives the same matrix, which is still there
    aimCamera(target, matrix);
    lastAim.valid = passUsable;
    lastAim.target = target;
    std::memcpy(lastAim.matrix, matrix, sizeof lastAim.matrix);
}

void beginFilteredFrame(const float matrix[3][3]) {
    beginFilteredPass();
    useCameraMatrix(matrix);
}

bool placeCandidate(const Vec3& m, float right, float nose, float up, float centre, BoundedValue& out) {
    if (!passUsable) return false;
    const double a = double{m.x} * right, b = double{m.y} * nose, c = double{m.z} * up;
    out.value = ((a + b) + c) + centre;
    out.bound = placeBoundFactor * boundScale *
                (std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(double{centre}));
    return true;
}

float filteredPlaceComponent(const Vec3& m, float right, float nose, float up, float centre) {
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

void filteredWorldToCamera(const Vec3& point, Vec3& out) {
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

void filteredProjectToScreen(const Vec3& c, ScreenPoint& out) {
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

// ---- Several points at a time ----
//
// Each lane runs the point-by-point candidate code's operations in the same order, in plain IEEE
// double (vector products, sums, quotients and conversions round exactly like scalar ones; no fused
// multiply-add anywhere), and the interval checks are the same comparisons: keepFloat compares the two
// ends rounded to float and widened back (exact), keepTruncated the two ends' whole parts (truncated to
// 32-bit integers and widened back, after the lanes outside +-2^31 or NaN are set to 0 so that no
// conversion leaves its range; with AVX rounded toward zero in double). The lanes are GCC vector types:
// SSE2 on x86-64, NEON on aarch64; the AVX2 functions are compiled for that processor alone and chosen
// at run time. Elsewhere (the browser build) the group functions run point by point. Only the lanes
// that fail go on to the extended path, through the same calls and counts as point by point.

#if defined(__x86_64__) || defined(__aarch64__)
#define AEROVANT_PROJECTION_LANES 1
#endif
#if defined(__x86_64__)
#define AEROVANT_PROJECTION_QUADS 1
#endif

namespace {

ProjectionLanes widest() {
#if defined(AEROVANT_PROJECTION_QUADS)
    static const ProjectionLanes found = [] {
        __builtin_cpu_init();   // this may run before the constructors that would do it
        return __builtin_cpu_supports("avx2") ? ProjectionLanes::quads : ProjectionLanes::pairs;
    }();
    return found;
#elif defined(AEROVANT_PROJECTION_LANES)
    return ProjectionLanes::pairs;
#else
    return ProjectionLanes::single;
#endif
}

ProjectionLanes chosenLanes = widest();

}  // namespace

ProjectionLanes widestProjectionLanes() { return widest(); }
void setProjectionLanes(ProjectionLanes lanes) { chosenLanes = lanes > widest() ? widest() : lanes; }
ProjectionLanes projectionLanes() { return chosenLanes; }

#if defined(AEROVANT_PROJECTION_LANES)

#pragma GCC diagnostic ignored "-Wpsabi"   // the four-lane helpers are only ever inlined into AVX2 code

namespace {

// The largest group taken in one go (the 34 view points; a multiple of four lanes); longer arrays are
// done in such pieces.
constexpr int pieceSize = 36;

typedef double Pair __attribute__((vector_size(16)));
typedef long long PairMask __attribute__((vector_size(16)));
typedef float PairFloats __attribute__((vector_size(8)));
typedef int PairInts __attribute__((vector_size(8)));
typedef double Quad __attribute__((vector_size(32)));
typedef long long QuadMask __attribute__((vector_size(32)));

template <class D>
struct LaneTypes;
template <>
struct LaneTypes<Pair> {
    using Mask = PairMask;
    static constexpr int count = 2;
};
template <>
struct LaneTypes<Quad> {
    using Mask = QuadMask;
    static constexpr int count = 4;
};

// The helpers are always inlined, so that in the AVX2 functions they become AVX2 code too.
#define LANE_INLINE __attribute__((always_inline)) inline

// One coordinate of count points, widened to double, built in registers (not read back from columns
// just written, which would wait for the stores).
template <class D>
LANE_INLINE D gather(const Vec3* points, float Vec3::*coordinate) {
    D v;
    for (int j = 0; j < LaneTypes<D>::count; ++j) v[j] = points[j].*coordinate;
    return v;
}

// The group of lanes from i on: the points themselves, or when fewer than a group remain, a copy padded
// with (0, 0, 1), which every path handles without a division by zero.
struct LaneGroup {
    Vec3 padded[4];
    const Vec3* at(const Vec3 points[], int n, int i, int count) {
        if (i + count <= n) return points + i;
        for (int j = 0; j < count; ++j) padded[j] = i + j < n ? points[i + j] : Vec3{0, 0, 1};
        return padded;
    }
};

template <class D>
LANE_INLINE D load(const double* p) {
    D v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
LANE_INLINE void store(void* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

template <class V, class S>
LANE_INLINE V splat(S s) {
    V v;
    for (int i = 0; i < static_cast<int>(sizeof v / sizeof s); ++i) v[i] = s;
    return v;
}

template <class D>
LANE_INLINE D absolute(D v) {
    using Mask = typename LaneTypes<D>::Mask;
    return (D)((Mask)v & splat<Mask>(0x7FFFFFFFFFFFFFFFll));
}

// a where the mask is set, b elsewhere.
template <class D>
LANE_INLINE D choose(typename LaneTypes<D>::Mask m, D a, D b) {
    using Mask = typename LaneTypes<D>::Mask;
    return (D)(((Mask)a & m) | ((Mask)b & ~m));
}

// Every lane rounded to float and widened back (exact); truncated to a 32-bit integer (the lane must
// lie inside +-2^31) and widened back. On x86-64 the conversion instructions are named, as GCC splits
// the generic conversions of four lanes into halves. (The AVX2 ones cannot be forced inline into the
// helpers, which are not AVX2 functions themselves; the AVX2 functions that use them are flattened.)
LANE_INLINE Pair throughFloat(Pair v) {
#if defined(__x86_64__)
    return (Pair)_mm_cvtps_pd(_mm_cvtpd_ps((__m128d)v));
#else
    return __builtin_convertvector(__builtin_convertvector(v, PairFloats), Pair);
#endif
}
// (The lanes outside +-2^31 are set to 0 first: their conversion would have no defined result.)
LANE_INLINE Pair throughInt(Pair v, PairMask inside) {
    const Pair kept = (Pair)((PairMask)v & inside);
#if defined(__x86_64__)
    return (Pair)_mm_cvtepi32_pd(_mm_cvttpd_epi32((__m128d)kept));
#else
    return __builtin_convertvector(__builtin_convertvector(kept, PairInts), Pair);
#endif
}
#if defined(AEROVANT_PROJECTION_QUADS) && defined(__clang__)
// Clang lowers the generic conversions of four lanes well, and would not call an AVX2 function from
// the helpers at all.
typedef float QuadFloats __attribute__((vector_size(16)));
typedef int QuadInts __attribute__((vector_size(16)));
LANE_INLINE Quad throughFloat(Quad v) {
    return __builtin_convertvector(__builtin_convertvector(v, QuadFloats), Quad);
}
LANE_INLINE Quad throughInt(Quad v, QuadMask inside) {
    const Quad kept = (Quad)((QuadMask)v & inside);
    return __builtin_convertvector(__builtin_convertvector(kept, QuadInts), Quad);
}
#elif defined(AEROVANT_PROJECTION_QUADS)
__attribute__((target("avx2"))) inline Quad throughFloat(Quad v) {
    return (Quad)_mm256_cvtps_pd(_mm256_cvtpd_ps((__m256d)v));
}
// With AVX the whole part is taken in double (the same value as the integer's, -0 for the lanes in
// (-1, 0), which compares equal to 0), in one instruction.
__attribute__((target("avx2"))) inline Quad throughInt(Quad v, QuadMask) {
    return (Quad)_mm256_round_pd((__m256d)v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}
#endif

// keepFloat for every lane: the value (the float, widened) where ok stays set.
template <class D>
LANE_INLINE D keepFloats(D q, D bound, typename LaneTypes<D>::Mask& ok) {
    const D lo = q - bound, hi = q + bound;
    const D zero = splat<D>(0.0);
    const D a = throughFloat(lo), b = throughFloat(hi);
    ok &= ((lo > zero) | (hi < zero)) & (a == b);
    return a;
}

// keepTruncated for every lane: the 32-bit truncation (widened) where ok stays set.
template <class D>
LANE_INLINE D keepTruncations(D v, D bound, typename LaneTypes<D>::Mask& ok) {
    using Mask = typename LaneTypes<D>::Mask;
    const D lo = v - bound, hi = v + bound;
    const Mask inside = (lo > splat<D>(-truncationRange)) & (hi < splat<D>(truncationRange));
    const D a = throughInt(lo, inside), b = throughInt(hi, inside);
    ok &= inside & (a == b);
    return a;
}

// The results of a piece of points in columns of doubles, padded to a whole number of quads, with a
// lane's mask set where its double result is kept: camera coordinates, screen coordinates.
struct Columns {
    alignas(32) double x[pieceSize];
    alignas(32) double y[pieceSize];
    alignas(32) double z[pieceSize];
};
struct KeptColumns {
    Columns value;
    alignas(32) long long kept[3][pieceSize];
};
struct ViewColumns {
    Columns camera;
    alignas(32) double screenX[pieceSize];
    alignas(32) double screenY[pieceSize];
    alignas(32) long long cameraKept[pieceSize];
    alignas(32) long long screenKept[pieceSize];
};

// cameraCandidates and the three keepFloat, lane by lane, and then (screen) screenCandidates and the
// two keepTruncated on the camera coordinates just found, as floats: a lane whose camera coordinates
// are not kept must redo its screen coordinates from the extended ones. Without camera, the points
// are camera points already (n need not be a multiple of the lane count).
template <class D, bool camera, bool screen>
LANE_INLINE void viewLanes(const Vec3 points[], int n, ViewColumns& out) {
    using Mask = typename LaneTypes<D>::Mask;
    const float* r0 = frame.m[0];
    const float* r1 = frame.m[1];
    const float* r2 = frame.m[2];
    const D r00 = splat<D>(double{r0[0]}), r01 = splat<D>(double{r0[1]}), r02 = splat<D>(double{r0[2]});
    const D r10 = splat<D>(double{r1[0]}), r11 = splat<D>(double{r1[1]}), r12 = splat<D>(double{r1[2]});
    const D r20 = splat<D>(double{r2[0]}), r21 = splat<D>(double{r2[1]}), r22 = splat<D>(double{r2[2]});
    const D c12 = splat<D>(frame.c12), c02 = splat<D>(frame.c02), c01 = splat<D>(frame.c01);
    const D w = splat<D>(frame.inverseD), size = splat<D>(std::fabs(frame.inverseD));
    const D cameraBound = splat<D>(frame.cameraBound);
    const D focal = splat<D>(zoom);
    const D screenBound = splat<D>(frame.screenBound), exactBound = splat<D>(0 * frame.screenBound);
    const D zero = splat<D>(0.0);
    LaneGroup group;
    // Two passes when both steps are taken: each lane's chain of operations is long (the division last
    // of all), and in two shorter loops the processor overlaps more lanes.
    for (int i = 0; camera && i < n; i += LaneTypes<D>::count) {
        const Vec3* p = group.at(points, n, i, LaneTypes<D>::count);
        const D p0 = gather<D>(p, &Vec3::x), p1 = gather<D>(p, &Vec3::y), p2 = gather<D>(p, &Vec3::z);
        const D cofactorP2 = p1 * r22 - r21 * p2;   // cofactor(p, r2)
        const D cofactorP1 = p1 * r12 - r11 * p2;   // cofactor(p, r1)
        const D cofactor0P = r01 * p2 - p1 * r02;   // cofactor(r0, p)
        const D cofactor1P = r11 * p2 - p1 * r12;   // cofactor(r1, p)
        const D x = ((p0 * c12 - r10 * cofactorP2) + r20 * cofactorP1) * w;
        const D y = ((r00 * cofactorP2 - p0 * c02) + r20 * cofactor0P) * w;
        const D z = ((r00 * cofactor1P - r10 * cofactor0P) + p0 * c01) * w;
        const D reach = ((absolute(p0) + absolute(p1)) + absolute(p2)) * size;
        Mask ok = splat<Mask>(-1ll);
        store(out.camera.x + i, keepFloats(x, cameraBound * (reach + absolute(x)), ok));
        store(out.camera.y + i, keepFloats(y, cameraBound * (reach + absolute(y)), ok));
        store(out.camera.z + i, keepFloats(z, cameraBound * (reach + absolute(z)), ok));
        store(out.cameraKept + i, ok);
    }
    for (int i = 0; screen && i < n; i += LaneTypes<D>::count) {
        D cx, cy, cz;
        if (camera) {   // the columns just stored whole, which the loads take straight from the stores
            cx = load<D>(out.camera.x + i);
            cy = load<D>(out.camera.y + i);
            cz = load<D>(out.camera.z + i);
        } else {
            const Vec3* c = group.at(points, n, i, LaneTypes<D>::count);
            cx = gather<D>(c, &Vec3::x);
            cy = gather<D>(c, &Vec3::y);
            cz = gather<D>(c, &Vec3::z);
        }
        const D q = focal / cz;
        const D qSize = absolute(q);
        Mask ok = (qSize >= splat<D>(smallestQuotient)) & (qSize <= splat<D>(largestQuotient));
        const D tx = cx * q;
        const D x = tx + splat<D>(centreX);
        const D ty = cy * q;
        const D y = ty * splat<D>(verticalScale) + splat<D>(centreY);
        const D boundX =
            choose(cx == zero, exactBound, screenBound * (absolute(tx) + absolute(x)) + splat<D>(belowNormal));
        const D boundY =
            choose(cy == zero, exactBound, screenBound * (absolute(ty) + absolute(y)) + splat<D>(belowNormal));
        store(out.screenX + i, keepTruncations(x, boundX, ok));
        store(out.screenY + i, keepTruncations(y, boundY, ok));
        store(out.screenKept + i, ok);
    }
}

// True when every lane of the mask is set (on x86-64 from the lanes' sign bits at once).
template <class M>
LANE_INLINE bool allSet(M m) {
    long long all = -1;
    for (int j = 0; j < static_cast<int>(sizeof m / sizeof all); ++j) all &= m[j];
    return all != 0;
}
#if defined(__x86_64__)
LANE_INLINE bool allSet(PairMask m) { return _mm_movemask_pd((__m128d)m) == 3; }
#endif
#if defined(AEROVANT_PROJECTION_QUADS) && !defined(__clang__)
__attribute__((target("avx2"))) inline bool allSet(QuadMask m) { return _mm256_movemask_pd((__m256d)m) == 15; }
#endif

// exactSum for every lane.
template <class D>
LANE_INLINE typename LaneTypes<D>::Mask exactSums(D a, D b, D s) {
    const D bb = s - a;
    return ((a - (s - bb)) + (b - bb)) == splat<D>(0.0);
}

// placeCandidate and keepFloat for the three components of every model point, lane by lane, and where
// the interval cannot decide, filteredPlaceComponent's exact-sum case; axes[j] holds component j of the
// right, nose and up axes and of the centre.
template <class D>
LANE_INLINE void placeLanes(const Vec3 model[], int n, const float axes[3][4], KeptColumns& out) {
    using Mask = typename LaneTypes<D>::Mask;
    const D k = splat<D>(placeBoundFactor * boundScale);
    D r[3], f[3], u[3], p[3], size[3];
    for (int j = 0; j < 3; ++j) {
        r[j] = splat<D>(double{axes[j][0]});
        f[j] = splat<D>(double{axes[j][1]});
        u[j] = splat<D>(double{axes[j][2]});
        p[j] = splat<D>(double{axes[j][3]});
        size[j] = splat<D>(std::fabs(double{axes[j][3]}));
    }
    double* values[3] = {out.value.x, out.value.y, out.value.z};
    LaneGroup group;
    for (int i = 0; i < n; i += LaneTypes<D>::count) {
        const Vec3* m = group.at(model, n, i, LaneTypes<D>::count);
        const D mx = gather<D>(m, &Vec3::x), my = gather<D>(m, &Vec3::y), mz = gather<D>(m, &Vec3::z);
        for (int j = 0; j < 3; ++j) {
            const D a = mx * r[j], b = my * f[j], c = mz * u[j];
            const D ab = a + b, abc = ab + c, v = abc + p[j];
            const D bound = k * (((absolute(a) + absolute(b)) + absolute(c)) + size[j]);
            Mask ok = splat<Mask>(-1ll);
            const D inInterval = keepFloats(v, bound, ok);
            if (allSet(ok)) {
                store(values[j] + i, inInterval);
                store(out.kept[j] + i, ok);
                continue;
            }
            // filteredPlaceComponent's second chance: no sum rounded, so v is the exact value.
            const Mask exact = (bound < splat<D>(std::numeric_limits<double>::infinity())) & exactSums(a, b, ab) &
                               exactSums(ab, c, abc) & exactSums(abc, p[j], v);
            store(values[j] + i, choose(ok, inInterval, throughFloat(v)));
            store(out.kept[j] + i, ok | exact);
        }
    }
}

template <bool camera, bool screen>
void viewPairs(const Vec3 p[], int n, ViewColumns& out) {
    viewLanes<Pair, camera, screen>(p, n, out);
}
void placePairs(const Vec3 m[], int n, const float axes[3][4], KeptColumns& out) { placeLanes<Pair>(m, n, axes, out); }

#if defined(AEROVANT_PROJECTION_QUADS)
template <bool camera, bool screen>
__attribute__((target("avx2"), flatten)) void viewQuads(const Vec3 p[], int n, ViewColumns& out) {
    viewLanes<Quad, camera, screen>(p, n, out);
}
__attribute__((target("avx2"), flatten)) void placeQuads(const Vec3 m[], int n, const float axes[3][4],
                                                         KeptColumns& out) {
    placeLanes<Quad>(m, n, axes, out);
}
#endif

#if defined(AEROVANT_PROJECTION_QUADS)
bool quads() { return chosenLanes == ProjectionLanes::quads; }
#endif

}  // namespace

#endif  // AEROVANT_PROJECTION_LANES

#if defined(AEROVANT_PROJECTION_LANES)
namespace {

// The lanes of viewLanes for a piece of points at the chosen width.
template <bool camera, bool screen>
void viewPiece(const Vec3 points[], int n, ViewColumns& out) {
#if defined(AEROVANT_PROJECTION_QUADS)
    if (quads()) return viewQuads<camera, screen>(points, n, out);
#endif
    viewPairs<camera, screen>(points, n, out);
}

// Lane i's camera coordinates, kept (each is a float already).
Vec3 keptCameraPoint(const ViewColumns& r, int i) {
    const float c[3] = {static_cast<float>(r.camera.x[i]), static_cast<float>(r.camera.y[i]),
                        static_cast<float>(r.camera.z[i])};
    Vec3 v;
    std::memcpy(&v, c, sizeof v);
    return v;
}

// Lane i's screen coordinates, kept: inside +-2^31 (checked), so the conversion is exact, and its low
// 16 bits are what truncToInt16 gives.
ScreenPoint keptScreenPoint(const ViewColumns& r, int i) {
    const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(r.screenX[i]));
    const auto y = static_cast<std::uint32_t>(static_cast<std::int32_t>(r.screenY[i]));
    return ScreenPoint{static_cast<std::int16_t>(static_cast<std::uint16_t>(x)),
                       static_cast<std::int16_t>(static_cast<std::uint16_t>(y))};
}

bool lanesUsable() { return chosenLanes != ProjectionLanes::single && frame.usable; }

}  // namespace
#endif

void filteredWorldToCameraGroup(const Vec3 points[], int n, Vec3 out[]) {
#if defined(AEROVANT_PROJECTION_LANES)
    if (lanesUsable()) {
        for (int start = 0; start < n; start += pieceSize) {
            const int count = n - start < pieceSize ? n - start : pieceSize;
            const Vec3* piece = points + start;
            ViewColumns r;
            long kept = 0;   // counted here, not in memory lane by lane (a chain of stores and loads)
            viewPiece<true, false>(piece, count, r);
            bool fallBack = false;
            for (int i = 0; i < count; ++i) {
                if (r.cameraKept[i]) {
                    out[start + i] = keptCameraPoint(r, i);
                    ++kept;
                } else {
                    fallBack = true;
                }
            }
            counts.kept += kept;
            for (int i = 0; fallBack && i < count; ++i) {
                if (r.cameraKept[i]) continue;
                ++counts.fellBack;
                worldToCamera(piece[i], frame.m, out[start + i]);
            }
        }
        return;
    }
#endif
    for (int i = 0; i < n; ++i) filteredWorldToCamera(points[i], out[i]);
}

void filteredProjectToScreenGroup(const Vec3 c[], int n, const bool wanted[], ScreenPoint out[]) {
#if defined(AEROVANT_PROJECTION_LANES)
    if (lanesUsable()) {
        for (int start = 0; start < n; start += pieceSize) {
            const int count = n - start < pieceSize ? n - start : pieceSize;
            const Vec3* piece = c + start;
            ViewColumns r;
            long kept = 0;
            viewPiece<false, true>(piece, count, r);
            bool fallBack = false;
            for (int i = 0; i < count; ++i) {
                if (wanted && !wanted[start + i]) continue;
                if (r.screenKept[i]) {
                    out[start + i] = keptScreenPoint(r, i);
                    ++kept;
                } else {
                    fallBack = true;
                }
            }
            counts.kept += kept;
            for (int i = 0; fallBack && i < count; ++i) {
                if ((wanted && !wanted[start + i]) || r.screenKept[i]) continue;
                ++counts.fellBack;
                projectToScreen(piece[i], out[start + i]);
            }
        }
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        if (!wanted || wanted[i]) filteredProjectToScreen(c[i], out[i]);
}

void filteredViewGroup(const Vec3 points[], int n, int depthTested, Vec3 camera[], ScreenPoint screen[]) {
#if defined(AEROVANT_PROJECTION_LANES)
    if (lanesUsable()) {
        for (int start = 0; start < n; start += pieceSize) {
            const int count = n - start < pieceSize ? n - start : pieceSize;
            const Vec3* piece = points + start;
            ViewColumns r;
            long kept = 0;
            viewPiece<true, true>(piece, count, r);
            // The kept lanes first, in a loop without calls (which keeps the count in a register); then
            // the rest, if any.
            bool fallBack = false;
            for (int i = 0; i < count; ++i) {
                if (!r.cameraKept[i]) {
                    fallBack = true;
                    continue;
                }
                camera[start + i] = keptCameraPoint(r, i);
                ++kept;
                if (start + i < depthTested && r.camera.z[i] < 0) continue;   // the float, widened
                if (r.screenKept[i]) {
                    screen[start + i] = keptScreenPoint(r, i);
                    ++kept;
                } else {
                    fallBack = true;
                }
            }
            counts.kept += kept;
            for (int i = 0; fallBack && i < count; ++i) {
                Vec3& c = camera[start + i];
                if (r.cameraKept[i]) {
                    if (r.screenKept[i] || (start + i < depthTested && c.z < 0)) continue;
                    ++counts.fellBack;
                    projectToScreen(c, screen[start + i]);
                } else {
                    ++counts.fellBack;
                    worldToCamera(piece[i], frame.m, c);
                    // Its own screen conversion: the lanes had other camera coordinates.
                    if (!(start + i < depthTested && c.z < 0)) filteredProjectToScreen(c, screen[start + i]);
                }
            }
        }
        return;
    }
#endif
    for (int i = 0; i < n; ++i) {
        filteredWorldToCamera(points[i], camera[i]);
        if (i >= depthTested || !(camera[i].z < 0)) filteredProjectToScreen(camera[i], screen[i]);
    }
}

void filteredPlacePoints(const Vec3 model[], int n, const Vec3& right, const Vec3& nose, const Vec3& up,
                         const Vec3& centre, Vec3 out[]) {
#if defined(AEROVANT_PROJECTION_LANES)
    if (chosenLanes != ProjectionLanes::single && passUsable) {
        const float axes[3][4] = {{right.x, nose.x, up.x, centre.x},
                                  {right.y, nose.y, up.y, centre.y},
                                  {right.z, nose.z, up.z, centre.z}};
        for (int start = 0; start < n; start += pieceSize) {
            const int count = n - start < pieceSize ? n - start : pieceSize;
            const Vec3* piece = model + start;
            KeptColumns r;
            long kept = 0;   // counted here, not in memory lane by lane (a chain of stores and loads)
            double* values[3] = {r.value.x, r.value.y, r.value.z};
#if defined(AEROVANT_PROJECTION_QUADS)
            if (quads()) placeQuads(piece, count, axes, r);
            else
#endif
                placePairs(piece, count, axes, r);
            bool fallBack = false;
            for (int i = 0; i < count; ++i) {
                float* o[3] = {&out[start + i].x, &out[start + i].y, &out[start + i].z};
                for (int j = 0; j < 3; ++j) {
                    if (r.kept[j][i]) {
                        *o[j] = static_cast<float>(values[j][i]);
                        ++kept;
                    } else {
                        fallBack = true;
                    }
                }
            }
            counts.kept += kept;
            for (int i = 0; fallBack && i < count; ++i) {
                float* o[3] = {&out[start + i].x, &out[start + i].y, &out[start + i].z};
                for (int j = 0; j < 3; ++j) {
                    if (r.kept[j][i]) continue;
                    ++counts.fellBack;
                    *o[j] = placeComponent(piece[i], axes[j][0], axes[j][1], axes[j][2], axes[j][3]);
                }
            }
        }
        return;
    }
#endif
    for (int i = 0; i < n; ++i) {
        const Vec3& m = model[i];
        Vec3& o = out[i];
        o.x = filteredPlaceComponent(m, right.x, nose.x, up.x, centre.x);
        o.y = filteredPlaceComponent(m, right.y, nose.y, up.y, centre.y);
        o.z = filteredPlaceComponent(m, right.z, nose.z, up.z, centre.z);
    }
}
