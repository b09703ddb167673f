// joystick.cpp -- the analogue joystick: stick to elevator and aileron, second stick to throttle,
// buttons to zoom.
#include "controls/joystick.h"

#include "controls/zoom.h"
#include "flight/state.h"
#include "platform/joyservice.h"

// All in the service's raw counts: the stick's rest lies 8 counts back of the calibrated centre
// (so it reads elevator -0.2), 40 counts is full deflection, and the throttle lever spans 60 counts
// from full (0) to idle (60).
constexpr std::int16_t restOffset = 8;
constexpr float stickSpan = 40.0f;
constexpr std::int16_t throttleIdleCount = 60;
constexpr float throttleSpan = 60.0f;
// Switch bits, 0 while the button is held.
constexpr unsigned button1Bit = 0x10;
constexpr unsigned button2Bit = 0x20;

std::int16_t joystickAX = 0, joystickAY = 0;
std::int16_t joystickBY = 0;
std::int16_t joystickButton1 = 0, joystickButton2 = 0;
std::int16_t joystickCentreX = 0;
std::int16_t joystickCentreY = 0;

// a - b as a 16-bit signed subtraction: wraps around instead of overflowing.
static std::int16_t difference16(std::int16_t a, std::int16_t b) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b));
}

void (*joystickTaken)(const JoystickReading&) = nullptr;
JoystickReading (*joystickPlayed)() = nullptr;

// Switches first, then positions. A failed position read leaves the buttons just read and the
// earlier counts; the buttons are then not used before the next good reading overwrites them, so a
// recorder may note the whole reading as failed.
static std::int16_t readJoystickService() {
    std::uint8_t switches = 0;
    if (!readJoystickSwitches(switches)) return -1;
    joystickButton1 = (switches & button1Bit) != 0 ? 1 : 0;
    joystickButton2 = (switches & button2Bit) != 0 ? 1 : 0;

    std::int16_t ax = 0, bx = 0, cx = 0, dx = 0;
    if (!readJoystickPositions(ax, bx, cx, dx)) return -1;
    joystickAX = ax;
    joystickAY = bx;
    joystickBY = dx;
    return 0;
}

// A played reading, stored as a good service reading would be.
static std::int16_t readPlayedJoystick() {
    const JoystickReading r = joystickPlayed();
    if (!r.present) return -1;
    joystickButton1 = r.button1Held ? 0 : 1;
    joystickButton2 = r.button2Held ? 0 : 1;
    joystickAX = r.ax;
    joystickAY = r.ay;
    joystickBY = r.by;
    return 0;
}

// The reading now stored, as the taps see it.
static JoystickReading storedReading() {
    JoystickReading r;
    r.present = true;
    r.ax = joystickAX;
    r.ay = joystickAY;
    r.by = joystickBY;
    r.button1Held = joystickButton1 == 0;
    r.button2Held = joystickButton2 == 0;
    return r;
}

std::int16_t readJoystick() {
    const std::int16_t result = joystickPlayed != nullptr ? readPlayedJoystick() : readJoystickService();
    if (joystickTaken != nullptr) joystickTaken(result == 0 ? storedReading() : JoystickReading{});
    return result;
}

// Called by main once after the title screen and by the 'j' key after it has toggled the flag.
// Silent: a joystick that cannot be read is simply switched off.
void calibrateJoystick() {
    if (joystickEnabled == 0) return;
    if (readJoystick() != 0) {
        joystickEnabled = 0;
        return;
    }
    joystickCentreX = joystickAX;
    joystickCentreY = difference16(joystickAY, restOffset);
}

double clampUnit(double x) {
    if (x > 1) return 1;
    if (x < -1) return -1;
    return x;
}

// While enabled and not crashed, the stick overwrites the controls every frame and each held button
// zooms once per frame. A failed reading skips this frame only and keeps the joystick enabled.
void applyJoystick() {
    if (joystickEnabled == 0 || crashed != 0) return;
    if (readJoystick() != 0) return;

    elevator = clampUnit(difference16(joystickCentreY, joystickAY) / double{stickSpan});
    aileron = clampUnit(difference16(joystickCentreX, joystickAX) / double{stickSpan});
    throttle = difference16(throttleIdleCount, joystickBY) / double{throttleSpan};
    if (throttle > 1) {
        throttle = 1;
    } else if (throttle < 0) {
        throttle = 0;
    }

    if (joystickButton1 == 0 && joystickButton2 == 0) {
        changeZoom(0);
    } else if (joystickButton1 == 0) {
        changeZoom(1);
    } else if (joystickButton2 == 0) {
        changeZoom(2);
    }
}

void restoreJoystickDefaults() {
    joystickAX = joystickAY = 0;
    joystickBY = 0;
    joystickButton1 = joystickButton2 = 0;
    joystickCentreX = 0;
    joystickCentreY = 0;
}
