// fastlanes.cpp -- the view's fast path several points at a time, and its switch.
//
// Each lane runs the point-by-point candidate code's operations in the same order, in plain IEEE
// double (vector products, sums, quotients and conversions round exactly like scalar ones; no fused
// multiply-add anywhere), and the interval checks are the same comparisons as keepFloat and exactSum
// (flight/exact.h): keepFloat compares the two ends rounded to float and widened back (exact),
// keepTruncated the two ends' whole parts (truncated to 32-bit integers and widened back, after the
// lanes outside +-2^31 or NaN are set to 0 so that no conversion leaves its range; with AVX rounded
// toward zero in double). The lanes are GCC vector types: SSE2 on x86-64, NEON on aarch64; the AVX2
// functions are compiled for that processor alone and chosen at run time. Elsewhere (the browser
// build) the group functions run point by point. Only the lanes that fail go on to the definition,
// through the same calls and counts as point by point.
#include "view/fastlanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "flight/exact.h"
#include "flight/state.h"
#include "view/camera.h"
#include "view/projectpoint.h"

// The widths this build offers: pairs on x86-64 (SSE2) and aarch64 (NEON), and quads on x86-64 where
// the processor has AVX2.
#if defined(__x86_64__) || defined(__aarch64__)
#define AEROVANT_PROJECTION_LANES 1
#endif
#if defined(__x86_64__)
#define AEROVANT_PROJECTION_QUADS 1
#include <immintrin.h>
#endif

using namespace fastview;

namespace {

ProjectionPath widest() {
#if defined(AEROVANT_PROJECTION_QUADS)
    static const ProjectionPath found = [] {
        __builtin_cpu_init();   // this may run before the constructors that would do it
        return __builtin_cpu_supports("avx2") ? ProjectionPath::quads : ProjectionPath::pairs;
    }();
    return found;
#elif defined(AEROVANT_PROJECTION_LANES)
    return ProjectionPath::pairs;
#else
    return ProjectionPath::pointByPoint;
#endif
}

ProjectionPath chosenPath = widest();

}  // namespace

ProjectionPath widestProjectionPath() { return widest(); }
void setProjectionPath(ProjectionPath path) { chosenPath = path > widest() ? widest() : path; }
ProjectionPath projectionPath() { return chosenPath; }

bool beginFastProjection() {
    fastProjection = chosenPath != ProjectionPath::definition && defaultRounding();
    return fastProjection;
}

void beginFastFrame(const float matrix[3][3]) {
    beginFastProjection();
    useCameraMatrix(matrix);
}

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
// the interval cannot decide, fastPlaceComponent's exact-sum case; axes[j] holds component j of the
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
            // fastPlaceComponent's second chance: no sum rounded, so v is the exact value.
            const Mask exact = (bound < splat<D>(std::numeric_limits<double>::infinity())) & exactSums(a, b, ab) &
                               exactSums(ab, c, abc) & exactSums(abc, p[j], v);
            store(values[j] + i, choose(ok, inInterval, throughFloat(v)));
            store(out.kept[j] + i, ok | exact);
        }
    }
}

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

