// test_view_projection.cpp -- the airplane placed in the world, its shadow, the draw-order flags, the
// horizon and every projected point, checked against the ground-start pose's known pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "airplane/reset.h"
#include "airplane/scenery.h"
#include "airplane/setup.h"
#include "support/fixture.h"
#include "flight/state.h"
#include "backends/headless/headless.h"
#include "view/camera.h"
#include "view/frame.h"
#include "view/projection.h"
#include "view/projectpoint.h"

namespace {

// The default airplane (wing span 0.6, zoom 256), as the missing-file prompt answered with 'y' gives
// it, standing on the ice after its first reset.
void groundStart() {
    restoreProgramStart();
    const std::uint8_t yes = 'y';
    typeKeys(&yes, 1);
    setupSimulation(nullptr);
    resetFlight();
}

struct Pixel {
    int index;
    int x, y;
};

TEST(UpdateView, GroundStartPoseGivesTheKnownPixels) {
    groundStart();
    ASSERT_EQ(zoom, 256);
    ASSERT_EQ(position.z, -1.8f);
    updateView();

    EXPECT_EQ(viewFromBelow, 0);
    EXPECT_EQ(noseFarther, 0);
    // |x| 4 and |y| 4 tie: the far point (1, 2000, -2), behind the eye, sets the horizon.
    EXPECT_EQ(horizonY, 53);

    const Pixel scenery[] = {{1, 3122, 139}, {2, 335, 61}, {4, 277, 95}, {8, 395, 120}};
    for (const Pixel& p : scenery) {
        SCOPED_TRACE(testing::Message() << "scenery " << p.index);
        EXPECT_EQ(sceneryScreen[p.index].x, p.x);
        EXPECT_EQ(sceneryScreen[p.index].y, p.y);
    }
    for (int behind : {0, 3, 5, 6, 7, 9, 10, 11}) {
        SCOPED_TRACE(testing::Message() << "scenery " << behind);
        EXPECT_EQ(sceneryScreen[behind].x, -1);
        EXPECT_EQ(sceneryScreen[behind].y, 0);   // left as it was
    }

    const Pixel airplane[] = {{0, 300, 113}, {2, 337, 106}, {9, 327, 116}, {10, 295, 107}};
    for (const Pixel& p : airplane) {
        SCOPED_TRACE(testing::Message() << "airplane " << p.index);
        EXPECT_EQ(airplaneScreen[p.index].x, p.x);
        EXPECT_EQ(airplaneScreen[p.index].y, p.y);
    }
    const Pixel shadow[] = {{0, 327, 111}, {4, 327, 122}, {7, 337, 120}};
    for (const Pixel& p : shadow) {
        SCOPED_TRACE(testing::Message() << "shadow " << p.index);
        EXPECT_EQ(shadowScreen[p.index].x, p.x);
        EXPECT_EQ(shadowScreen[p.index].y, p.y);
    }
}

TEST(UpdateView, ModelPlacedOnTheAxesAndShadowDroppedOntoTheIce) {
    groundStart();
    // Rolled and turned: right along +y, nose along -x, top up.
    rightAxis = Vec3{0, 1, 0};
    noseAxis = Vec3{-1, 0, 0};
    upAxis = Vec3{0, 0, 1};
    position = Vec3{10, 20, 5};
    updateView();
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        const Vec3& m = modelPoints[i];
        EXPECT_FLOAT_EQ(worldPoints[i].x, 10 - m.y);
        EXPECT_FLOAT_EQ(worldPoints[i].y, 20 + m.x);
        EXPECT_FLOAT_EQ(worldPoints[i].z, 5 + m.z);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(shadowPoints[i].x, worldPoints[5 + i].x);
        EXPECT_EQ(shadowPoints[i].y, worldPoints[5 + i].y);
        EXPECT_EQ(shadowPoints[i].z, -2.0f);
    }
    // The airplane's centre lands within a pixel of the projection centre.
    Vec3 c{};
    worldToCamera(position, cameraMatrix, c);
    ScreenPoint centre{};
    projectToScreen(c, centre);
    EXPECT_NEAR(centre.x, 320, 1);
    EXPECT_NEAR(centre.y, 110, 1);
}

