// test_sdljoystick.cpp -- the joystick service on SDL's virtual devices: scaling to the PC counts,
// the buttons' switch bits, unplugging and plugging in again.
#include <gtest/gtest.h>

#include <vector>

#include "platform/joyservice.h"
#include "backends/sdl/sdlbackend.h"

namespace {

constexpr int controllerAxes = SDL_CONTROLLER_AXIS_MAX;       // as SDL maps a virtual controller
constexpr int controllerButtons = SDL_CONTROLLER_BUTTON_MAX;

struct Counts {
    std::int16_t ax, bx, cx, dx;
};

// Plugs virtual devices in and out; every device is unplugged and the service closed at the end.
class SdlJoystick : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
    void TearDown() override {
        while (!plugged.empty()) unplug(0);
        closeJoystickService();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }

    // Returns the test's own handle of the new device, for setting its axes and buttons.
    SDL_Joystick* plug(SDL_JoystickType type, int axes, int buttons) {
        const int index = SDL_JoystickAttachVirtual(type, axes, buttons, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* handle = SDL_JoystickOpen(index);
        EXPECT_NE(handle, nullptr) << SDL_GetError();
        plugged.push_back(handle);
        return handle;
    }
    void unplug(std::size_t which) {
        SDL_Joystick* handle = plugged[which];
        const int index = deviceIndexOf(handle);
        SDL_JoystickClose(handle);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        plugged.erase(plugged.begin() + static_cast<long>(which));
    }
    static int deviceIndexOf(SDL_Joystick* handle) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(handle);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
        return -1;
    }
    static bool read(Counts& c) { return readJoystickPositions(c.ax, c.bx, c.cx, c.dx); }

    std::vector<SDL_Joystick*> plugged;
};

}  // namespace

TEST_F(SdlJoystick, NoDeviceMeansEveryReadingFails) {
    std::uint8_t switches = 0x5A;
    Counts c{1, 2, 3, 4};
    EXPECT_FALSE(readJoystickSwitches(switches));
    EXPECT_FALSE(read(c));
    EXPECT_EQ(switches, 0x5A);
    EXPECT_EQ(c.ax, 1);
}

TEST_F(SdlJoystick, GameControllerStickAndTriggerScaleToTheServiceCounts) {
    SDL_Joystick* pad = plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, controllerAxes, controllerButtons);
    ASSERT_TRUE(SDL_IsGameController(0));
    struct Case { Sint16 leftX, leftY, rightTrigger; Counts want; };
    const Case cases[] = {
        // Stick centred, trigger released (the virtual trigger's raw rest is its lowest value): idle.
        {0, 0, -32768, {50, 50, 50, 60}},
        // Forward and left give the smaller counts; the trigger fully pressed is full power.
        {-32768, -32768, 32767, {0, 0, 50, 0}},
        {32767, 32767, -32768, {100, 100, 50, 60}},
        // Half way on each.
        {-16384, 16384, 0, {25, 75, 50, 30}},
    };
    for (const Case& k : cases) {
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, k.leftX);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, k.leftY);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, k.rightTrigger);
        Counts c{};
        ASSERT_TRUE(read(c));
        EXPECT_EQ(c.ax, k.want.ax) << k.leftX;
        EXPECT_EQ(c.bx, k.want.bx) << k.leftY;
        EXPECT_EQ(c.cx, k.want.cx);
        EXPECT_EQ(c.dx, k.want.dx) << k.rightTrigger;
    }
}

TEST_F(SdlJoystick, ButtonsClearTheirSwitchBitsWhileHeld) {
    struct Case { bool first, second; std::uint8_t switches; };
    const Case cases[] = {{false, false, 0xF0}, {true, false, 0xE0}, {false, true, 0xD0}, {true, true, 0xC0}};
    // On a controller buttons 1 and 2 are A and B; on a plain joystick its first two buttons.
    for (const SDL_JoystickType type : {SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_JOYSTICK_TYPE_FLIGHT_STICK}) {
        SDL_Joystick* device = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER
                                   ? plug(type, controllerAxes, controllerButtons)
                                   : plug(type, 3, 4);
        const int first = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? SDL_CONTROLLER_BUTTON_A : 0;
        const int second = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? SDL_CONTROLLER_BUTTON_B : 1;
        SDL_JoystickSetVirtualButton(device, 2, SDL_PRESSED);   // other buttons do not count
        for (const Case& k : cases) {
            SDL_JoystickSetVirtualButton(device, first, k.first ? SDL_PRESSED : SDL_RELEASED);
            SDL_JoystickSetVirtualButton(device, second, k.second ? SDL_PRESSED : SDL_RELEASED);
            std::uint8_t switches = 0;
            ASSERT_TRUE(readJoystickSwitches(switches));
            EXPECT_EQ(switches, k.switches) << "type " << type << " buttons " << k.first << k.second;
        }
        unplug(0);
    }
}

