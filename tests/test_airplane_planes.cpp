// test_airplane_planes.cpp -- every airplane shipped in planes/ reads as intended; the default, the
// glider and the sport also fly under a steady autopilot: take-off or launch, climb, a long circle in
// sight of the pilot, no crash; the default airplane also lands. (All of them fly their scripted
// flights in test_hangar.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "airplane/reset.h"
#include "airplane/setup.h"
#include "support/fixture.h"
#include "flight/dynamics.h"
#include "flight/ground.h"
#include "flight/state.h"
#include "flight/vec3.h"
#include "platform/graphics.h"
#include "support/files.h"

namespace {

double altitude() { return position.z - restingHeight; }

// A steady pilot: each step sets the elevator for the up force that holds the wanted climb rate, and
// the aileron for a roll toward the wanted bank (both within -1 .. 1, as the keys and stick allow).
void pilot(double targetAltitude, double targetBank, double climbThrottle, double cruiseThrottle) {
    const double speedNow = vecLength(velocity);
    const bool atHeight = altitude() > 0.8 * targetAltitude;
    throttle = atHeight ? cruiseThrottle : climbThrottle;
    const double wantedClimb = std::clamp(0.02 * (targetAltitude - altitude()), -0.02, 0.03);
    const double upForce = (gravity + 0.1 * (wantedClimb - velocity.z)) / std::max(0.3f, upAxis.z);
    elevator = std::clamp(-(upForce - speedNow * liftFactor) / (speedNow * pitchRate), -1.0, 1.0);
    const double bank = std::asin(std::clamp(static_cast<double>(rightAxis.z), -1.0, 1.0));
    const double wantedRoll = 0.1 * ((atHeight ? targetBank : 0) - bank);
    aileron = std::clamp(std::tan(wantedRoll) / (speedNow * rollRate), -1.0, 1.0);
}

void setUpPlane(const char* file) {
    restoreProgramStart();
    setupSimulation(planeFile(file).c_str());
    restorecrtmode();
    resetFlight();
}

struct PlaneCase {
    const char* file;
    double params[7];
    bool groundStart;
    double targetAltitude, bank, cruiseThrottle;
    bool autopilot;   // flown by pilot() below too; the slow and the hard ones by their scripts only (test_hangar)
};

const PlaneCase planes[] = {
    {"default.txt", {0.005, 0.01, 0.001, 0.01, 0.2, 0.1, 256}, true, 5, 0.4, 0.7, true},
    {"trainer.txt", {0.0045, 0.04, 0.0015, 0.004, 1.2, 0.128, 384}, true, 0, 0, 0, false},
    {"glider.txt", {0.0004, 0.006, 0.002, 0.0003, 1.5, 0.02, 1024}, false, 3, 0.3, 1, true},
    {"sport.txt", {0.02, 0.04, 0.0013, 0.012, 0.5, 0.2, 1944}, true, 8, 0.6, 0.6, true},
    {"bigwing.txt", {0.0025, 0.03, 0.0025, 0.002, 1.5, 0.08, 171}, true, 0, 0, 0, false},
    {"dart.txt", {0.02, 0.015, 0.0013, 0.012, 0.6, 0.2, 1944}, true, 0, 0, 0, false},
};

}  // namespace

TEST(ShippedPlanes, ReadAsCommented) {
    for (const PlaneCase& c : planes) {
        SCOPED_TRACE(c.file);
        setUpPlane(c.file);
        const double actual[7] = {enginePower, savedDragFactor, liftFactor, gravity, rollRate, pitchRate, savedZoom};
        const double expectedZoom = c.groundStart ? c.params[6] : 1024;
        for (int line = 0; line < 6; ++line) EXPECT_EQ(actual[line], c.params[line]) << "line " << line + 1;
        EXPECT_EQ(actual[6], expectedZoom);
        EXPECT_EQ(joystickEnabled, 0);
        EXPECT_EQ(throttle, c.groundStart ? 0 : 1);
    }
}

TEST(ShippedPlanes, TakeOffClimbAndCircle) {
    for (const PlaneCase& c : planes) {
        if (!c.autopilot) continue;
        SCOPED_TRACE(c.file);
        setUpPlane(c.file);
        int leftGround = -1;
        double lowestAfterClimb = 1e9, farthest = 0;
        for (int step = 0; step < 4000 && crashed == 0; ++step) {
            pilot(c.targetAltitude, c.bank, 1, c.cruiseThrottle);
            stepFlight();
            if (leftGround < 0 && altitude() > 0.1) leftGround = step;
            if (step > 1000) lowestAfterClimb = std::min(lowestAfterClimb, altitude());
            farthest = std::max(farthest, std::hypot(double{position.x}, double{position.y}));
        }
        EXPECT_EQ(crashed, 0);
        ASSERT_GE(leftGround, 0);
        EXPECT_LT(leftGround, 100);
        EXPECT_GT(lowestAfterClimb, 0.9 * c.targetAltitude);
        EXPECT_LT(farthest, 150);   // circles in sight of the pilot
        EXPECT_EQ(airborne, 1);
    }
}

// The default airplane comes back down at a gentle sink, lands without crashing and rolls to a stop.
TEST(ShippedPlanes, DefaultAirplaneLands) {
    setUpPlane("default.txt");
    for (int step = 0; step < 1500; ++step) {
        pilot(5, 0.4, 1, 0.7);
        stepFlight();
    }
    ASSERT_GT(altitude(), 4);
    int touchdown = -1;
    for (int step = 0; step < 3000 && touchdown < 0; ++step) {
        pilot(-1, 0, 0.3, 0.3);   // aiming below the ice: a steady descent of 0.02 per step
        stepFlight();
        if (airborne == 0) touchdown = step;
    }
    ASSERT_GE(touchdown, 0);
    EXPECT_EQ(crashed, 0);
    throttle = 0;
    elevator = 0;
    aileron = 0;
    for (int step = 0; step < 1000; ++step) stepFlight();
    EXPECT_EQ(crashed, 0);
    EXPECT_EQ(airborne, 0);
    EXPECT_LT(vecLength(velocity), 0.001);
    EXPECT_EQ(position.z, static_cast<float>(restingHeight));
}
