// test_controls_keyboard.cpp -- the keyboard commands: one byte a frame, the key table with its crashed
// column, the 0.1 steps and their rounding, zoom, reset and the joystick toggle.
#include <gtest/gtest.h>

#include <cstring>

#include "airplane/reset.h"
#include "airplane/scenery.h"
#include "airplane/setup.h"
#include "controls/joystick.h"
#include "controls/keyboard.h"
#include "controls/zoom.h"
#include "support/fixture.h"
#include "flight/state.h"
#include "platform/console.h"
#include "backends/headless/headless.h"
#include "view/panel.h"

namespace {

void press(std::uint8_t byte) {
    typeKeys(&byte, 1);
    readControls();
}

void pressTimes(std::uint8_t byte, int times) {
    for (int i = 0; i < times; ++i) press(byte);
}

// The scenery in place, controls at mid values: every key has something to change.
class Keyboard : public testing::Test {
protected:
    void SetUp() override {
        restoreProgramStart();
        initScenery();
        elevator = 0.5;
        aileron = 0.5;
        throttle = 0.5;
        zoom = 256;
    }
};

struct KeyCase {
    int byte;
    double elevator, aileron, throttle, zoom;
    int quit;
    bool actsWhileCrashed;
};

const KeyCase keyTable[] = {
    {27, 0.5, 0.5, 0.5, 256, 1, true},
    {'q', 0.5, 0.5, 0.5, 256, 1, true},
    {'8', 0.5 + 0.1, 0.5, 0.5, 256, 0, false},
    {'2', 0.5 - 0.1, 0.5, 0.5, 256, 0, false},
    {'4', 0.5, 0.5 + 0.1, 0.5, 256, 0, false},
    {'6', 0.5, 0.5 - 0.1, 0.5, 256, 0, false},
    {'5', 0.5, 0, 0.5, 256, 0, false},
    {'a', 0.5, 0.5, 0.5 + 0.1, 256, 0, false},
    {'z', 0.5, 0.5, 0.5 - 0.1, 256, 0, false},
    {'s', 0.5, 0.5, 1, 256, 0, false},
    {'x', 0.5, 0.5, 0, 256, 0, true},
    {'+', 0.5, 0.5, 0.5, 384, 0, true},
    {'-', 0.5, 0.5, 0.5, 256 / 1.5, 0, true},
    // Not commands: upper case, digits without a meaning, the zero of a two-byte key, high bytes.
    {'Q', 0.5, 0.5, 0.5, 256, 0, true},
    {'A', 0.5, 0.5, 0.5, 256, 0, true},
    {'S', 0.5, 0.5, 0.5, 256, 0, true},
    {'I', 0.5, 0.5, 0.5, 256, 0, true},
    {'J', 0.5, 0.5, 0.5, 256, 0, true},
    {'7', 0.5, 0.5, 0.5, 256, 0, true},
    {'=', 0.5, 0.5, 0.5, 256, 0, true},
    {0, 0.5, 0.5, 0.5, 256, 0, true},
    {72, 0.5, 0.5, 0.5, 256, 0, true},
    {75, 0.5, 0.5, 0.5, 256, 0, true},
    {77, 0.5, 0.5, 0.5, 256, 0, true},
    {80, 0.5, 0.5, 0.5, 256, 0, true},
    {255, 0.5, 0.5, 0.5, 256, 0, true},
};

TEST_F(Keyboard, EachByteOfTheTableFlyingAndCrashed) {
    for (int crashedState : {0, 1}) {
        for (const KeyCase& k : keyTable) {
            SCOPED_TRACE(testing::Message() << "byte " << k.byte << " crashed " << crashedState);
            SetUp();
            crashed = static_cast<std::int16_t>(crashedState);
            press(static_cast<std::uint8_t>(k.byte));
            EXPECT_EQ(kbhit(), 0);   // consumed in any case
            const bool acts = crashedState == 0 || k.actsWhileCrashed;
            EXPECT_EQ(elevator, acts ? k.elevator : 0.5);
            EXPECT_EQ(aileron, acts ? k.aileron : 0.5);
            EXPECT_EQ(throttle, acts ? k.throttle : 0.5);
            EXPECT_EQ(zoom, acts ? k.zoom : 256);
            EXPECT_EQ(quitRequested, k.quit);
            EXPECT_EQ(crashed, crashedState);
        }
    }
}

TEST_F(Keyboard, NoKeyWaitingChangesNothing) {
    readControls();
    EXPECT_EQ(elevator, 0.5);
    EXPECT_EQ(aileron, 0.5);
    EXPECT_EQ(throttle, 0.5);
    EXPECT_EQ(zoom, 256);
    EXPECT_EQ(quitRequested, 0);
    // The read-outs are formatted all the same.
    EXPECT_STREQ(speedText, "speed:   0");
}

TEST_F(Keyboard, OneByteAFrameInTheOrderTyped) {
    typeKeys(reinterpret_cast<const std::uint8_t*>("8a+"), 3);
    readControls();
    EXPECT_EQ(elevator, 0.5 + 0.1);
    EXPECT_EQ(throttle, 0.5);
    EXPECT_EQ(zoom, 256);
    readControls();
    EXPECT_EQ(throttle, 0.5 + 0.1);
    EXPECT_EQ(zoom, 256);
    readControls();
    EXPECT_EQ(zoom, 384);
    EXPECT_EQ(kbhit(), 0);
}

// A key without a character code is 0 and then its scan code, one frame each; the scan code is
// matched like any byte: the arrows (72, 75, 77, 80) are no commands, Alt-X (45) is the '-' byte.
TEST_F(Keyboard, TwoByteKeysTakeTwoFrames) {
    for (std::uint8_t scan : {72, 75, 77, 80}) {
        SCOPED_TRACE(testing::Message() << "scan code " << int{scan});
        const std::uint8_t key[] = {0, scan};
        typeKeys(key, 2);
        readControls();
        EXPECT_NE(kbhit(), 0);   // the scan code waits for the next frame
        readControls();
        EXPECT_EQ(kbhit(), 0);
        EXPECT_EQ(elevator, 0.5);
        EXPECT_EQ(aileron, 0.5);
        EXPECT_EQ(zoom, 256);
    }
    const std::uint8_t altX[] = {0, 45};
    typeKeys(altX, 2);
    readControls();
    EXPECT_EQ(zoom, 256);
    readControls();
    EXPECT_EQ(zoom, 256 / 1.5);
}

struct StepCase {
    const char* what;
    std::uint8_t key;
    double start;
    int presses;
    double expected;
};

double tenTenths() {
    double sum = 0;
    for (int i = 0; i < 10; ++i) sum = sum + 0.1;
    return sum;
}

// The steps are whole 0.1 additions in doubles, tested against the bound before the step.
const StepCase stepCases[] = {
    {"ten '8' stay just below 1", '8', 0, 10, 0.9999999999999999},
    {"the eleventh '8' passes 1", '8', 0, 11, 0.9999999999999999 + 0.1},
    {"the twelfth '8' is refused", '8', 0, 12, 0.9999999999999999 + 0.1},
    {"eleven '4'", '4', 0, 11, tenTenths() + 0.1},
    {"eleven '2'", '2', 0, 11, -(tenTenths() + 0.1)},
    {"eleven '6'", '6', 0, 11, -(tenTenths() + 0.1)},
    {"'8' at exactly 1 is refused", '8', 1, 1, 1},
    {"'2' at exactly -1 is refused", '2', -1, 1, -1},
    {"ten 'a'", 'a', 0, 10, 0.9999999999999999},
    {"the eleventh 'a' sets exactly 1", 'a', 0, 11, 1},
    {"'a' at 0.95", 'a', 0.95, 1, 1},
    {"'a' at 0.9", 'a', 0.9, 1, 1},
    {"'z' at 0.05", 'z', 0.05, 1, 0},
    {"'z' at 0.1", 'z', 0.1, 1, 0},
    {"the eleventh 'z' from 1 sets exactly 0", 'z', 1, 11, 0},
};

TEST_F(Keyboard, TenthStepsAndTheirRounding) {
    EXPECT_EQ(tenTenths(), 0.9999999999999999);
    for (const StepCase& s : stepCases) {
        SCOPED_TRACE(s.what);
        SetUp();
        double& control = (s.key == '8' || s.key == '2') ? elevator
                          : (s.key == '4' || s.key == '6') ? aileron
                                                           : throttle;
        control = s.start;
        pressTimes(s.key, s.presses);
        EXPECT_EQ(control, s.expected);
    }
    EXPECT_GT(0.9999999999999999 + 0.1, 1.09);
    EXPECT_LT(0.9999999999999999 + 0.1, 1.1);
}

TEST_F(Keyboard, TenThrottleDownsFromFullLeaveATinyRemainder) {
    throttle = 1;
    pressTimes('z', 10);
    EXPECT_GT(throttle, 1e-16);
    EXPECT_LT(throttle, 2e-16);
    press('z');
    EXPECT_EQ(throttle, 0);
}

TEST_F(Keyboard, ZoomKeysMultiplyWithoutBoundAndResizeTheMarkers) {
    const double expected[] = {384, 576, 864};
    for (double z : expected) {
        press('+');
        EXPECT_EQ(zoom, z);
    }
    std::int16_t sizesAfterKey[8];
    std::memcpy(sizesAfterKey, markerSizes, sizeof markerSizes);
    updateMarkerSizes();
    EXPECT_EQ(std::memcmp(sizesAfterKey, markerSizes, sizeof markerSizes), 0);
    EXPECT_EQ(markerSizes[4], 24);   // (864 / 6) / sqrt(34)

    zoom = 256;
    press('-');
    EXPECT_EQ(zoom, 256 / 1.5);
}

struct ZoomCase {
    std::int16_t kind;
    double from, to;
};

const ZoomCase zoomCases[] = {
    {0, 1024, 256}, {1, 1024, 1536}, {2, 1536, 1024}, {3, 1024, 1024}, {-1, 1024, 1024}, {2, 256, 256 / 1.5},
};

TEST(ChangeZoom, KindsAndMarkerSizesFollow) {
    restoreProgramStart();
    initScenery();
    const std::int16_t at256[] = {4, 3, 1, 1, 7, 4, 1, 1};
    const std::int16_t at1024[] = {18, 13, 6, 4, 29, 16, 6, 4};
    for (const ZoomCase& z : zoomCases) {
        SCOPED_TRACE(testing::Message() << "kind " << z.kind << " from " << z.from);
        zoom = z.from;
        std::memset(markerSizes, 0x7f, sizeof markerSizes);
        changeZoom(z.kind);
        EXPECT_EQ(zoom, z.to);
        if (z.to == 256) {
            EXPECT_EQ(std::memcmp(markerSizes, at256, sizeof at256), 0);
        }
        if (z.to == 1024) {
            EXPECT_EQ(std::memcmp(markerSizes, at1024, sizeof at1024), 0);
        }
        EXPECT_NE(markerSizes[0], 0x7f7f);   // recomputed even when the zoom stayed
    }
}

// 'i' resets inside readControls, so the same pass steps from the start; the read-out shows the
// altitude of the start position with the speed of the previous flight.
TEST(KeyboardReset, ResetsWithinThePass) {
    restoreProgramStart();
    const std::uint8_t yes = 'y';
    typeKeys(&yes, 1);
    setupSimulation(nullptr);
    resetFlight();
    position = Vec3{30, 40, 10};
    speed = 1.5;
    crashed = 1;
    zoom = 3000;
    elevator = 1;
    press('i');
    EXPECT_EQ(crashed, 0);
    EXPECT_EQ(position.x, 4.5f);
    EXPECT_EQ(position.y, -4.0f);
    EXPECT_EQ(zoom, 256);
    EXPECT_EQ(elevator, 0);
    EXPECT_STREQ(altitudeText, "alt:     0");
    EXPECT_STREQ(speedText, "speed: 150");
    // After the reset the stick keys act again.
    press('8');
    EXPECT_EQ(elevator, 0.1);
}

TEST(KeyboardJoystick, JTogglesAndCalibrates) {
    restoreProgramStart();
    // Without joystick support 'j' turns it on and at once off again.
    press('j');
    EXPECT_EQ(joystickEnabled, 0);

    setHeadlessJoystick(true, 47, 52, 60, false, false);
    press('j');
    EXPECT_EQ(joystickEnabled, 1);
    EXPECT_EQ(joystickCentreX, 47);
    EXPECT_EQ(joystickCentreY, 44);

    // Off again: the controls keep what the stick last gave.
    const double elevatorBefore = elevator;
    setHeadlessJoystick(true, 0, 0, 0, false, false);
    press('j');
    EXPECT_EQ(joystickEnabled, 0);
    EXPECT_EQ(elevator, elevatorBefore);
    EXPECT_EQ(joystickCentreX, 47);
}

}  // namespace
