// test_sdlcontrols.cpp -- the pilot's controls on SDL's virtual devices: the guided set-up driven by
// scripted events writes a file with which full stick travel is full deflection and the let-go sticks
// read centred, on devices with their axes permuted, reversed, far out and with partial travel; the
// device chosen by name; Esc leaves without writing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/joystick.h"
#include "flight/state.h"
#include "shell/controlsfile.h"
#include "input/joymapping.h"
#include "platform/joyservice.h"
#include "shell/controlsetup.h"
#include "tests/sdl/sdlfixture.h"
#include "tests/test_replay_run.h"

namespace {

// A device whose functions sit on these axes. A stick's raw upper end is right (aileron) or back
// (elevator) unless reversed; the throttle's full end is its lower one unless reversed. The throttle
// travels only between throttleLow and throttleHigh.
struct Transmitter {
    const char* name;
    int axes;
    int aileron, elevator, throttle;
    bool aileronReversed, elevatorReversed, throttleReversed;
    int throttleLow, throttleHigh;
};

const Transmitter transmitters[] = {
    {"RC interface", 12, 3, 10, 1, true, false, true, -20000, 20000},
    {"Flight stick", 12, 11, 10, 0, false, true, false, -32768, 32767},
};

// The pilot's stick positions, -1..1 (aileron right, elevator back, throttle 0 idle .. 1 full), as the
// device's raw readings.
struct Sticks {
    double aileron, elevator, throttle;
};

// The stick positions as the device reads them.
Sint16 raw(double position, bool reversed) {
    const double v = reversed ? -position : position;
    return static_cast<Sint16>(v >= 1 ? 32767 : v <= -1 ? -32768 : v * 32767);
}
void move(SDL_Joystick* device, const Transmitter& t, const Sticks& s) {
    SDL_JoystickSetVirtualAxis(device, t.aileron, raw(s.aileron, t.aileronReversed));
    SDL_JoystickSetVirtualAxis(device, t.elevator, raw(s.elevator, t.elevatorReversed));
    // Full at the lower end unless reversed.
    const double full = t.throttleReversed ? s.throttle : 1 - s.throttle;
    SDL_JoystickSetVirtualAxis(device, t.throttle, static_cast<Sint16>(t.throttleLow + full * (t.throttleHigh - t.throttleLow)));
}

class SdlControls : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
        restorePlatformStart();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_FALSE(scratch.path().empty());
        dir = scratch.path().string();
        setJoystickMapping(JoystickMapping{});
    }
    void TearDown() override {
        controlSetupFrame = nullptr;
        unplugAll();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        setJoystickMapping(JoystickMapping{});
        restorePlatformStart();
    }

    void unplugAll() {
        closeJoystickService();
        for (SDL_Joystick* handle : plugged) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(handle);
            SDL_JoystickClose(handle);
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
        plugged.clear();
    }

    SDL_Joystick* plug(const char* name, int axes, int buttons) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* handle = SDL_JoystickOpen(index);
        EXPECT_NE(handle, nullptr) << SDL_GetError();
        plugged.push_back(handle);
        return handle;
    }

    ScratchDir scratch;   // a fresh one for each test
    std::string dir;
    std::vector<SDL_Joystick*> plugged;
};

// The pilot of the set-up: at each frame the sticks go where this says, and keys are typed.
struct Cue {
    long frame;
    Sticks sticks;
    SDL_Scancode key;   // SDL_SCANCODE_UNKNOWN: none
    const char* text = nullptr;   // the key's text, for a character key
};

const Cue* cues = nullptr;
std::size_t cueCount = 0;
SDL_Joystick* pilotDevice = nullptr;
const Transmitter* pilotTransmitter = nullptr;

constexpr Sticks rest{0, 0, 0};
constexpr SDL_Scancode none = SDL_SCANCODE_UNKNOWN;

// Every step held for a few frames, a quarter second or so apart, with noise on the other axes.
const Cue guidedSteps[] = {
    {0, rest, none},
    {10, {1, 0, 0}, none}, {14, {1, 0, 0}, SDL_SCANCODE_RETURN}, {18, rest, none},            // aileron right
    {24, {0, -1, 0}, none}, {28, {0, -1, 0}, SDL_SCANCODE_KP_ENTER}, {32, rest, none},       // elevator pushed
    {36, {0, 0, 0.5}, none}, {38, {0, 0, 1}, none}, {42, {0, 0, 0}, none}, {46, rest, SDL_SCANCODE_SPACE, " "},
    {50, {-1, -1, 1}, none}, {53, {1, -1, 0}, none}, {56, {1, 1, 0.5}, none}, {59, {-1, 1, 0}, none},
    {62, {0.3, -0.2, 0}, SDL_SCANCODE_RETURN},                                                // full travel
    {66, rest, none}, {70, rest, SDL_SCANCODE_RETURN},                                        // let go: written
    {76, rest, SDL_SCANCODE_Q, "q"},                                                               // any key leaves
};

