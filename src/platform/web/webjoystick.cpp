// webjoystick.cpp -- the joystick service on the browser's gamepads (webgamepad.h for the mapping).
//
// The first gamepad connected is the joystick; when it is disconnected the readings fail until one
// is there again. Every reading samples the gamepads afresh, so that each frame sees fresh positions.
// A browser lists a gamepad only once a button on it has been pressed while the page was shown. The
// pilot's mapping may name the gamepad (by a part of its id) and maps its raw axes (webgamepad.h).
#include <emscripten/html5.h>

#include <cstring>

#include "platform/joymapping.h"
#include "platform/joyservice.h"
#include "platform/web/webgamepad.h"

namespace {

int inUse = -1;   // index of the gamepad in use, -1 for none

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

// Fresh counts of the gamepad in use; false when there is none.
bool readGamepad(JoystickCounts& counts) {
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
