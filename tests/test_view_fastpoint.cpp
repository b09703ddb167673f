// test_view_fastpoint.cpp -- the view's fast path, one point at a time, against its definitions: over
// millions of random points and poses every kept result equals the extended one, and the true
// distance to the extended value stays inside the bound (camera and screen coordinates, placed model
// points); an infinite bound sends every point back, a bound made too small is caught by the
// distance check, and the exact cases the interval cannot decide are kept.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>

#include "support/fixture.h"
#include "projection_random.h"
#include "flight/real.h"
#include "flight/state.h"
#include "view/camera.h"
#include "view/fastlanes.h"
#include "view/projectpoint.h"
#include "view/projection.h"

namespace {

// Fewer under the sanitizers and with the software extended type (slower by far, and run under an
// emulator for other processors).
#if defined(__SANITIZE_ADDRESS__) || !AEROVANT_EXTENDED_IS_NATIVE
constexpr int poses = 200;
#else
constexpr int poses = 4000;
#endif
constexpr int pointsPerPose = 500;   // with two conversions each: 4 million in the release build

// The extended values the filter's bounds are about: worldToCamera's quotients and projectToScreen's
// coordinates before their rounding to float or truncation.
void extendedCamera(const Vec3& point, const float m[3][3], Extended out[3]) {
    auto cof = [](const float a[3], const float b[3]) { return Extended{a[1]} * b[2] - Extended{b[1]} * a[2]; };
    auto expand = [](Extended f0, Extended c0, Extended f1, Extended c1, Extended f2, Extended c2) {
        return f0 * c0 - f1 * c1 + f2 * c2;
    };
    const float p[3] = {point.x, point.y, point.z};
    const Extended c12 = cof(m[1], m[2]), c02 = cof(m[0], m[2]), c01 = cof(m[0], m[1]);
    const double d = static_cast<double>(expand(m[0][0], c12, m[1][0], c02, m[2][0], c01));
    out[0] = expand(p[0], c12, m[1][0], cof(p, m[2]), m[2][0], cof(p, m[1])) / d;
    out[1] = expand(m[0][0], cof(p, m[2]), p[0], c02, m[2][0], cof(m[0], p)) / d;
    out[2] = expand(m[0][0], cof(m[1], p), m[1][0], cof(m[0], p), p[0], c01) / d;
}

void extendedScreen(const Vec3& c, Extended out[2]) {
    const double q = static_cast<double>(Extended{c.z} / zoom);
    out[0] = Extended{c.x} / q + 320.0f;
    out[1] = Extended{c.y} / q * -0.72916666 + 110.0f;
}

struct SweepResult {
    long mismatches = 0;        // kept results that differ from the definition's
    long outsideBound = 0;      // double values farther from the extended ones than their bound
    double largestShare = 0;    // the largest distance as a share of its bound
    ProjectionCounts counts = {0, 0};
};

// Random poses (and zooms), random points through both paths.
SweepResult sweep(std::uint64_t seed) {
    restoreProgramStart();
    resetProjectionCounts();
    Random r{seed};
    SweepResult result;
    auto measure = [&](double value, double bound, Extended exact) {
        const Extended difference = Extended{value} - exact;
        const double distance = std::fabs(static_cast<double>(difference < 0 ? -difference : difference));
        if (!(distance <= bound)) ++result.outsideBound;
        if (bound > 0 && distance / bound > result.largestShare) result.largestShare = distance / bound;
    };
    for (int pose = 0; pose < poses; ++pose) {
        const Vec3 target = randomTarget(r);
        float m[3][3];
        aimCamera(target, m);
        zoom = r.next() % 4 == 0 ? static_cast<double>(r.wide(-4, 16)) : 1024.0 * std::pow(1.5, r.between(-6, 6));
        beginFastFrame(m);
        for (int i = 0; i < pointsPerPose; ++i) {
            const Vec3 p = randomPoint(r, target);
            Vec3 fast, exact;
            fastWorldToCamera(p, fast);
            worldToCamera(p, m, exact);
            if (std::memcmp(&fast, &exact, sizeof fast) != 0) ++result.mismatches;
            BoundedValue v[3];
            Extended e[3];
            if (cameraCandidates(p, v)) {
                extendedCamera(p, m, e);
                for (int k = 0; k < 3; ++k) measure(v[k].value, v[k].bound, e[k]);
            }

            // A model point placed with random axes about a random centre.
            const Vec3 model = randomPoint(r, Vec3{0, 0, 0});
            const float axis[3] = {static_cast<float>(r.between(-1, 1)), static_cast<float>(r.between(-1, 1)),
                                   static_cast<float>(r.between(-1, 1))};
            const float centre = r.next() % 8 == 0 ? r.wide(-20, 40) : target.x;
            const float placedFast = fastPlaceComponent(model, axis[0], axis[1], axis[2], centre);
            const float placedExact = placeComponent(model, axis[0], axis[1], axis[2], centre);
            if (std::memcmp(&placedFast, &placedExact, sizeof placedFast) != 0) ++result.mismatches;
            BoundedValue placed;
            if (placeCandidate(model, axis[0], axis[1], axis[2], centre, placed))
                measure(placed.value, placed.bound,
                        ((Extended{model.x} * axis[0] + Extended{model.y} * axis[1]) + Extended{model.z} * axis[2]) +
                            centre);

            ScreenPoint fastScreen, exactScreen;
            fastProjectToScreen(exact, fastScreen);
            projectToScreen(exact, exactScreen);
            if (fastScreen.x != exactScreen.x || fastScreen.y != exactScreen.y) ++result.mismatches;
            BoundedValue s[2];
            Extended es[2];
            if (screenCandidates(exact, s)) {
                extendedScreen(exact, es);
                for (int k = 0; k < 2; ++k) measure(s[k].value, s[k].bound, es[k]);
            }
        }
    }
    result.counts = projectionCounts();
    setProjectionBoundScale(1);
    return result;
}

TEST(FastProjection, EqualsTheDefinitionOverRandomPointsAndPoses) {
    const SweepResult r = sweep(0x5eed1234abcdull);
    EXPECT_EQ(r.mismatches, 0);
    EXPECT_EQ(r.outsideBound, 0);
    // Well inside the bound (the derivation leaves a factor of three), and most points kept (those that
    // fall back here are mostly the wild ones: huge, tiny, at depth 0 or far off the screen).
    EXPECT_LT(r.largestShare, 0.5);
    EXPECT_GT(r.counts.kept, 10 * r.counts.fellBack);
    std::printf("kept %ld, fell back %ld, largest distance %.3f of the bound\n", r.counts.kept,
                r.counts.fellBack, r.largestShare);
}

// An infinite bound lets nothing through, not even the exact cases; the results are the definition's.
TEST(FastProjection, HugeBoundSendsEveryPointBack) {
    setProjectionBoundScale(std::numeric_limits<double>::infinity());
    const SweepResult r = sweep(77);
    EXPECT_EQ(r.mismatches, 0);
    EXPECT_EQ(r.counts.kept, 0);
    EXPECT_GT(r.counts.fellBack, 0);
}

// A bound made smaller than the true distances: the distance check must notice.
TEST(FastProjection, TooSmallBoundIsCaught) {
    setProjectionBoundScale(1.0 / 16);
    const SweepResult r = sweep(99);
    EXPECT_GT(r.outsideBound, 0);
}

// Outside the default rounding, and with a matrix the bound does not cover, every point goes back.
TEST(FastProjection, OnlyInTheDefaultRoundingAndForCameraMatrices) {
    restoreProgramStart();
    float m[3][3];
    aimCamera(Vec3{30, 40, 5}, m);
    const Vec3 p{12.5f, 70.25f, -2};
    Vec3 fast, exact;
    struct Case {
        const char* what;
        int rounding;
        float scale;   // applied to the whole matrix
    } cases[] = {
        {"default", FE_TONEAREST, 1}, {"upward", FE_UPWARD, 1}, {"toward zero", FE_TOWARDZERO, 1},
        {"entries above 1", FE_TONEAREST, 1.5f},
    };
    for (const Case& c : cases) {
        float scaled[3][3];
        for (int i = 0; i < 9; ++i) scaled[i / 3][i % 3] = m[i / 3][i % 3] * c.scale;
        resetProjectionCounts();
        std::fesetround(c.rounding);
        beginFastFrame(scaled);
        fastWorldToCamera(p, fast);
        worldToCamera(p, scaled, exact);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(std::memcmp(&fast, &exact, sizeof fast), 0) << c.what;
        EXPECT_EQ(projectionCounts().kept, c.rounding == FE_TONEAREST && c.scale == 1 ? 1 : 0) << c.what;
    }
}

}  // namespace

