// headless.cpp -- the in-memory backend: records what is shown, types scripted keys and fakes a
// joystick. Its PNG writer is pnglib.cpp, or pngstored.cpp where there is no libpng (the browser build).
#include "backends/headless/headless.h"

#include <cstring>
#include <string>

#include "platform/graphics.h"
#include "platform/joyservice.h"
#include "platform/status.h"

void (*onPageShown)() = nullptr;
bool headlessFailOpen = false;

namespace {

constexpr std::uint8_t escapeKey = 27;

// Joystick switch bits: 1 while released, 0 while held.
constexpr std::uint8_t stickAButton1 = 0x10;
constexpr std::uint8_t stickAButton2 = 0x20;
constexpr std::uint8_t stickBButtons = 0xC0;   // the second stick's buttons, always released

const std::uint8_t* shownIndices = nullptr;
Rgb shownPalette[16];
int shownCount = 0;

struct HeadlessJoystick {
    bool present = false;
    std::uint8_t switches = 0;
    std::int16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
HeadlessJoystick joystick;
bool deviceGiven = false;   // the joystick is a raw device, read through the mapping
RawDeviceReading device;

std::string statusShown;
int statusCount = 0;

}  // namespace

// --- device.h ---

bool openDevice() { return !headlessFailOpen; }
void closeDevice() {}

// Keeps the page's address, not a copy: the page stays live and later drawing shows through.
void showPage(const std::uint8_t* indices, const Rgb palette[16]) {
    shownIndices = indices;
    std::memcpy(shownPalette, palette, sizeof shownPalette);
    ++shownCount;
    if (onPageShown != nullptr) onPageShown();
}

// Every key is already in the queue: nothing to gather and nothing to wait for.
bool pumpDeviceKeys(bool) { return true; }

bool textKeyWaiting() { return keyQueued(); }
std::uint8_t readTextKey() { return keyQueued() ? takeQueuedKey() : escapeKey; }

// --- joyservice.h ---

bool readJoystickSwitches(std::uint8_t& switches) {
    if (!joystick.present) return false;
    if (deviceGiven) {
        switches = static_cast<std::uint8_t>(mappedCounts(joystickMapping(), device).switches | stickBButtons);
        return true;
    }
    switches = joystick.switches;
    return true;
}

bool readJoystickPositions(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
    if (!joystick.present) return false;
    if (deviceGiven) {
        const JoystickCounts counts = mappedCounts(joystickMapping(), device);
        ax = counts.ax;
        bx = counts.bx;
        cx = counts.cx;
        dx = counts.dx;
        return true;
    }
    ax = joystick.ax;
    bx = joystick.bx;
    cx = joystick.cx;
    dx = joystick.dx;
    return true;
}

bool readJoystickDevice(RawDeviceReading& raw, std::string& name) {
    if (!joystick.present || !deviceGiven) return false;
    raw = device;
    name = "headless device";
    return true;
}

// --- status.h ---

void showStatus(const char* text) {
    statusShown = text != nullptr ? text : "";
    ++statusCount;
}

// --- headless.h ---

void typeKeys(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) queueKey(bytes[i]);
}

void typeKeys(const char* text) {
    if (text == nullptr) return;
    typeKeys(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
}

const std::uint8_t* shownPageIndices() { return shownIndices; }
const Rgb* shownPagePalette() { return shownIndices != nullptr ? shownPalette : nullptr; }
int shownPageCount() { return shownCount; }

const char* shownStatus() { return statusShown.c_str(); }
int shownStatusCount() { return statusCount; }

void setHeadlessJoystick(bool present, std::int16_t ax, std::int16_t ay, std::int16_t by,
                         bool button1Held, bool button2Held) {
    joystick = HeadlessJoystick{};
    deviceGiven = false;
    if (!present) return;
    joystick.present = true;
    joystick.switches = static_cast<std::uint8_t>(stickBButtons | (button1Held ? 0 : stickAButton1) |
                                                  (button2Held ? 0 : stickAButton2));
    joystick.ax = ax;
    joystick.bx = ay;
    joystick.cx = 0;
    joystick.dx = by;
}

void setHeadlessDevice(const RawDeviceReading* raw) {
    joystick = HeadlessJoystick{};
    deviceGiven = raw != nullptr;
    joystick.present = deviceGiven;
    if (raw != nullptr) device = *raw;
}

void resetHeadless() {
    clearKeyQueue();
    shownIndices = nullptr;
    std::memset(shownPalette, 0, sizeof shownPalette);
    shownCount = 0;
    statusShown.clear();
    statusCount = 0;
    joystick = HeadlessJoystick{};
    deviceGiven = false;
    setJoystickMapping(JoystickMapping{});
    onPageShown = nullptr;
    headlessFailOpen = false;
}