// The lanes of viewLanes and placeLanes for a piece of points at the chosen width.
template <bool camera, bool screen>
void viewPiece(const Vec3 points[], int n, ViewColumns& out) {
#if defined(AEROVANT_PROJECTION_QUADS)
    if (chosenPath == ProjectionPath::quads) return viewQuads<camera, screen>(points, n, out);
#endif
    viewLanes<Pair, camera, screen>(points, n, out);
}
void placePiece(const Vec3 model[], int n, const float axes[3][4], KeptColumns& out) {
#if defined(AEROVANT_PROJECTION_QUADS)
    if (chosenPath == ProjectionPath::quads) return placeQuads(model, n, axes, out);
#endif
    placeLanes<Pair>(model, n, axes, out);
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

// The one piece loop of every group function. For each piece of at most pieceSize points,
// lanes(start, count, columns) computes the piece's columns; take(columns, at, i, kept, fallBack)
// stores lane i's kept results as those of point at and counts them in kept, setting fallBack for any
// it did not keep; then, only when some were not kept, redo(columns, at, i) takes the definition for
// lane i's. The kept lanes come first in a loop without calls, which keeps the count in a register.
template <class Columns, class Lanes, class Take, class Redo>
LANE_INLINE void inPieces(int n, Lanes lanes, Take take, Redo redo) {
    for (int start = 0; start < n; start += pieceSize) {
        const int count = n - start < pieceSize ? n - start : pieceSize;
        Columns r;
        lanes(start, count, r);
        long kept = 0;   // counted here, not in memory lane by lane (a chain of stores and loads)
        bool fallBack = false;
        for (int i = 0; i < count; ++i) take(r, start + i, i, kept, fallBack);
        counts.kept += kept;
        for (int i = 0; fallBack && i < count; ++i) redo(r, start + i, i);
    }
}

// The three view group functions in lanes: camera coordinates from world points, screen coordinates
// (of the camera points given, where wanted, or of the camera coordinates just found, except behind
// the eye among the first depthTested), or both. false: the lanes cannot run; nothing was done.
template <bool camera, bool screen>
LANE_INLINE bool viewInLanes(const Vec3 points[], int n, int depthTested, const bool wanted[], Vec3 cameraOut[],
                 ScreenPoint screenOut[]) {
    if (chosenPath < ProjectionPath::pairs || !frame.usable) return false;
    const auto behind = [depthTested](int at, double z) { return at < depthTested && z < 0; };
    inPieces<ViewColumns>(
        n, [&](int start, int count, ViewColumns& r) { viewPiece<camera, screen>(points + start, count, r); },
        [&](const ViewColumns& r, int at, int i, long& kept, bool& fallBack) {
            if constexpr (camera) {
                if (!r.cameraKept[i]) {
                    fallBack = true;
                    return;
                }
                cameraOut[at] = keptCameraPoint(r, i);
                ++kept;
                if (!screen || behind(at, r.camera.z[i])) return;   // the float, widened
            } else if (wanted && !wanted[at]) {
                return;
            }
            if (r.screenKept[i]) {
                screenOut[at] = keptScreenPoint(r, i);
                ++kept;
            } else {
                fallBack = true;
            }
        },
        [&](const ViewColumns& r, int at, int i) {
            if constexpr (camera) {
                Vec3& c = cameraOut[at];
                if (!r.cameraKept[i]) {
                    ++counts.fellBack;
                    worldToCamera(points[at], frame.m, c);
                    // Its own screen conversion: the lanes had other camera coordinates.
                    if (screen && !behind(at, c.z)) fastProjectToScreen(c, screenOut[at]);
                } else if (screen && !r.screenKept[i] && !behind(at, c.z)) {
                    ++counts.fellBack;
                    projectToScreen(c, screenOut[at]);
                }
            } else if ((!wanted || wanted[at]) && !r.screenKept[i]) {
                ++counts.fellBack;
                projectToScreen(points[at], screenOut[at]);
            }
        });
    return true;
}

// fastPlacePoints in lanes. false: the lanes cannot run; nothing was done.
LANE_INLINE bool placeInLanes(const Vec3 model[], int n, const Vec3& right, const Vec3& nose, const Vec3& up,
                  const Vec3& centre, Vec3 out[]) {
    if (chosenPath < ProjectionPath::pairs || !fastProjection) return false;
    const float axes[3][4] = {{right.x, nose.x, up.x, centre.x},
                              {right.y, nose.y, up.y, centre.y},
                              {right.z, nose.z, up.z, centre.z}};
    inPieces<KeptColumns>(
        n, [&](int start, int count, KeptColumns& r) { placePiece(model + start, count, axes, r); },
        [&](const KeptColumns& r, int at, int i, long& kept, bool& fallBack) {
            const double* values[3] = {r.value.x, r.value.y, r.value.z};
            float* o[3] = {&out[at].x, &out[at].y, &out[at].z};
            for (int j = 0; j < 3; ++j) {
                if (r.kept[j][i]) {
                    *o[j] = static_cast<float>(values[j][i]);
                    ++kept;
                } else {
                    fallBack = true;
                }
            }
        },
        [&](const KeptColumns& r, int at, int i) {
            float* o[3] = {&out[at].x, &out[at].y, &out[at].z};
            for (int j = 0; j < 3; ++j) {
                if (r.kept[j][i]) continue;
                ++counts.fellBack;
                *o[j] = placeComponent(model[at], axes[j][0], axes[j][1], axes[j][2], axes[j][3]);
            }
        });
    return true;
}

}  // namespace

#else  // no lanes in this build: the group functions run point by point

namespace {
template <bool camera, bool screen>
bool viewInLanes(const Vec3[], int, int, const bool[], Vec3[], ScreenPoint[]) {
    return false;
}
bool placeInLanes(const Vec3[], int, const Vec3&, const Vec3&, const Vec3&, const Vec3&, Vec3[]) { return false; }
}  // namespace

#endif  // AEROVANT_PROJECTION_LANES

void fastWorldToCameraGroup(const Vec3 points[], int n, Vec3 out[]) {
    if (viewInLanes<true, false>(points, n, 0, nullptr, out, nullptr)) return;
    for (int i = 0; i < n; ++i) fastWorldToCamera(points[i], out[i]);
}

void fastProjectToScreenGroup(const Vec3 c[], int n, const bool wanted[], ScreenPoint out[]) {
    if (viewInLanes<false, true>(c, n, 0, wanted, nullptr, out)) return;
    for (int i = 0; i < n; ++i)
        if (!wanted || wanted[i]) fastProjectToScreen(c[i], out[i]);
}

void fastViewPoints(const Vec3 points[], int n, int depthTested, Vec3 camera[], ScreenPoint screen[]) {
    if (viewInLanes<true, true>(points, n, depthTested, nullptr, camera, screen)) return;
    for (int i = 0; i < n; ++i) {
        fastWorldToCamera(points[i], camera[i]);
        if (i >= depthTested || !(camera[i].z < 0)) fastProjectToScreen(camera[i], screen[i]);
    }
}

void fastPlacePoints(const Vec3 model[], int n, const Vec3& right, const Vec3& nose, const Vec3& up,
                     const Vec3& centre, Vec3 out[]) {
    if (placeInLanes(model, n, right, nose, up, centre, out)) return;
    for (int i = 0; i < n; ++i) {
        const Vec3& m = model[i];
        Vec3& o = out[i];
        o.x = fastPlaceComponent(m, right.x, nose.x, up.x, centre.x);
        o.y = fastPlaceComponent(m, right.y, nose.y, up.y, centre.y);
        o.z = fastPlaceComponent(m, right.z, nose.z, up.z, centre.z);
    }
}