namespace {

// Values the interval cannot decide but exactness can: a placed component that sums exactly (to
// zero, or to a small whole number), and points straight ahead across or up. Each must equal the
// extended result bit for bit, zero signs included, and keep the double result.
TEST(FastProjection, ExactCasesAreKept) {
    restoreProgramStart();
    float m[3][3];
    aimCamera(Vec3{30, 40, 5}, m);
    beginFastFrame(m);
    for (const ExactPlacement& p : exactPlacements) {
        resetProjectionCounts();
        const float fast = fastPlaceComponent(p.model, p.right, p.nose, p.up, p.centre);
        const float exact = placeComponent(p.model, p.right, p.nose, p.up, p.centre);
        EXPECT_EQ(std::memcmp(&fast, &exact, sizeof fast), 0) << fast << " " << exact;
        EXPECT_EQ(projectionCounts().kept, 1);
    }
    for (const Vec3 c : {Vec3{0, 3.5f, 12}, Vec3{-0.0f, -7, 40}, Vec3{12.3f, 0, 3}, Vec3{0, -0.0f, 0.25f}}) {
        for (const double z : {256.0, 1024.0, 1e-3}) {
            zoom = z;
            resetProjectionCounts();
            ScreenPoint fast, exact;
            fastProjectToScreen(c, fast);
            projectToScreen(c, exact);
            EXPECT_EQ(fast.x, exact.x);
            EXPECT_EQ(fast.y, exact.y);
            EXPECT_EQ(projectionCounts().kept, 1) << c.x << " " << c.y;
        }
    }
}

}  // namespace

