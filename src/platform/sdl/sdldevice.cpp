// sdldevice.cpp -- placeholder until this part is built.
#include "platform/device.h"
#include "platform/joyservice.h"

// Acts as a device with no display, keys or joystick: nothing blocks or keeps state.
bool openDevice() { return false; }
void closeDevice() {}
void showPage(const std::uint8_t*, const Rgb*) {}
bool pumpDeviceKeys(bool) { return false; }
bool textKeyWaiting() { return false; }
// 27 is Esc, returned without waiting.
std::uint8_t readTextKey() { return 27; }
// The reference stays unwritten, so test the result first.
bool readJoystickSwitches(std::uint8_t&) { return false; }
bool readJoystickPositions(std::int16_t&, std::int16_t&, std::int16_t&, std::int16_t&) { return false; }
