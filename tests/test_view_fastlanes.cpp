// test_view_fastlanes.cpp -- the group functions (placed points, camera points, screen points,
// camera and screen points at once) of the view's fast path, at every width the
// build and processor offer (point by point, pairs, quads), against the definition over millions of
// random points and poses: the same bits, and the same kept and fallen-back counts as point by point;
// with the bound widened to infinity every lane falls back, with a bound made far too small the
// comparison with the definition catches the wrong results (and every width still gives the bits of
// the point-by-point path, wrong ones included: the lanes compute the same).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "support/fixture.h"
#include "projection_random.h"
#include "view/camera.h"
#include "view/fastlanes.h"
#include "view/projectpoint.h"
#include "view/projection.h"

namespace {

// Fewer under the sanitizers and with the software extended type (slower by far, and run under an
// emulator for other processors).
#if defined(__SANITIZE_ADDRESS__) || !AEROVANT_EXTENDED_IS_NATIVE
constexpr int poses = 100;
#else
constexpr int poses = 10000;
#endif
constexpr int largestGroup = 150;   // groups of 1 to this many points: every tail, and more than one piece

const char* widthName(ProjectionPath lanes) {
    switch (lanes) {
    case ProjectionPath::definition: return "definition";
    case ProjectionPath::pointByPoint: return "point by point";
    case ProjectionPath::pairs: return "pairs";
    case ProjectionPath::quads: return "quads";
    }
    return "?";
}

std::vector<ProjectionPath> offeredWidths() {
    std::vector<ProjectionPath> widths = {ProjectionPath::pointByPoint};
    if (widestProjectionPath() >= ProjectionPath::pairs) widths.push_back(ProjectionPath::pairs);
    if (widestProjectionPath() >= ProjectionPath::quads) widths.push_back(ProjectionPath::quads);
    return widths;
}

// One pose's group of points through one width: every result of the four group functions, and the
// counts.
struct GroupResult {
    std::vector<Vec3> placed, camera, viewCamera;
    std::vector<ScreenPoint> screen, viewScreen;
    ProjectionCounts counts;
};

GroupResult runGroup(ProjectionPath width, const std::vector<Vec3>& model, const Vec3 axes[4],
                     const std::vector<Vec3>& points, const std::vector<Vec3>& cameraPoints,
                     const std::vector<bool>& wanted, int depthTested) {
    setProjectionPath(width);
    resetProjectionCounts();
    const int n = static_cast<int>(points.size());
    GroupResult r;
    r.placed.assign(model.size(), Vec3{-7, -7, -7});
    r.camera.assign(n, Vec3{-7, -7, -7});
    r.screen.assign(n, ScreenPoint{-7, -7});   // the points not wanted must keep this
    fastPlacePoints(model.data(), static_cast<int>(model.size()), axes[0], axes[1], axes[2], axes[3],
                        r.placed.data());
    fastWorldToCameraGroup(points.data(), n, r.camera.data());
    bool want[largestGroup];
    for (int i = 0; i < n; ++i) want[i] = wanted[i];
    fastProjectToScreenGroup(cameraPoints.data(), n, want, r.screen.data());
    r.viewCamera.assign(n, Vec3{-7, -7, -7});
    r.viewScreen.assign(n, ScreenPoint{-7, -7});
    fastViewPoints(points.data(), n, depthTested, r.viewCamera.data(), r.viewScreen.data());
    r.counts = projectionCounts();
    return r;
}

struct Sweep {
    long mismatches[3] = {0, 0, 0};   // results of each width unlike the definition's
    long unlikeSingle[3] = {0, 0, 0};   // results or counts of each width unlike point by point
    long kept[3] = {0, 0, 0};
    long fellBack[3] = {0, 0, 0};
};

Sweep sweep(std::uint64_t seed, double boundScale) {
    restoreProgramStart();
    setProjectionBoundScale(boundScale);
    Random r{seed};
    Sweep s;
    const std::vector<ProjectionPath> widths = offeredWidths();
    for (int pose = 0; pose < poses; ++pose) {
        const Vec3 target = randomTarget(r);
        float m[3][3];
        aimCamera(target, m);
        zoom = r.next() % 4 == 0 ? static_cast<double>(r.wide(-4, 16)) : 1024.0 * std::pow(1.5, r.between(-6, 6));
        beginFastFrame(m);
        const int n = 1 + static_cast<int>(r.next() % largestGroup);
        std::vector<Vec3> model(1 + r.next() % 40), points(n), cameraPoints(n);
        std::vector<bool> wanted(n);
        for (Vec3& p : model) p = randomPoint(r, Vec3{0, 0, 0});
        Vec3 axes[4];
        for (int a = 0; a < 3; ++a)
            axes[a] = Vec3{static_cast<float>(r.between(-1, 1)), static_cast<float>(r.between(-1, 1)),
                           static_cast<float>(r.between(-1, 1))};
        axes[3] = r.next() % 8 == 0 ? Vec3{r.wide(-20, 40), r.wide(-20, 40), r.wide(-20, 40)} : target;
        for (int i = 0; i < n; ++i) {
            // Now and then a point on the line of sight (the eye is at the origin): its camera x and y
            // cancel to almost nothing, where only the bound tells the double results from the extended.
            const float along[4] = {0.5f, 2, 3, -1};
            if (r.next() % 8 == 0) {
                const float k = along[r.next() % 4];
                points[i] = Vec3{target.x * k, target.y * k, target.z * k};
            } else {
                points[i] = randomPoint(r, target);
            }
            worldToCamera(points[i], m, cameraPoints[i]);
            // Now and then a point straight ahead across or up (the exact cases of the screen bound).
            if (r.next() % 16 == 0) cameraPoints[i].x = 0;
            if (r.next() % 16 == 0) cameraPoints[i].y = 0;
            wanted[i] = r.next() % 8 != 0;
        }
        const int depthTested = static_cast<int>(r.next() % (n + 1));
        GroupResult single;
        for (std::size_t w = 0; w < widths.size(); ++w) {
            const GroupResult g = runGroup(widths[w], model, axes, points, cameraPoints, wanted, depthTested);
            s.kept[w] += g.counts.kept;
            s.fellBack[w] += g.counts.fellBack;
            for (std::size_t i = 0; i < model.size(); ++i) {
                const Vec3 e{placeComponent(model[i], axes[0].x, axes[1].x, axes[2].x, axes[3].x),
                             placeComponent(model[i], axes[0].y, axes[1].y, axes[2].y, axes[3].y),
                             placeComponent(model[i], axes[0].z, axes[1].z, axes[2].z, axes[3].z)};
                if (std::memcmp(&e, &g.placed[i], sizeof e) != 0) ++s.mismatches[w];
            }
            for (int i = 0; i < n; ++i) {
                Vec3 c;
                worldToCamera(points[i], m, c);
                if (std::memcmp(&c, &g.camera[i], sizeof c) != 0) ++s.mismatches[w];
                ScreenPoint e{-7, -7};
                if (wanted[i]) projectToScreen(cameraPoints[i], e);
                if (e.x != g.screen[i].x || e.y != g.screen[i].y) ++s.mismatches[w];
                // Both steps at once: the camera point, and its screen point unless it is one of the
                // depth-tested points behind the eye.
                if (std::memcmp(&c, &g.viewCamera[i], sizeof c) != 0) ++s.mismatches[w];
                ScreenPoint v{-7, -7};
                if (i >= depthTested || !(c.z < 0)) projectToScreen(c, v);
                if (v.x != g.viewScreen[i].x || v.y != g.viewScreen[i].y) ++s.mismatches[w];
            }
            if (w == 0) {
                single = g;
                continue;
            }
            const bool same =
                std::memcmp(g.placed.data(), single.placed.data(), g.placed.size() * sizeof(Vec3)) == 0 &&
                std::memcmp(g.camera.data(), single.camera.data(), g.camera.size() * sizeof(Vec3)) == 0 &&
                std::memcmp(g.screen.data(), single.screen.data(), g.screen.size() * sizeof(ScreenPoint)) == 0 &&
                std::memcmp(g.viewCamera.data(), single.viewCamera.data(), g.viewCamera.size() * sizeof(Vec3)) == 0 &&
                std::memcmp(g.viewScreen.data(), single.viewScreen.data(), g.viewScreen.size() * sizeof(ScreenPoint)) == 0 &&
                g.counts.kept == single.counts.kept && g.counts.fellBack == single.counts.fellBack;
            if (!same) ++s.unlikeSingle[w];
        }
    }
    setProjectionBoundScale(1);
    setProjectionPath(widestProjectionPath());
    return s;
}

TEST(FastProjectionLanes, EveryWidthEqualsTheDefinitionAndPointByPoint) {
    const Sweep s = sweep(0x1a2e5eedull, 1);
    const std::vector<ProjectionPath> widths = offeredWidths();
    for (std::size_t w = 0; w < widths.size(); ++w) {
        EXPECT_EQ(s.mismatches[w], 0) << widthName(widths[w]);
        EXPECT_EQ(s.unlikeSingle[w], 0) << widthName(widths[w]);
        EXPECT_GT(s.kept[w], 5 * s.fellBack[w]) << widthName(widths[w]);   // the wild points fall back
        std::printf("%s: kept %ld, fell back %ld\n", widthName(widths[w]), s.kept[w], s.fellBack[w]);
    }
}

// An infinite bound sends every lane back, the exact cases too; the results are the definition's.
TEST(FastProjectionLanes, HugeBoundSendsEveryLaneBack) {
    const Sweep s = sweep(5, std::numeric_limits<double>::infinity());
    const std::vector<ProjectionPath> widths = offeredWidths();
    for (std::size_t w = 0; w < widths.size(); ++w) {
        EXPECT_EQ(s.mismatches[w], 0) << widthName(widths[w]);
        EXPECT_EQ(s.kept[w], 0) << widthName(widths[w]);
        EXPECT_GT(s.fellBack[w], 0) << widthName(widths[w]);
    }
}

// No bound at all keeps double results that are wrong: the comparison with the definition must
// see them, at every width, and every width must still give the point-by-point path's bits.
TEST(FastProjectionLanes, TooSmallBoundIsCaught) {
    const Sweep s = sweep(11, 0);
    const std::vector<ProjectionPath> widths = offeredWidths();
    for (std::size_t w = 0; w < widths.size(); ++w) {
        EXPECT_GT(s.mismatches[w], 0) << widthName(widths[w]);
        EXPECT_EQ(s.unlikeSingle[w], 0) << widthName(widths[w]);
    }
}

// A placed component that cancels: the double sums lose 2^-30 that the extended ones keep, so without
// a bound the double result is kept and wrong; with it the component falls back, at every width.
TEST(FastProjectionLanes, CancellingPlacementFallsBack) {
    restoreProgramStart();
    beginFastProjection();
    const Vec3 model[1] = {{0x1p30f, 0x1p-30f, -0x1p30f}};
    const Vec3 right{1, 0, 0}, nose{1, 0, 0}, up{1, 0, 0}, centre{0x1p-40f, 0, 0};
    const float exact = placeComponent(model[0], 1, 1, 1, 0x1p-40f);
    for (const double scale : {1.0, 0.0}) {
        setProjectionBoundScale(scale);
        for (ProjectionPath width : offeredWidths()) {
            setProjectionPath(width);
            Vec3 out[1];
            fastPlacePoints(model, 1, right, nose, up, centre, out);
            EXPECT_EQ(out[0].x == exact, scale == 1) << widthName(width) << " " << out[0].x << " " << exact;
        }
    }
    setProjectionBoundScale(1);
    setProjectionPath(widestProjectionPath());
}

// Placed components the interval cannot decide but exactness can (sums to zero, or to a small whole
// number, zero signs included): kept at every width, with the definition's bits.
TEST(FastProjectionLanes, ExactPlacementsAreKept) {
    restoreProgramStart();
    beginFastProjection();
    for (ProjectionPath width : offeredWidths()) {
        setProjectionPath(width);
        for (const ExactPlacement& p : exactPlacements) {
            const Vec3 model[1] = {p.model};
            const Vec3 right{p.right, p.right, p.right}, nose{p.nose, p.nose, p.nose}, up{p.up, p.up, p.up};
            const Vec3 centre{p.centre, p.centre, p.centre};
            resetProjectionCounts();
            Vec3 out[1];
            fastPlacePoints(model, 1, right, nose, up, centre, out);
            const float exact = placeComponent(p.model, p.right, p.nose, p.up, p.centre);
            const Vec3 expected{exact, exact, exact};
            EXPECT_EQ(std::memcmp(&out[0], &expected, sizeof expected), 0) << widthName(width) << " " << out[0].x;
            EXPECT_EQ(projectionCounts().kept, 3) << widthName(width) << " " << exact;
        }
    }
    setProjectionPath(widestProjectionPath());
}

// The width asked for is clamped to what the build and processor offer.
TEST(FastProjectionLanes, WidthIsClampedToTheWidestOffered) {
    setProjectionPath(ProjectionPath::quads);
    EXPECT_EQ(projectionPath(), widestProjectionPath());
    setProjectionPath(ProjectionPath::pointByPoint);
    EXPECT_EQ(projectionPath(), ProjectionPath::pointByPoint);
    setProjectionPath(widestProjectionPath());
    std::printf("widest: %s\n", widthName(widestProjectionPath()));
}

}  // namespace
