// test_flight_ground.cpp -- ground contact: holding at the resting height, landing against crash,
// the drag switching between its ground, flight and crash values.
#include <gtest/gtest.h>

#include <cmath>

#include "support/fixture.h"
#include "flight/ground.h"
#include "flight/state.h"

namespace {

constexpr float heldHeight = static_cast<float>(restingHeight);   // -1.79999995

// An airplane flying with the default drag, about to touch down: the step has just moved it to z.
class GroundContact : public testing::Test {
protected:
    void SetUp() override {
        restoreProgramStart();
        savedDragFactor = 0.01;
        dragFactor = 0.01;
        airborne = 1;
        throttle = 0.5;
        elevator = -0.3;
        aileron = -0.2;
        position = Vec3{4.5f, 2, -1.81f};
    }
};

}  // namespace

// The sink limit is -0.03 in double: -0.02 and the float nearest -0.03 (-0.0299999993) land, a float
// just below -0.03 and -0.04 crash.
TEST_F(GroundContact, LandingOrCrashBySink) {
    struct SinkCase { float sink; bool crash; };
    const SinkCase cases[] = {
        {-0.02f, false},
        {-0.03f, false},
        {std::nextafter(-0.03f, -1.0f), true},
        {-0.04f, true},
        {0.01f, false},   // pushed below the ice while rising (after a hard nose-down turn)
    };
    for (const SinkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "sink " << c.sink);
        SetUp();
        Vec3 newVelocity{0.1f, 0.2f, c.sink};
        groundContact(newVelocity);
        EXPECT_EQ(position.z, heldHeight);
        EXPECT_EQ(airborne, 0);
        EXPECT_EQ(newVelocity.x, 0.1f);
        EXPECT_EQ(newVelocity.y, 0.2f);
        if (c.crash) {
            // Tenfold drag, not replaced by the ground drag in the same step; the sink is kept.
            EXPECT_EQ(crashed, 1);
            EXPECT_DOUBLE_EQ(dragFactor, 0.1);
            EXPECT_EQ(newVelocity.z, c.sink);
            EXPECT_EQ(elevator, 0);
            EXPECT_EQ(aileron, 1);
            EXPECT_EQ(throttle, 0);
        } else {
            EXPECT_EQ(crashed, 0);
            EXPECT_EQ(dragFactor, groundDragFactor);
            EXPECT_EQ(newVelocity.z, 0);
            EXPECT_EQ(elevator, -0.3);
            EXPECT_EQ(aileron, -0.2);
            EXPECT_EQ(throttle, 0.5);
        }
    }
}

// Resting exactly at the held height (not below -1.8) is no contact; the first such step on the ice
// is a lift-off, later ones change nothing.
TEST_F(GroundContact, HeldHeightIsNotContact) {
    airborne = 0;
    dragFactor = groundDragFactor;
    position.z = heldHeight;
    Vec3 newVelocity{0, 0.1f, 0};
    groundContact(newVelocity);
    EXPECT_EQ(airborne, 1);
    EXPECT_EQ(dragFactor, 0.01);
    EXPECT_EQ(position.z, heldHeight);

    dragFactor = 0.5;   // already flying: nothing is restored
    groundContact(newVelocity);
    EXPECT_EQ(dragFactor, 0.5);
    EXPECT_EQ(airborne, 1);
}

// While crashed a contact only holds the airplane; rising off the ice still restores the flight drag,
// and the crash lasts.
TEST_F(GroundContact, WhileCrashed) {
    Vec3 newVelocity{0, 0, -0.5f};
    groundContact(newVelocity);
    ASSERT_EQ(crashed, 1);
    const double crashDrag = dragFactor;

    position.z = -3;
    newVelocity = Vec3{0, 0, -0.01f};   // a gentle contact: still no rolling while crashed
    groundContact(newVelocity);
    EXPECT_EQ(position.z, heldHeight);
    EXPECT_EQ(newVelocity.z, -0.01f);
    EXPECT_EQ(dragFactor, crashDrag);
    EXPECT_EQ(crashed, 1);

    position.z = -1.5f;   // bounced up (a crash drag above 1 reverses the velocity)
    groundContact(newVelocity);
    EXPECT_EQ(airborne, 1);
    EXPECT_EQ(dragFactor, savedDragFactor);
    EXPECT_EQ(crashed, 1);
}
