// test_airplane_setup.cpp -- the setup (wing span, model, gravity, saved values, graphics failure),
// the flight reset and the scenery with its marker sizes.
#include <gtest/gtest.h>

#include <string>

#include "airplane/reset.h"
#include "airplane/scenery.h"
#include "airplane/setup.h"
#include "support/fixture.h"
#include "flight/ground.h"
#include "flight/state.h"
#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "support/files.h"
#include "support/stdout.h"

namespace {

// Runs the setup on an airplane file of seven numbers; the graphics mode is closed again at once.
void setUpAirplane(double engine, double drag, double lift, double gravityValue, double zoomValue) {
    char text[256];
    std::snprintf(text, sizeof text, "%.17g\n%.17g\n%.17g\n%.17g\n0.2\n0.1\n%.17g\n", engine, drag, lift,
                  gravityValue, zoomValue);
    const std::string path = testfiles::writeFile("setup.txt", text);
    setupSimulation(path.c_str());
    restorecrtmode();
}

}  // namespace

// The wing grows with the lift above 0.001 (x 4000 x 0.6), is 0.6 at 0.001 and negative below it
// (x 8000 x 0.6); the fin and the tail plane scale with it but never go below 0.1.
TEST(AirplaneSetup, WingSpanAndTailSizes) {
    struct WingCase { double lift, wingSpan, finHeight, tailSpan; };
    const WingCase cases[] = {
        {0.001, 0.6, 0.15, 0.36 * 0.6},
        {0.0015, 1.2, 0.3, 0.36 * 1.2},
        {0.002, 2.4, 0.6, 0.36 * 2.4},
        {0.0011, 0.24, 0.1, 0.1},
        {0.0005, -2.4, 0.1, 0.1},
        {0, -4.8, 0.1, 0.1},
    };
    for (const WingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "liftFactor " << c.lift);
        restoreProgramStart();
        setUpAirplane(0.005, 0.01, c.lift, 0.01, 256);
        EXPECT_NEAR(wingSpan, c.wingSpan, 1e-15);
        EXPECT_FLOAT_EQ(modelPoints[3].z, static_cast<float>(c.finHeight));
        for (int i : {5, 6}) EXPECT_FLOAT_EQ(modelPoints[i].x, static_cast<float>(c.tailSpan));
        for (int i : {7, 8}) EXPECT_FLOAT_EQ(modelPoints[i].x, static_cast<float>(-c.tailSpan));
        // A negative span mirrors the wing: point 10 lies on the left, point 9 on the right.
        for (int i : {10, 11}) EXPECT_EQ(modelPoints[i].x, static_cast<float>(wingSpan));
        for (int i : {9, 12}) EXPECT_EQ(modelPoints[i].x, static_cast<float>(-wingSpan));
    }
}

// The wing span is formed in extended precision and rounded once: for a lift of 0.0012 that is one
// bit away from what plain double products give (both checked with exact rational arithmetic).
TEST(AirplaneSetup, WingSpanRoundedOnce) {
    restoreProgramStart();
    setUpAirplane(0.005, 0.01, 0.0012, 0.01, 256);
    EXPECT_EQ(wingSpan, 0x1.eb851eb851eb3p-2);
    const double doubleOnly = (0.0012 - 0.001) * 4000.0f * 0.6;
    EXPECT_EQ(doubleOnly, 0x1.eb851eb851eb2p-2);
}

TEST(AirplaneSetup, DefaultModelGravityAndSavedValues) {
    restoreProgramStart();
    airborne = 1;
    setUpAirplane(0.005, 0.02, 0.001, 0.02, 300);
    const Vec3 expected[13] = {
        {0, 0.6f, 0},       {0, 0.6f, -0.15f},    {0, -0.6f, 0},      {0, -0.6f, 0.15f},  {0, -0.45f, 0},
        {0.216f, -0.45f, 0}, {0.216f, -0.6f, 0},  {-0.216f, -0.6f, 0}, {-0.216f, -0.45f, 0},
        {-0.6f, 0.3f, 0},   {0.6f, 0.3f, 0},      {0.6f, 0, 0},       {-0.6f, 0, 0},
    };
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        EXPECT_EQ(modelPoints[i].x, expected[i].x);
        EXPECT_EQ(modelPoints[i].y, expected[i].y);
        EXPECT_EQ(modelPoints[i].z, expected[i].z);
    }
    EXPECT_EQ(gravityVector.x, 0);
    EXPECT_EQ(gravityVector.y, 0);
    EXPECT_EQ(gravityVector.z, -0.02f);
    EXPECT_EQ(savedDragFactor, 0.02);
    EXPECT_EQ(savedZoom, 300);
    EXPECT_EQ(airborne, 0);
    EXPECT_EQ(sceneryPoints[11].y, 40);   // the scenery is written
    EXPECT_EQ(graphresult(), 0);
}