TEST_F(SdlJoystick, FlightStickThirdAxisIsTheThrottleLever) {
    SDL_Joystick* stick = plug(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 2);
    ASSERT_FALSE(SDL_IsGameController(0));
    struct Case { Sint16 x, y, lever, twist; Counts want; };
    const Case cases[] = {
        {0, 0, 32767, 0, {50, 50, 50, 60}},              // lever back: idle
        {0, 0, -32768, 0, {50, 50, 50, 0}},              // lever forward: full power
        {0, 0, 0, 0, {50, 50, 50, 30}},                  // half way: half power
        {-32768, 32767, 32767, 32767, {0, 100, 100, 60}},
    };
    for (const Case& k : cases) {
        SDL_JoystickSetVirtualAxis(stick, 0, k.x);
        SDL_JoystickSetVirtualAxis(stick, 1, k.y);
        SDL_JoystickSetVirtualAxis(stick, 2, k.lever);
        SDL_JoystickSetVirtualAxis(stick, 3, k.twist);
        Counts c{};
        ASSERT_TRUE(read(c));
        EXPECT_EQ(c.ax, k.want.ax);
        EXPECT_EQ(c.bx, k.want.bx);
        EXPECT_EQ(c.cx, k.want.cx);
        EXPECT_EQ(c.dx, k.want.dx) << k.lever;
    }
}

TEST_F(SdlJoystick, TwoAxisStickReadsIdleThrottle) {
    SDL_Joystick* stick = plug(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 1);
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    Counts c{};
    ASSERT_TRUE(read(c));
    EXPECT_EQ(c.ax, 100);
    EXPECT_EQ(c.bx, 50);
    EXPECT_EQ(c.cx, 50);
    EXPECT_EQ(c.dx, 60);
    std::uint8_t switches = 0;
    ASSERT_TRUE(readJoystickSwitches(switches));
    EXPECT_EQ(switches, 0xF0);   // the missing second button reads released
}

TEST_F(SdlJoystick, UnpluggedReadingsFailUntilADeviceIsBack) {
    SDL_Joystick* stick = plug(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 2);
    SDL_JoystickSetVirtualAxis(stick, 0, -32768);
    Counts c{};
    std::uint8_t switches = 0;
    ASSERT_TRUE(read(c));
    EXPECT_EQ(c.ax, 0);
    unplug(0);
    EXPECT_FALSE(read(c));
    EXPECT_FALSE(readJoystickSwitches(switches));
    EXPECT_EQ(c.ax, 0);   // nothing was written
    EXPECT_FALSE(read(c));

    SDL_Joystick* again = plug(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 2);
    SDL_JoystickSetVirtualAxis(again, 0, 32767);
    ASSERT_TRUE(read(c));
    EXPECT_EQ(c.ax, 100);
    EXPECT_TRUE(readJoystickSwitches(switches));
}

TEST_F(SdlJoystick, TheFirstDevicePluggedInStaysInUse) {
    SDL_Joystick* first = plug(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 2);
    SDL_JoystickSetVirtualAxis(first, 0, -32768);
    Counts c{};
    ASSERT_TRUE(read(c));
    SDL_Joystick* second = plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, controllerAxes, controllerButtons);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    ASSERT_TRUE(read(c));
    EXPECT_EQ(c.ax, 0);
    // The first one unplugged: the other one takes over.
    unplug(0);
    ASSERT_TRUE(read(c));
    EXPECT_EQ(c.ax, 100);
}
