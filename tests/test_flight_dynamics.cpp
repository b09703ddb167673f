// test_flight_dynamics.cpp -- the flight step: forces, the new velocity and position, the turned axes,
// and what the ice and a crash do to a whole flight.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "airplane/reset.h"
#include "support/fixture.h"
#include "flight/dynamics.h"
#include "flight/ground.h"
#include "flight/real.h"
#include "flight/state.h"
#include "flight/vec3.h"

namespace {

// What the setup gives the flight, for the parameters now in place, without a file or a graphics mode.
void prepareAirplane() {
    gravityVector = Vec3{0, 0, static_cast<float>(-1.0 * Extended(gravity))};
    savedDragFactor = dragFactor;
    savedZoom = zoom;
    airborne = 0;
}

// Level flight along +y at height z, body frame equal to the world frame.
void flyLevel(float speedAlongY, float z) {
    position = Vec3{0, 0, z};
    velocity = Vec3{0, speedAlongY, 0};
    noseAxis = Vec3{0, 1, 0};
    rightAxis = Vec3{1, 0, 0};
    upAxis = Vec3{0, 0, 1};
    airborne = 1;
}

void expectBits(const Vec3& actual, float x, float y, float z) {
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
}

double dot(const Vec3& a, const Vec3& b) {
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

}  // namespace

// Without thrust, lift, gravity or controls the airplane keeps its direction and loses the fraction
// dragFactor of its speed each step.
TEST(StepFlight, CoastingLosesDragFraction) {
    restoreProgramStart();
    liftFactor = 0;
    gravity = 0;
    prepareAirplane();
    flyLevel(0.4f, 10);
    for (int i = 0; i < 20; ++i) {
        const double before = vecLength(velocity);
        stepFlight();
        EXPECT_EQ(speed, before);   // the speed of the step is the one before it
        EXPECT_NEAR(vecLength(velocity), before * (1 - dragFactor), 1e-7 * before);   // to float rounding
    }
    expectBits(noseAxis, 0, 1, 0);
    expectBits(upAxis, 0, 0, 1);
    EXPECT_EQ(position.z, 10);
}

// Lift minus the elevator force equals gravity and thrust equals drag: level, straight and steady.
TEST(StepFlight, SteadyLevelFlight) {
    restoreProgramStart();
    liftFactor = 0.05;   // 0.1 * (0.05 + 0.5 * 0.1) = 0.01 = gravity
    elevator = -0.5;
    enginePower = 0.001;   // 1 * 0.001 = 0.1 * dragFactor
    prepareAirplane();
    throttle = 1;
    flyLevel(0.1f, 5);
    for (int i = 0; i < 1000; ++i) stepFlight();
    EXPECT_NEAR(velocity.x, 0, 1e-6);
    EXPECT_NEAR(velocity.y, 0.1, 1e-6);
    EXPECT_NEAR(velocity.z, 0, 1e-6);
    EXPECT_NEAR(position.y, 100, 1e-2);
    EXPECT_NEAR(position.z, 5, 1e-3);
    EXPECT_EQ(airborne, 1);
}

// A positive aileron raises the right wing; a positive elevator lowers the nose.
TEST(StepFlight, ControlSigns) {
    restoreProgramStart();
    prepareAirplane();
    flyLevel(0.3f, 5);
    aileron = 0.5;
    stepFlight();
    EXPECT_GT(rightAxis.z, 0);
    EXPECT_NEAR(std::atan(rightAxis.z / std::hypot(rightAxis.x, rightAxis.y)), std::atan(0.3 * 0.5 * 0.2), 1e-5);

    restoreProgramStart();
    prepareAirplane();
    flyLevel(0.3f, 5);
    elevator = 0.5;
    stepFlight();
    EXPECT_LT(noseAxis.z, 0);
    EXPECT_EQ(rightAxis.z, 0);
}

// Any aileron other than exactly 0 rolls, however small: 1e-200 with a roll rate of 1e200 is a full
// roll factor of speed * 1 (the factor is formed in extended precision, no underflow on the way).
TEST(StepFlight, AnyNonZeroAileronRolls) {
    struct RollCase { double aileron; bool rolls; };
    const RollCase cases[] = {{1e-200, true}, {-1e-200, true}, {0.0, false}, {-0.0, false}};
    for (const RollCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "aileron " << c.aileron);
        restoreProgramStart();
        rollRate = 1e200;
        prepareAirplane();
        flyLevel(0.3f, 5);
        aileron = c.aileron;
        stepFlight();
        if (c.rolls) {
            EXPECT_NEAR(std::fabs(rightAxis.z), 0.3 / std::sqrt(1 + 0.09), 1e-6);
        } else {
            EXPECT_EQ(rightAxis.z, 0);
        }
    }
}

