// test_web_gamepad.cpp -- browser gamepads read as the PC joystick service's counts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "backends/web/webgamepad.h"

namespace {

struct Pad {
    bool standard;
    std::vector<double> axes;
    std::vector<double> values;
    std::vector<bool> pressed;
};

JoystickCounts read(const Pad& pad) {
    bool pressed[64] = {};
    for (std::size_t i = 0; i < pad.pressed.size(); ++i) pressed[i] = pad.pressed[i];
    return gamepadCounts({pad.standard, static_cast<int>(pad.axes.size()), pad.axes.data(),
                          static_cast<int>(pad.values.size()), pad.values.data(), pressed});
}

std::vector<double> released(int n) { return std::vector<double>(static_cast<std::size_t>(n), 0.0); }

TEST(WebGamepad, StandardGamepadSticksAndRightTrigger) {
    struct Case {
        double x, y, rightX, trigger;
        int ax, bx, cx, dx;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 0, 0, 0, 50, 50, 50, 60},         // centred, trigger released: idle
        {-1, -1, 1, 1, 0, 0, 100, 0},         // left, forward, right stick right, full power
        {1, 1, -1, 0.5, 100, 100, 0, 30},
        {-0.2, 0.4, 0, 0.25, 40, 70, 50, 45},
        {-0.21, 0.405, 0, 0.26, 40, 70, 50, 44},   // nearest counts
        {-3, 7, 0, 2, 0, 100, 50, 0},         // beyond the ends: held at them
        {nan, nan, nan, nan, 0, 0, 0, 60},    // nothing to read: the low ends, idle
    };
    for (const Case& c : cases) {
        std::vector<double> values = released(17);
        values[7] = c.trigger;
        const JoystickCounts counts = read({true, {c.x, c.y, c.rightX, 0}, values, {}});
        EXPECT_EQ(counts.ax, c.ax) << c.x;
        EXPECT_EQ(counts.bx, c.bx) << c.y;
        EXPECT_EQ(counts.cx, c.cx) << c.rightX;
        EXPECT_EQ(counts.dx, c.dx) << c.trigger;
    }
}

TEST(WebGamepad, OtherDevicesUseTheThirdAxisAsAThrottleLever) {
    struct Case {
        std::vector<double> axes;
        int ax, bx, cx, dx;
    };
    const Case cases[] = {
        {{0, 0, -1, 0}, 50, 50, 50, 0},       // lever forward: full power
        {{0, 0, 1, 0.5}, 50, 50, 75, 60},     // lever back: idle; fourth axis the second stick's X
        {{0, 0, 0}, 50, 50, 50, 30},
        {{0.5, -0.5}, 75, 25, 50, 60},        // two axes: idle
        {{}, 50, 50, 50, 60},
    };
    for (const Case& c : cases) {
        const JoystickCounts counts = read({false, c.axes, released(4), {}});
        EXPECT_EQ(counts.ax, c.ax);
        EXPECT_EQ(counts.bx, c.bx);
        EXPECT_EQ(counts.cx, c.cx);
        EXPECT_EQ(counts.dx, c.dx);
    }
}

TEST(WebGamepad, ButtonsOneAndTwoClearTheirSwitchBits) {
    struct Case {
        std::vector<double> values;
        std::vector<bool> pressed;
        unsigned switches;
    };
    const Case cases[] = {
        {{0, 0, 0}, {false, false, false}, 0xF0},
        {{1, 0, 0}, {true, false, false}, 0xE0},
        {{0, 1, 0}, {false, true, false}, 0xD0},
        {{1, 1, 1}, {true, true, true}, 0xC0},
        {{0, 0, 1}, {false, false, true}, 0xF0},   // a third button is no joystick button
        {{0.2, 0}, {true, false}, 0xE0},           // pressed as the browser says, however far
        {{0.8, 0}, {false, false}, 0xE0},          // an analogue button pushed most of the way
        {{}, {}, 0xF0},
    };
    for (const Case& c : cases) {
        const JoystickCounts counts = read({true, {0, 0}, c.values, c.pressed});
        EXPECT_EQ(counts.switches, c.switches);
    }
}

}  // namespace