TEST(UpdateView, DrawOrderFlagsFollowTheDistancesToTheEye) {
    groundStart();
    // Far out along +y, nose away from the pilot: seen from behind.
    position = Vec3{0.5f, 30, 3};
    updateView();
    EXPECT_EQ(noseFarther, 1);
    // Above the eye the nose's lower corner is nearer: the pilot sees the underside.
    EXPECT_EQ(viewFromBelow, 1);

    // Nose toward the pilot, below eye height: seen from the front and from above.
    noseAxis = Vec3{0, -1, 0};
    rightAxis = Vec3{-1, 0, 0};
    position = Vec3{0.5f, 30, -1.5f};
    updateView();
    EXPECT_EQ(noseFarther, 0);
    EXPECT_EQ(viewFromBelow, 0);
}

TEST(UpdateView, HorizonFarPointAndRange) {
    groundStart();
    // |x| above |y|: the far point lies along x; mirrored behind the eye it gives the same row.
    position = Vec3{100, 0, 0};
    updateView();
    const int ahead = horizonY;
    EXPECT_GT(ahead, 100);
    position = Vec3{-100, 0, 0};
    updateView();
    EXPECT_NEAR(horizonY, ahead, 1);

    // Pitched up steeply the horizon falls below row 480; looking down steeply it rises above row 0.
    position = Vec3{1, 2, 60};
    updateView();
    EXPECT_EQ(horizonY, 0);
    position = Vec3{0.5f, 0.5f, -1.9f};
    updateView();
    EXPECT_EQ(horizonY, 0);
}

TEST(UpdateView, SceneryBehindTheEyeKeepsItsLastRow) {
    groundStart();
    sceneryScreen[0] = ScreenPoint{123, 77};
    updateView();   // pole 0 lies behind the eye in the ground-start pose
    EXPECT_EQ(sceneryScreen[0].x, -1);
    EXPECT_EQ(sceneryScreen[0].y, 77);
}

struct ProjectionCase {
    const char* what;
    Vec3 c;
    double zoom;
    int x, y;
};

constexpr float inf = std::numeric_limits<float>::infinity();

const ProjectionCase projectionCases[] = {
    {"centre", {0, 0, 5}, 256, 320, 110},
    {"right and up", {1, 1, 10}, 256, 345, 91},          // 25.6 + 320; 110 - 18.666...
    {"behind the eye mirrors", {1, 1, -10}, 256, 294, 128},
    {"wraps past 32767", {156.25f, 0, 1}, 256, -25216, 110},   // 40320 keeps its low 16 bits
    {"depth exactly 0", {1, 1, 0}, 256, -32768, -32768},
    {"depth and offset 0", {0, 0, 0}, 256, -32768, -32768},
    {"zoom infinite", {1, 1, 5}, inf, -32768, -32768},
    {"zoom 0 collapses onto the centre", {1, -1, 5}, 0, 320, 110},
    {"zoom 0 at depth 0", {1, 1, 0}, 0, -32768, -32768},
    {"infinite camera point", {inf, 0, 1}, 256, -32768, 110},
    {"beyond the 64-bit range", {1e30f, -1e30f, 1}, 256, -32768, -32768},
};

// Degenerate depths and zooms give a point far off the screen (or the centre), never a crash or
// undefined behaviour.
TEST(ProjectToScreen, TruncatesWrapsAndSurvivesDegenerateInput) {
    restoreProgramStart();
    for (const ProjectionCase& p : projectionCases) {
        SCOPED_TRACE(p.what);
        zoom = p.zoom;
        ScreenPoint out{};
        projectToScreen(p.c, out);
        EXPECT_EQ(out.x, p.x);
        EXPECT_EQ(out.y, p.y);
    }
}

// A whole view update and frame with the zoom driven to either end stays well defined.
TEST(UpdateView, ExtremeZoomDoesNotFail) {
    for (double z : {0.0, std::numeric_limits<double>::infinity(), 1e-320, 1e300}) {
        SCOPED_TRACE(testing::Message() << "zoom " << z);
        groundStart();
        zoom = z;
        updateMarkerSizes();
        updateView();
        EXPECT_GE(horizonY, 0);
        EXPECT_LE(horizonY, 480);
        drawFrame();
        EXPECT_EQ(frameCount, 1);
    }
}

}  // namespace
