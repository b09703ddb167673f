// test_controls_joystick.cpp -- the joystick: readings, calibration, stick and throttle lever to the
// controls, buttons to zoom, and its place after the keyboard in readControls.
#include <gtest/gtest.h>

#include "airplane/reset.h"
#include "airplane/scenery.h"
#include "airplane/setup.h"
#include "controls/joystick.h"
#include "controls/keyboard.h"
#include "support/fixture.h"
#include "flight/state.h"
#include "backends/headless/headless.h"

namespace {

void press(std::uint8_t byte) {
    typeKeys(&byte, 1);
    readControls();
}

// A joystick enabled and calibrated with the first stick at (50, 50), throttle lever idle.
class Joystick : public testing::Test {
protected:
    void SetUp() override {
        restoreProgramStart();
        initScenery();
        zoom = 256;
        setHeadlessJoystick(true, 50, 50, 60, false, false);
        joystickEnabled = 1;
        calibrateJoystick();
    }
    static void stick(std::int16_t ax, std::int16_t ay, std::int16_t by, bool b1 = false,
                      bool b2 = false) {
        setHeadlessJoystick(true, ax, ay, by, b1, b2);
    }
};

TEST(ReadJoystick, ButtonsFromTheSwitchBitsAndCounts) {
    restoreProgramStart();
    EXPECT_EQ(readJoystick(), -1);   // no joystick support
    EXPECT_EQ(joystickAX, 0);

    struct ButtonCase {
        bool held1, held2;
        int button1, button2;
    };
    const ButtonCase cases[] = {{false, false, 1, 1}, {true, false, 0, 1}, {false, true, 1, 0}, {true, true, 0, 0}};
    for (const ButtonCase& b : cases) {
        SCOPED_TRACE(testing::Message() << "held " << b.held1 << b.held2);
        setHeadlessJoystick(true, 11, 22, 33, b.held1, b.held2);
        EXPECT_EQ(readJoystick(), 0);
        EXPECT_EQ(joystickButton1, b.button1);
        EXPECT_EQ(joystickButton2, b.button2);
        EXPECT_EQ(joystickAX, 11);
        EXPECT_EQ(joystickAY, 22);
        EXPECT_EQ(joystickBY, 33);
    }
    // A failed reading keeps the counts of the last good one.
    setHeadlessJoystick(false, 0, 0, 0, false, false);
    EXPECT_EQ(readJoystick(), -1);
    EXPECT_EQ(joystickAX, 11);
    EXPECT_EQ(joystickAY, 22);
    EXPECT_EQ(joystickBY, 33);
}

TEST(CalibrateJoystick, TakesTheCentreOrSwitchesOff) {
    restoreProgramStart();
    setHeadlessJoystick(true, 47, 52, 60, false, false);
    calibrateJoystick();   // disabled: nothing is read
    EXPECT_EQ(joystickAX, 0);
    EXPECT_EQ(joystickCentreX, 0);

    joystickEnabled = 1;
    calibrateJoystick();
    EXPECT_EQ(joystickEnabled, 1);
    EXPECT_EQ(joystickCentreX, 47);
    EXPECT_EQ(joystickCentreY, 44);   // 8 counts forward of the reading

    // 16-bit subtraction wraps around: -32765 - 8 becomes 32763.
    setHeadlessJoystick(true, 0, -32765, 60, false, false);
    calibrateJoystick();
    EXPECT_EQ(joystickCentreY, 32763);

    setHeadlessJoystick(false, 0, 0, 0, false, false);
    calibrateJoystick();
    EXPECT_EQ(joystickEnabled, 0);   // silently off
    EXPECT_EQ(joystickCentreX, 0);
}

TEST(ClampUnit, KeepsInsideAndCutsOutside) {
    const double cases[][2] = {{0, 0}, {1, 1}, {-1, -1}, {1.3, 1}, {-1.7, -1}, {0.999, 0.999}, {-0.2, -0.2}};
    for (const auto& c : cases) EXPECT_EQ(clampUnit(c[0]), c[1]) << c[0];
}

struct StickCase {
    const char* what;
    std::int16_t ax, ay, by;
    double elevator, aileron, throttle;
};

const StickCase stickCases[] = {
    {"rest", 50, 50, 60, -0.2, 0, 0},
    {"60 forward", 50, -10, 60, 1, 0, 0},          // 1.3 clamped
    {"48 forward reaches 1", 50, 2, 60, 1, 0, 0},
    {"60 back", 50, 110, 60, -1, 0, 0},            // -1.7 clamped
    {"32 back reaches -1", 50, 82, 60, -1, 0, 0},
    {"40 left", 10, 50, 60, -0.2, 1, 0},
    {"20 right", 70, 50, 60, -0.2, -0.5, 0},
    {"lever at 100", 50, 50, 100, -0.2, 0, 0},      // minus two thirds clamped
    {"lever at 30", 50, 50, 30, -0.2, 0, 0.5},
    {"lever at 0", 50, 50, 0, -0.2, 0, 1},
    {"lever below 0", 50, 50, -20, -0.2, 0, 1},
    {"lever at 45", 50, 50, 45, -0.2, 0, 15 / 60.0},
};

TEST_F(Joystick, StickAndLeverSetTheControls) {
    for (const StickCase& s : stickCases) {
        SCOPED_TRACE(s.what);
        stick(s.ax, s.ay, s.by);
        elevator = aileron = throttle = 0.77;
        readControls();
        EXPECT_EQ(elevator, s.elevator);
        EXPECT_EQ(aileron, s.aileron);
        EXPECT_EQ(throttle, s.throttle);
        EXPECT_EQ(zoom, 256);   // no button held
    }
}

// The stick differences are 16-bit subtractions: a centre of 32767 and a count of -32768 differ by -1.
TEST_F(Joystick, StickDifferencesWrapAt16Bits) {
    stick(32767, 50, 60);
    calibrateJoystick();
    stick(-32768, 50, 60);
    readControls();
    EXPECT_EQ(aileron, -1 / 40.0);
}

TEST_F(Joystick, HeldButtonsZoomEveryFrame) {
    stick(50, 50, 60, true, false);
    for (double expected : {384.0, 576.0, 864.0}) {
        readControls();
        EXPECT_EQ(zoom, expected);
    }
    stick(50, 50, 60, false, true);
    readControls();
    EXPECT_EQ(zoom, 576);

    zoom = 1000;
    stick(50, 50, 60, true, true);
    for (int frame = 0; frame < 3; ++frame) {
        readControls();
        EXPECT_EQ(zoom, 256);
    }
    const std::int16_t at256[] = {4, 3, 1, 1, 7, 4, 1, 1};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(markerSizes[k], at256[k]);
}

// A stick that cannot be read skips the stage for this frame only: the key of the frame stands and
// the joystick stays enabled.
TEST_F(Joystick, FailedReadingLeavesTheKeyboardsValue) {
    stick(50, 50, 60);
    readControls();
    EXPECT_EQ(elevator, -0.2);
    setHeadlessJoystick(false, 0, 0, 0, false, false);
    press('8');
    EXPECT_EQ(elevator, -0.2 + 0.1);
    EXPECT_EQ(joystickEnabled, 1);
    stick(50, 10, 60);
    readControls();
    EXPECT_EQ(elevator, 0.8);   // the next frame reads again
}

TEST_F(Joystick, OverridesTheKeyboardInTheSameFrame) {
    stick(50, 50, 30);
    press('s');   // full throttle by key, then the lever at half
    EXPECT_EQ(throttle, 0.5);
    press('+');   // the zoom keys still act
    EXPECT_EQ(zoom, 384);
}

TEST_F(Joystick, IgnoredWhileCrashedAndBackAfterReset) {
    const std::uint8_t yes = 'y';
    typeKeys(&yes, 1);
    setupSimulation(nullptr);
    resetFlight();
    crashed = 1;
    elevator = 1;
    aileron = 1;
    throttle = 0;
    stick(10, -10, 0, true, false);
    readControls();
    EXPECT_EQ(elevator, 1);
    EXPECT_EQ(aileron, 1);
    EXPECT_EQ(throttle, 0);
    EXPECT_EQ(zoom, 256);

    // 'i' clears the crash inside the keyboard stage; the stick acts in the same frame.
    press('i');
    EXPECT_EQ(crashed, 0);
    EXPECT_EQ(elevator, 1);     // 52 forward of the calibrated centre, clamped
    EXPECT_EQ(aileron, 1);
    EXPECT_EQ(throttle, 1);
    EXPECT_EQ(zoom, 384);       // reset to 256, then button 1
}

TEST_F(Joystick, DisabledDoesNothing) {
    joystickEnabled = 0;
    stick(10, -10, 0, true, true);
    elevator = 0.3;
    readControls();
    EXPECT_EQ(elevator, 0.3);
    EXPECT_EQ(zoom, 256);
}

}  // namespace
