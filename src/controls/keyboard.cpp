// keyboard.cpp -- the keyboard commands, one byte a frame.
#include "controls/keyboard.h"

#include "airplane/reset.h"
#include "controls/joystick.h"
#include "controls/zoom.h"
#include "flight/state.h"
#include "platform/console.h"
#include "view/panel.h"

// Stick and throttle steps, and the throttle values from which 'a' and 'z' go straight to the end.
constexpr double controlStep = 0.1;
constexpr double throttleFullFrom = 0.9;
constexpr double throttleIdleFrom = 0.1;

// The command bytes. A key without a character code arrives as 0 and then its scan code, which is
// matched here like any other byte.
enum : int {
    keyEscape = 27,
    keyPlus = '+',
    keyMinus = '-',
    keyDown = '2',
    keyLeft = '4',
    keyCentre = '5',
    keyRight = '6',
    keyUp = '8',
    keyThrottleUp = 'a',
    keyReset = 'i',
    keyJoystick = 'j',
    keyQuit = 'q',
    keyFullThrottle = 's',
    keyIdle = 'x',
    keyThrottleDown = 'z',
};

// The stick and throttle keys: ignored while crashed. The stick keys compare the value before the
// step with the bound and then take the whole step, so ten presses of 0.1 (just under 1) allow an
// eleventh.
static void flyingKey(int key) {
    switch (key) {
    case keyUp:
        if (elevator < 1) elevator = elevator + controlStep;
        break;
    case keyDown:
        if (elevator > -1) elevator = elevator - controlStep;
        break;
    case keyLeft:
        if (aileron < 1) aileron = aileron + controlStep;
        break;
    case keyRight:
        if (aileron > -1) aileron = aileron - controlStep;
        break;
    case keyCentre: aileron = 0; break;
    case keyThrottleUp: throttle = throttle >= throttleFullFrom ? 1 : throttle + controlStep; break;
    case keyThrottleDown: throttle = throttle <= throttleIdleFrom ? 0 : throttle - controlStep; break;
    case keyFullThrottle: throttle = 1; break;
    default: break;   // not a command: consumed, does nothing
    }
}

static void applyKey(int key) {
    switch (key) {
    case keyEscape:
    case keyQuit: quitRequested = 1; break;
    case keyIdle: throttle = 0; break;
    case keyPlus: changeZoom(1); break;
    case keyMinus: changeZoom(2); break;
    case keyReset: resetFlight(); break;
    case keyJoystick:
        joystickEnabled = static_cast<std::int16_t>(joystickEnabled ^ 1);
        calibrateJoystick();
        break;
    default:
        if (crashed == 0) flyingKey(key);
        break;
    }
}

// Called first in every pass of the frame loop: at most one byte, then the joystick, which may
// overwrite the stick and throttle, then the read-out texts.
void readControls() {
    if (kbhit()) applyKey(getch());
    applyJoystick();
    formatReadouts();
}