void pilotFrame(long frame) {
    for (std::size_t i = 0; i < cueCount; ++i) {
        if (cues[i].frame != frame) continue;
        move(pilotDevice, *pilotTransmitter, cues[i].sticks);
        // Noise: an unused axis wanders a little, never an eighth of the range.
        SDL_JoystickSetVirtualAxis(pilotDevice, 5, static_cast<Sint16>(frame * 97 % 6000 - 3000));
        if (cues[i].key != none) SdlWindowTest::pushKey(cues[i].key);
        if (cues[i].text != nullptr) SdlWindowTest::pushText(cues[i].text);
    }
}

int runSetup(SDL_Joystick* device, const Transmitter& t, const Cue* script, std::size_t count, const std::string& path) {
    cues = script;
    cueCount = count;
    pilotDevice = device;
    pilotTransmitter = &t;
    controlSetupFrame = pilotFrame;
    return runControlSetup(path.c_str());
}

// The program's controls after its joystick stage with the sticks here.
Sticks flown(SDL_Joystick* device, const Transmitter& t, const Sticks& s) {
    move(device, t, s);
    applyJoystick();
    return Sticks{aileron, elevator, throttle};
}

// A device reading for the replay tool's --device: the sticks on this transmitter's axes (others 0).
std::string deviceReading(const Transmitter& t, const Sticks& s) {
    std::vector<int> axes(static_cast<std::size_t>(t.axes), 0);
    axes[t.aileron] = raw(s.aileron, t.aileronReversed);
    axes[t.elevator] = raw(s.elevator, t.elevatorReversed);
    const double full = t.throttleReversed ? s.throttle : 1 - s.throttle;
    axes[t.throttle] = static_cast<Sint16>(t.throttleLow + full * (t.throttleHigh - t.throttleLow));
    std::string text;
    for (int v : axes) {
        if (!text.empty()) text += ',';
        text += std::to_string(v);
    }
    return text;
}

