// joystick.cpp -- placeholder until this part is built.
#include "controls/joystick.h"

std::int16_t joystickAX = 0, joystickAY = 0, joystickBY = 0, joystickButton1 = 0, joystickButton2 = 0, joystickCentreX = 0, joystickCentreY = 0;
std::int16_t readJoystick() { return -1; }
void calibrateJoystick() {}
double clampUnit(double x) { return x; }
void applyJoystick() {}
void restoreJoystickDefaults() {}