// The six terms of the new velocity are added in extended precision and rounded once: 1 + 2^-24 +
// 2^-60 rounds to the float above 1, where double partial sums would lose 2^-60 and then round the
// exact half-way 1 + 2^-24 down to 1. (A negative drag is a push; no value is range-checked.)
TEST(StepFlight, VelocitySumRoundedOnce) {
    restoreProgramStart();
    enginePower = 0x1p-24;
    dragFactor = -0x1p-60;
    liftFactor = 0;
    gravity = 0;
    prepareAirplane();
    flyLevel(1.0f, 5);
    throttle = 1;
    stepFlight();
    EXPECT_EQ(velocity.y, 0x1.000002p+0f);
    const double doublePartialSums = (static_cast<double>(1.0f) + 0x1p-24f) + 0x1p-60f;
    EXPECT_EQ(static_cast<float>(doublePartialSums), 1.0f);
}

// The position's sum of two NaNs keeps the one with the larger significand, the positive one of two equal
// ones, as the x87 does (a float addition would keep the first operand, the old position).
TEST(StepFlight, NaNPositionSumsFollowTheX87) {
    const struct {
        std::uint32_t position, expected;
    } cases[] = {
        {0xFFC00000, 0x7FC00000},   // equal significands: the positive one, the new velocity's
        {0xFFE00000, 0xFFE00000},   // the old position's is larger
    };
    for (const auto& c : cases) {
        restoreProgramStart();
        prepareAirplane();
        flyLevel(0.4f, 5);
        velocity.x = std::bit_cast<float>(std::uint32_t{0x7FC00000});   // the speed is NaN from here on
        position.x = std::bit_cast<float>(c.position);
        stepFlight();
        ASSERT_EQ(std::bit_cast<std::uint32_t>(velocity.x), 0x7FC00000u);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(position.x), c.expected) << std::hex << c.position;
    }
}

// The first step of a hand launch turns the nose from +y into the launch velocity (0.1, 0.01, 0)
// plus the step's forces; it is also the lift-off that restores the flight drag. The bits were
// checked against an evaluation of the step in exact rational arithmetic with each rounding made
// where the value is stored.
TEST(StepFlight, HandLaunchFirstStep) {
    restoreProgramStart();
    enginePower = 0.001;
    prepareAirplane();
    resetFlight();
    stepFlight();
    EXPECT_EQ(speed, 0x1.9ba495d7d1089p-4);
    expectBits(velocity, 0x1.99999ap-4f, 0x1.47843ep-7f, -0x1.446308p-7f);
    expectBits(position, 0x1.266666p+2f, 0x1.47843ep-7f, -0x1.35bbfap+0f);
    expectBits(noseAxis, 0x1.fb01fap-1f, 0x1.956764p-4f, -0x1.9187a6p-4f);
    expectBits(rightAxis, 0x1.975dbp-4f, -0x1.fd7628p-1f, 0);
    expectBits(upAxis, 0x1.8f8a04p-4f, 0x1.3f78cep-7f, 0x1.fd88bp-1f);
    EXPECT_EQ(airborne, 1);
    EXPECT_EQ(dragFactor, savedDragFactor);
    // The nose is the direction of the new velocity.
    Vec3 direction{};
    vecNormalize(velocity, direction);
    expectBits(noseAxis, direction.x, direction.y, direction.z);
}

// Fifty steps of a climbing, rolling turn with part throttle, pinned to the bit (checked against the
// same exact evaluation), so that any change of where the step rounds shows up.
TEST(StepFlight, RollingTurnGoldenBits) {
    restoreProgramStart();
    prepareAirplane();
    flyLevel(0.3f, 5);
    throttle = 0.7;
    elevator = -0.2;
    aileron = 0.3;
    for (int i = 0; i < 50; ++i) stepFlight();
    EXPECT_EQ(speed, 0x1.b1cf533298a13p-2);
    expectBits(position, -0x1.614eacp+1f, 0x1.0553e2p+4f, 0x1.9736ap-3f);
    expectBits(velocity, -0x1.59b29p-3f, 0x1.5d18eep-2f, -0x1.8f4ab8p-3f);
    expectBits(noseAxis, -0x1.945b18p-2f, 0x1.985526p-1f, -0x1.d30b4ep-2f);
    expectBits(rightAxis, 0x1.9cbad4p-2f, 0x1.317d2ep-1f, 0x1.634b56p-1f);
    expectBits(upAxis, -0x1.a6b056p-1f, -0x1.716798p-4f, 0x1.1d3652p-1f);
    // The axes stay a body frame: unit, up perpendicular to both others; the right wing leans toward
    // the nose by at most what one rolling step of a turning path gives.
    EXPECT_NEAR(vecLength(noseAxis), 1, 1e-6);
    EXPECT_NEAR(vecLength(rightAxis), 1, 1e-6);
    EXPECT_NEAR(vecLength(upAxis), 1, 1e-6);
    EXPECT_NEAR(dot(upAxis, noseAxis), 0, 1e-6);
    EXPECT_NEAR(dot(upAxis, rightAxis), 0, 1e-6);
    EXPECT_LT(std::fabs(dot(rightAxis, noseAxis)), 0.01);
}