// A graphics mode that cannot be opened: the message on the console and exit status 1.
TEST(AirplaneSetupDeathTest, GraphicsFailureExits) {
    restoreProgramStart();
    const std::string plane = testfiles::writeFile("ok.txt", defaultAirplaneText());
    const std::string outPath = testfiles::directory() + "/graphics.txt";
    EXPECT_EXIT(
        {
            testfiles::sendStdoutTo(outPath);
            headlessFailOpen = true;
            setupSimulation(plane.c_str());
            std::printf("returned");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(readFile(outPath), "Could not initialize graphics!\n");
}

TEST(AirplaneSetup, RestoreDefaultsZeroesModelAndScenery) {
    restoreProgramStart();
    setUpAirplane(0.005, 0.01, 0.001, 0.01, 256);
    resetFlight();
    restoreAirplaneDefaults();
    EXPECT_EQ(wingSpan, 0);
    for (const Vec3& p : modelPoints) EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0);
    for (const Vec3& p : sceneryPoints) EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0);
    for (std::int16_t size : markerSizes) EXPECT_EQ(size, 0);
}

// Ground start above an engine power of 0.002, hand launch at or below it.
TEST(FlightReset, GroundStartOrHandLaunch) {
    struct ResetCase {
        double engine, fileZoom;
        float y, z, vx;
        double throttleAfter, zoomAfter;
    };
    const ResetCase cases[] = {
        {0.005, 256, -4, static_cast<float>(restingHeight), 0, 0, 256},
        {0.0020000000000000005, 300, -4, static_cast<float>(restingHeight), 0, 0, 300},
        {0.002, 300, 0, -1.2f, 0.1f, 1, 1024},
        {0.001, 300, 0, -1.2f, 0.1f, 1, 1024},
        {-1, 256, 0, -1.2f, 0.1f, 1, 1024},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "enginePower " << c.engine);
        restoreProgramStart();
        setUpAirplane(c.engine, 0.02, 0.001, 0.01, c.fileZoom);
        airborne = 1;
        joystickEnabled = 1;
        resetFlight();
        EXPECT_EQ(position.x, 4.5f);
        EXPECT_EQ(position.y, c.y);
        EXPECT_EQ(position.z, c.z);
        EXPECT_EQ(velocity.x, c.vx);
        EXPECT_EQ(velocity.y, 0.01f);
        EXPECT_EQ(velocity.z, 0);
        EXPECT_TRUE(noseAxis.x == 0 && noseAxis.y == 1 && noseAxis.z == 0);
        EXPECT_TRUE(rightAxis.x == 1 && rightAxis.y == 0 && rightAxis.z == 0);
        EXPECT_TRUE(upAxis.x == 0 && upAxis.y == 0 && upAxis.z == 1);
        EXPECT_EQ(throttle, c.throttleAfter);
        EXPECT_EQ(zoom, c.zoomAfter);
        EXPECT_EQ(savedZoom, c.zoomAfter);
        EXPECT_EQ(dragFactor, 0.02);
        EXPECT_EQ(airborne, 1);          // left as the last step set it
        EXPECT_EQ(joystickEnabled, 1);
    }
}

// A reset undoes a crash and any zooming, and recomputes the marker sizes for the restored zoom.
TEST(FlightReset, UndoesCrashAndZoom) {
    restoreProgramStart();
    setUpAirplane(0.005, 0.01, 0.001, 0.01, 256);
    resetFlight();
    crashed = 1;
    dragFactor = 0.3;
    aileron = 1;
    elevator = 0.4;
    throttle = 0.7;
    zoom = 1024;
    updateMarkerSizes();
    ASSERT_EQ(markerSizes[4], 29);
    position = Vec3{1, 2, 3};
    velocity = Vec3{0.5f, 0.5f, 0.5f};
    resetFlight();
    EXPECT_EQ(crashed, 0);
    EXPECT_EQ(dragFactor, 0.01);
    EXPECT_EQ(aileron, 0);
    EXPECT_EQ(elevator, 0);
    EXPECT_EQ(throttle, 0);
    EXPECT_EQ(zoom, 256);
    EXPECT_EQ(markerSizes[4], 7);
    EXPECT_EQ(position.y, -4);
    EXPECT_EQ(velocity.x, 0);
}

TEST(Scenery, PolesAndMarkers) {
    restoreProgramStart();
    initScenery();
    const float expected[12][2] = {{-50, -20}, {-30, -40}, {40, -40}, {-40, 50}, {8, -5}, {8, 10},
                                   {8, 25},    {8, 40},    {3, -5},   {3, 10},   {3, 25}, {3, 40}};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        EXPECT_EQ(sceneryPoints[i].x, expected[i][0]);
        EXPECT_EQ(sceneryPoints[i].y, expected[i][1]);
        EXPECT_EQ(sceneryPoints[i].z, groundLevel);
    }
}

TEST(Scenery, MarkerSizesFollowZoom) {
    struct SizeCase { double zoom; std::int16_t sizes[8]; };
    const SizeCase cases[] = {
        {256, {4, 3, 1, 1, 7, 4, 1, 1}},
        {1024, {18, 13, 6, 4, 29, 16, 6, 4}},
        {30, {0, 0, 0, 0, 0, 0, 0, 0}},
        {-256, {-4, -3, -1, -1, -7, -4, -1, -1}},   // a negative zoom from the file: toward zero
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
        restoreProgramStart();
        initScenery();
        zoom = c.zoom;
        updateMarkerSizes();
        for (int k = 0; k < 8; ++k) EXPECT_EQ(markerSizes[k], c.sizes[k]) << "marker " << k;
    }
}