// The trace of a joystick flight with the sticks moved so, on this device and with these arguments.
std::string flownTrace(const Transmitter& t, const std::vector<std::string>& extra) {
    struct Move { long frame; Sticks sticks; };
    const Move moves[] = {{0, rest}, {1, {0, 0, 1}}, {60, {0, 1, 1}}, {120, {-1, 0, 0.5}}, {140, {1, -1, 0.5}},
                          {160, {0, 0, 0}}, {200, {1, 1, 1}}};
    std::string script;
    for (const Move& m : moves)
        script += (m.frame == 0 ? std::string() : " @" + std::to_string(m.frame) + " ") + deviceReading(t, m.sticks);
    ScratchDir scratch;
    std::vector<std::string> args = {std::string(AEROVANT_SOURCE_DIR) + "/tests/golden/joystick.plane", "--frames", "240",
                                     "--device", script, "--trace", scratch / "trace.csv"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ReplayResult r = runCommand(builtReplayCommand(), args, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    return readFile(scratch / "trace.csv");
}

}  // namespace

TEST_F(SdlControls, TheGuidedSetUpMapsFullTravelToFullDeflection) {
    for (const Transmitter& t : transmitters) {
        SCOPED_TRACE(t.name);
        SDL_Joystick* device = plug(t.name, t.axes, 8);
        const std::string path = dir + "/" + t.name + "/controls.txt";
        ASSERT_EQ(runSetup(device, t, guidedSteps, std::size(guidedSteps), path), 0);

        std::vector<std::string> problems;
        JoystickMapping m;
        std::string error;
        ASSERT_TRUE(readControlsFile(path, true, m, problems, error)) << error;
        EXPECT_TRUE(problems.empty());
        EXPECT_STREQ(m.device, t.name);
        EXPECT_EQ(m.aileron.axis, t.aileron);
        EXPECT_EQ(m.aileron.reversed, t.aileronReversed);
        EXPECT_EQ(m.elevator.axis, t.elevator);
        EXPECT_EQ(m.elevator.reversed, t.elevatorReversed);
        EXPECT_EQ(m.throttle.axis, t.throttle);
        EXPECT_EQ(m.throttle.reversed, t.throttleReversed);
        EXPECT_EQ(m.calibration[t.throttle].minimum, t.throttleLow);
        EXPECT_EQ(m.calibration[t.throttle].maximum, t.throttleHigh);

        // Flown with it: at rest centred (the rest reads elevator -0.2 as always), full travel full.
        setJoystickMapping(m);
        move(device, t, rest);
        restoreJoystickDefaults();
        joystickEnabled = 1;
        crashed = 0;
        calibrateJoystick();
        ASSERT_EQ(joystickEnabled, 1);
        std::int16_t ax = 0, bx = 0, cx = 0, dx = 0;
        ASSERT_TRUE(readJoystickPositions(ax, bx, cx, dx));
        EXPECT_EQ(ax, 50);
        EXPECT_EQ(bx, 50);
        EXPECT_EQ(dx, 60);
        struct Case { Sticks in, out; };
        const Case cases[] = {
            {rest, {0, -0.2, 0}},
            {{1, 0, 1}, {-1, -0.2, 1}},     // right (aileron -1 in the program's sense) at full power
            {{-1, -1, 0}, {1, 1, 0}},       // left, pushed, idle
            {{0, 1, 0.5}, {0, -1, 0.5}},    // pulled, half power
        };
        for (const Case& k : cases) {
            const Sticks got = flown(device, t, k.in);
            EXPECT_DOUBLE_EQ(got.aileron, k.out.aileron) << k.in.aileron;
            EXPECT_DOUBLE_EQ(got.elevator, k.out.elevator) << k.in.elevator;
            EXPECT_DOUBLE_EQ(got.throttle, k.out.throttle) << k.in.throttle;
        }
        joystickEnabled = 0;
        setJoystickMapping(JoystickMapping{});
        unplugAll();

        // The same moves flown by the replay tool on this device with the file written, and on a plain
        // device (axes 0, 1, 2 over the whole range) with the standard mapping: the same flight.
        const Transmitter plain{"plain", 3, 0, 1, 2, false, false, false, -32768, 32767};
        const std::string standard = flownTrace(plain, {});
        EXPECT_GT(standard.size(), 10000u);
        EXPECT_TRUE(flownTrace(t, {"--controls", path}) == standard) << "the mapped device flies otherwise";
    }
}

// A throttle that already stood at full when its step began and is moved only to idle: its full end
// is the one away from where it rests at Enter, on a device whose full end is its lower one and on one
// whose full end is its upper one.
TEST_F(SdlControls, AThrottleStartedAtFullIsTakenTheRightWayRound) {
    const Cue fromFull[] = {
        {0, {0, 0, 1}, none},
        {10, {1, 0, 1}, none}, {14, {1, 0, 1}, SDL_SCANCODE_RETURN}, {18, {0, 0, 1}, none},     // aileron right
        {24, {0, -1, 1}, none}, {28, {0, -1, 1}, SDL_SCANCODE_RETURN}, {32, {0, 0, 1}, none},   // elevator pushed
        {38, {0, 0, 0.5}, none}, {42, {0, 0, 0}, none}, {46, rest, SDL_SCANCODE_RETURN},        // full to idle only
        {50, {-1, -1, 1}, none}, {53, {1, 1, 0}, SDL_SCANCODE_RETURN},
        {66, rest, none}, {70, rest, SDL_SCANCODE_RETURN},
        {76, rest, SDL_SCANCODE_Q, "q"},
    };
    for (const Transmitter& t : transmitters) {
        SCOPED_TRACE(t.name);
        SDL_Joystick* device = plug(t.name, t.axes, 8);
        const std::string path = dir + "/" + t.name + "/controls.txt";
        ASSERT_EQ(runSetup(device, t, fromFull, std::size(fromFull), path), 0);
        std::vector<std::string> problems;
        JoystickMapping m;
        std::string error;
        ASSERT_TRUE(readControlsFile(path, true, m, problems, error)) << error;
        EXPECT_EQ(m.throttle.axis, t.throttle);
        EXPECT_EQ(m.throttle.reversed, t.throttleReversed);
        unplugAll();
    }
}

TEST_F(SdlControls, EscLeavesWithoutWriting) {
    const Transmitter& t = transmitters[0];
    SDL_Joystick* device = plug(t.name, t.axes, 8);
    const Cue script[] = {
        {0, rest, none}, {6, rest, SDL_SCANCODE_RETURN},           // nothing moved: still step 1
        {12, {1, 0, 0}, SDL_SCANCODE_RETURN}, {18, rest, SDL_SCANCODE_ESCAPE},
    };
    const std::string path = dir + "/controls.txt";
    EXPECT_EQ(runSetup(device, t, script, std::size(script), path), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST_F(SdlControls, TheDeviceIsChosenByNameAndTheMappingReadsItsRawAxes) {
    SDL_Joystick* pad = plug("Some Gamepad", 6, 4);
    SDL_Joystick* dongle = plug("Interlink  RC Dongle", 22, 10);
    SDL_JoystickSetVirtualAxis(pad, 0, -32768);
    SDL_JoystickSetVirtualAxis(dongle, 18, 32767);
    SDL_JoystickSetVirtualAxis(dongle, 10, -32768);
    SDL_JoystickSetVirtualButton(dongle, 9, SDL_PRESSED);
    std::vector<std::string> problems;
    setJoystickMapping(parseControls("device rc dongle\naileron 18\nelevator 19 reversed\nthrottle 10\nzoom out 9\n", problems));
    ASSERT_TRUE(problems.empty());
    std::int16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint8_t switches = 0;
    ASSERT_TRUE(readJoystickPositions(ax, bx, cx, dx));
    EXPECT_EQ(ax, 100);
    EXPECT_EQ(bx, 50);
    EXPECT_EQ(dx, 0);
    ASSERT_TRUE(readJoystickSwitches(switches));
    EXPECT_EQ(switches, 0xD0);
    // Without the mapping the first device is read, on its first axes.
    closeJoystickService();
    setJoystickMapping(JoystickMapping{});
    ASSERT_TRUE(readJoystickPositions(ax, bx, cx, dx));
    EXPECT_EQ(ax, 0);
}