namespace {

// The aim is reused only for the very same target and an untouched matrix, in the default rounding.
TEST(FastProjection, AimIsReusedOnlyForTheSameTargetAndMatrix) {
    restoreProgramStart();
    const Vec3 target{30, 40, 5};
    float expected[3][3], moved[3][3], m[3][3];
    aimCamera(target, expected);
    const Vec3 nudged{std::nextafter(30.0f, 31.0f), 40, 5};
    aimCamera(nudged, moved);
    ASSERT_NE(std::memcmp(expected, moved, sizeof moved), 0);
    struct Step {
        const char* what;
        Vec3 target;
        bool spoilMatrix;
        bool fast;
        const float (*result)[3];
    } steps[] = {
        {"first aim", target, false, true, expected},
        {"same again", target, false, true, expected},
        {"target moved by one unit in the last place", nudged, false, true, moved},
        {"back", target, false, true, expected},
        {"matrix written in between", target, true, true, expected},
        {"fast path off", target, true, false, expected},
    };
    for (const Step& s : steps) {
        if (s.spoilMatrix) m[1][1] = 7;
        setProjectionPath(s.fast ? widestProjectionPath() : ProjectionPath::definition);
        beginFastProjection();
        aimCameraOnce(s.target, m);
        EXPECT_EQ(std::memcmp(m, s.result, sizeof m), 0) << s.what;
    }
    setProjectionPath(widestProjectionPath());
}

}  // namespace

namespace {

// Matrices whose every entry counts in the determinant: a rotation with roll (each entry nonzero) and
// its mirror image (determinant -1). The fast path keeps their points and gives the definition's bits.
TEST(FastProjection, EveryEntryOfTheMatrixCounts) {
    restoreProgramStart();
    const float a = 0.6f, b = -0.45f, c = 1.1f;   // angles about three axes
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                sc = std::sin(c);
    const float rotation[3][3] = {
        {ca * cc - sa * sb * sc, -sa * cb, ca * sc + sa * sb * cc},
        {sa * cc + ca * sb * sc, ca * cb, sa * sc - ca * sb * cc},
        {-cb * sc, sb, cb * cc},
    };
    for (const bool mirrored : {false, true}) {
        float m[3][3];
        for (int i = 0; i < 9; ++i) m[i / 3][i % 3] = rotation[i / 3][i % 3] * (mirrored && i % 3 == 1 ? -1 : 1);
        resetProjectionCounts();
        beginFastFrame(m);
        for (const Vec3 p : {Vec3{12.5f, 70.25f, -2}, Vec3{-3.75f, 0.5f, 40}, Vec3{100, -20, 7.125f}}) {
            Vec3 fast, exact;
            fastWorldToCamera(p, fast);
            worldToCamera(p, m, exact);
            EXPECT_EQ(std::memcmp(&fast, &exact, sizeof fast), 0) << mirrored << " " << p.x;
        }
        EXPECT_EQ(projectionCounts().kept, 3) << mirrored;
    }
}

}  // namespace
