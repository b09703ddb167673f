// webjoystick.cpp -- the joystick service on the browser's gamepads (webgamepad.h for the mapping).
//
// The first gamepad connected is the joystick; when it is disconnected the readings fail until one
// is there again. Every reading samples the gamepads afresh, so that each frame sees fresh positions.
// A browser lists a gamepad only once a button on it has been pressed while the page was shown. The
// pilot's mapping may name the gamepad (by a part of its id) and maps its raw axes (webgamepad.h).
// Once the page's touch stick or lever has been touched, they are the joystick instead (webtouch.h).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "input/joymapping.h"
#include "platform/joyservice.h"
#include "backends/web/webgamepad.h"
#include "backends/web/webtouch.h"

namespace {

int inUse = -1;   // index of the gamepad in use, -1 for none
bool stickHeldCentred = false;
int gesturesSeen = 0;

// The touch controls' three axes (webtouch.h) into axes[0..2] and the stick's expo, rate and the
// elevator's trim into shape[0..2]; 0 while they have not been touched.
EM_JS(int, readTouchAxes, (double* axes, int* shape), {
    const touch = Module.aerovant && Module.aerovant.touch;
    if (!touch || !touch.used) return 0;
    for (let i = 0; i < 3; ++i) HEAPF64[(axes >> 3) + i] = touch.axes[i];
    HEAP32[(shape >> 2) + 0] = touch.expo;
    HEAP32[(shape >> 2) + 1] = touch.rate;
    HEAP32[(shape >> 2) + 2] = touch.trim;
    return 1;
});

// A number of the page held to low..high.
int within(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// How many touches of the stick or the lever have begun.
EM_JS(int, touchGestures, (), {
    const touch = Module.aerovant && Module.aerovant.touch;
    return touch ? touch.gestures : 0;
});

bool connectedAt(int index, EmscriptenGamepadEvent& state) {
    return emscripten_get_gamepad_status(index, &state) == EMSCRIPTEN_RESULT_SUCCESS && state.connected;
}

// The first connected gamepad the mapping names (joymapping.h), else the first connected; -1 for none.
int chosenGamepad() {
    EmscriptenGamepadEvent state;
    const int n = emscripten_get_num_gamepads();
    int first = -1;
    for (int i = 0; i < n; ++i) {
        if (!connectedAt(i, state)) continue;
        if (deviceNameMatches(joystickMapping(), state.id)) return i;
        if (first < 0) first = i;
    }
    return first;
}

// Fresh counts of the touch controls or else the gamepad in use; false when there is neither.
bool readGamepad(JoystickCounts& counts) {
    if (readTouchJoystick(counts)) return true;
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return false;
    EmscriptenGamepadEvent state;
    // A gamepad standing in for the one the mapping names gives way when that one is connected.
    if (inUse < 0 || !connectedAt(inUse, state) || !deviceNameMatches(joystickMapping(), state.id)) {
        inUse = chosenGamepad();
        if (inUse < 0 || !connectedAt(inUse, state)) return false;
    }
    const int axes = state.numAxes < 64 ? state.numAxes : 64;
    const int buttons = state.numButtons < 64 ? state.numButtons : 64;
    bool pressed[64];
    for (int i = 0; i < buttons; ++i) pressed[i] = state.digitalButton[i] != 0;
    const GamepadReading pad = {std::strcmp(state.mapping, "standard") == 0, axes, state.axis, buttons,
                                state.analogButton, pressed};
    counts = mappedGamepadCounts(pad, joystickMapping());
    return true;
}

}  // namespace

bool readTouchJoystick(JoystickCounts& counts) {
    double axes[3];
    int shape[3];
    if (readTouchAxes(axes, shape) == 0) return false;
    if (stickHeldCentred) axes[0] = axes[1] = 0;
    const GamepadReading pad = {false, 3, axes, 0, nullptr, nullptr};
    const StickShape aileron{within(shape[0], 0, shapeLimit), within(shape[1], 0, shapeLimit), 0};
    const StickShape elevator{aileron.expo, aileron.rate, within(shape[2], -trimLimit, trimLimit)};
    counts = shapedGamepadCounts(pad, aileron, elevator);
    return true;
}

bool touchBegan() {
    const int gestures = touchGestures();
    const bool began = gestures != gesturesSeen;
    gesturesSeen = gestures;
    return began;
}

void holdTouchStickCentred(bool held) { stickHeldCentred = held; }

bool readJoystickSwitches(std::uint8_t& switches) {
    JoystickCounts counts;
    if (!readGamepad(counts)) return false;
    switches = counts.switches;
    return true;
}

bool readJoystickPositions(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
    JoystickCounts counts;
    if (!readGamepad(counts)) return false;
    ax = counts.ax;
    bx = counts.bx;
    cx = counts.cx;
    dx = counts.dx;
    return true;
}