// A ground start stands at the float nearest -1.8, which is no contact; gravity takes it below in
// the first step, which is a contact that sets the ground drag and keeps the nose level.
TEST(StepFlight, GroundStartFirstStepIsContact) {
    restoreProgramStart();
    prepareAirplane();
    resetFlight();
    airborne = 1;   // a reset during flight leaves it set; the first contact clears it
    stepFlight();
    EXPECT_EQ(dragFactor, groundDragFactor);
    EXPECT_EQ(airborne, 0);
    EXPECT_EQ(crashed, 0);
    EXPECT_EQ(position.z, static_cast<float>(restingHeight));
    EXPECT_EQ(velocity.z, 0);
    expectBits(noseAxis, 0, 1, 0);
    expectBits(upAxis, 0, 0, 1);
    EXPECT_EQ(velocity.y, 0x1.446738p-7f);   // 0.01 less its drag, plus the idle engine's nothing
}

// With a gravity of 0.04 the first step of a ground start already sinks faster than 0.03: a crash.
// Its effects: tenfold flight drag (not the ground drag), the sink kept, the aileron of 1 rolling in
// this same step.
TEST(StepFlight, HeavyAirplaneCrashesInFirstStep) {
    restoreProgramStart();
    gravity = 0.04;
    prepareAirplane();
    resetFlight();
    stepFlight();
    EXPECT_EQ(crashed, 1);
    EXPECT_DOUBLE_EQ(dragFactor, 0.1);
    EXPECT_LT(velocity.z, -0.03f);
    EXPECT_EQ(aileron, 1);
    EXPECT_EQ(throttle, 0);
    EXPECT_EQ(elevator, 0);
    EXPECT_GT(rightAxis.z, 0);   // rolled, right wing up
}

// After a crash with the default airplane the velocity approaches gravity / (10 dragFactor) = 0.1 per
// step straight down, the nose follows it, and the airplane keeps turning about the vertical by the
// angle whose tangent is speed * rollRate = 0.02 per step. (The lift along the now horizontal up axis
// keeps about 0.001 per step of sideways drift.)
TEST(StepFlight, AfterACrash) {
    restoreProgramStart();
    prepareAirplane();
    resetFlight();
    flyLevel(0.1f, 0);
    velocity = Vec3{0, 0.1f, -0.1f};
    vecNormalize(velocity, noseAxis);
    vecCross(rightAxis, noseAxis, upAxis);
    int steps = 0;
    while (crashed == 0 && steps < 100) {
        stepFlight();
        ++steps;
    }
    ASSERT_EQ(crashed, 1);
    for (int i = 0; i < 3000; ++i) stepFlight();
    EXPECT_NEAR(velocity.z, -0.1, 1e-4);
    EXPECT_LT(std::hypot(velocity.x, velocity.y), 0.0015);
    EXPECT_LT(noseAxis.z, -0.9999);
    EXPECT_EQ(position.z, static_cast<float>(restingHeight));
    const double headingBefore = std::atan2(rightAxis.y, rightAxis.x);
    stepFlight();
    const double turn = std::remainder(std::atan2(rightAxis.y, rightAxis.x) - headingBefore, 2 * M_PI);
    EXPECT_NEAR(std::fabs(turn), std::atan(0.02), 2e-4);
    EXPECT_EQ(crashed, 1);
    EXPECT_EQ(aileron, 1);
}

// A crash drag above 1 reverses the velocity: the airplane bounces off the ice, gets the flight drag
// back like any take-off and stays crashed.
TEST(StepFlight, CrashDragAboveOneBounces) {
    restoreProgramStart();
    dragFactor = 0.2;
    prepareAirplane();
    flyLevel(0.1f, -1.7f);
    velocity = Vec3{0, 0.1f, -0.2f};
    vecNormalize(velocity, noseAxis);
    vecCross(rightAxis, noseAxis, upAxis);
    stepFlight();
    ASSERT_EQ(crashed, 1);
    EXPECT_DOUBLE_EQ(dragFactor, 2.0);
    stepFlight();
    EXPECT_GT(velocity.z, 0);
    EXPECT_GT(position.z, -1.8f);
    EXPECT_EQ(airborne, 1);
    EXPECT_EQ(dragFactor, savedDragFactor);
    EXPECT_EQ(crashed, 1);
}

// Standing on the ice with the engine idle the airplane creeps ever slower but never stops dead: its
// speed bottoms out among the smallest floats, so the nose never becomes the direction of a zero
// vector (which would be NaN).
TEST(StepFlight, IdleOnTheIceNeverStopsDead) {
    restoreProgramStart();
    prepareAirplane();
    resetFlight();
    for (int i = 0; i < 20000; ++i) stepFlight();
    EXPECT_GT(velocity.y, 0);
    EXPECT_LT(velocity.y, 1e-40f);
    expectBits(noseAxis, 0, 1, 0);
    EXPECT_EQ(position.z, static_cast<float>(restingHeight));
    EXPECT_EQ(airborne, 0);
}
