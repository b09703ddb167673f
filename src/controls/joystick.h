// joystick.h -- the analogue joystick: stick to elevator and aileron, second stick to throttle,
// buttons to zoom.
#pragma once

#include <cstdint>

extern std::int16_t joystickAX, joystickAY;   // first stick, last successful reading
extern std::int16_t joystickBY;               // second stick's Y (the throttle lever)
extern std::int16_t joystickButton1, joystickButton2;   // 1 released, 0 held
extern std::int16_t joystickCentreX;          // joystickAX at the last calibration
extern std::int16_t joystickCentreY;          // joystickAY at the last calibration, minus 8

// One reading of the joystick as the flight takes it: either none (no joystick, or the reading
// failed), or the first stick's X and Y, the second stick's Y in raw counts and the two buttons.
struct JoystickReading {
    bool present = false;
    std::int16_t ax = 0, ay = 0, by = 0;
    bool button1Held = false, button2Held = false;
};

// The flight recorder's taps on every reading readJoystick takes, set by the shell (null otherwise).
// joystickTaken is called after each reading: not present when it failed (nothing of it is used), else
// the counts and buttons as now stored. joystickPlayed, when set, stands in for the joystick service
// (watching a recording): it gives a reading in the same terms, not present for no joystick.
extern void (*joystickTaken)(const JoystickReading& reading);
extern JoystickReading (*joystickPlayed)();

// 0 on success, -1 when the joystick cannot be read.
std::int16_t readJoystick();
// Takes the stick's present position as its centre; switches the joystick off when it cannot be read.
void calibrateJoystick();
double clampUnit(double x);
// The joystick stage of readControls, after the keyboard stage.
void applyJoystick();
// Puts every variable above back to zero.
void restoreJoystickDefaults();
