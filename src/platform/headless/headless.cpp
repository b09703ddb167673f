// headless.cpp -- placeholder until this part is built.
#include "platform/headless/headless.h"
#include "platform/joyservice.h"

// Serves the device and joystick calls without a window or a stick. Pages go nowhere, and keys
// come only from the shared queue, which typeKeys fills byte by byte. pumpDeviceKeys returns at
// once even when asked to wait, so getch on an empty queue gives Esc instead of blocking.
bool openDevice() { return !headlessFailOpen; }
void closeDevice() {}
void showPage(const std::uint8_t*, const Rgb*) {}
bool pumpDeviceKeys(bool) { return true; }
bool textKeyWaiting() { return keyQueued(); }
std::uint8_t readTextKey() { return keyQueued() ? takeQueuedKey() : 27; }
void typeKeys(const std::uint8_t* b, std::size_t n) { for (std::size_t i = 0; i < n; ++i) queueKey(b[i]); }
void typeKeys(const char*) {}
const std::uint8_t* shownPageIndices() { return nullptr; }
const Rgb* shownPagePalette() { return nullptr; }
int shownPageCount() { return 0; }
void (*onPageShown)() = nullptr;
bool writePagePng(const char*, const std::uint8_t*, const Rgb*) { return false; }
bool headlessFailOpen = false;
void setHeadlessJoystick(bool, std::int16_t, std::int16_t, std::int16_t, bool, bool) {}
void resetHeadless() {}
bool readJoystickSwitches(std::uint8_t&) { return false; }
bool readJoystickPositions(std::int16_t&, std::int16_t&, std::int16_t&, std::int16_t&) { return false; }
