// sdljoystick.cpp -- the joystick service on SDL's joystick and game-controller devices.
//
// The first device plugged in is the joystick; when it is unplugged the readings fail until a device
// is there again. SDL's readings are scaled to the counts of the PC service, which the program's
// constants (8, 40, 60) are made for:
// - first stick X and Y: SDL -32768..32767 to 0..100 counts, centred near 50; pushed forward (SDL's
//   negative Y) and moved left give the smaller counts;
// - throttle (second stick's Y): idle 60 counts, full power 0. On a game controller it is the right
//   trigger (released 60, fully pressed 0), so that a self-centring stick never holds half power. On a
//   plain joystick, flight stick or RC-transmitter interface it is the third axis, a lever: the end
//   SDL reports as -32768 is full power (lever pushed forward, the same sense as the stick's Y), the
//   other end idle; a device with only two axes reads idle;
// - second stick's X (unused by the program): the right stick's X or the fourth axis, else 50;
// - buttons 1 and 2: the controller's A and B, or the joystick's first two buttons; bits 4 and 5 of
//   the switches, 0 while held (bits 6 and 7, the second stick's buttons, always read released).
// The pilot's mapping (joymapping.h), when it sets axes or buttons, reads the device's raw axes and
// buttons instead, a game controller's too; when it names a device, the first device plugged in whose
// name holds that name is the joystick, and the first device of all while none does.
// The subsystems start on the first reading, whether or not the window is open; every reading
// updates SDL's devices first, so that each frame sees fresh positions and plugged devices.
#include <cstdio>
#include <string>

#include "input/joycounts.h"
#include "input/joymapping.h"
#include "platform/joyservice.h"
#include "system/printable.h"
#include "backends/sdl/sdlbackend.h"

namespace {

bool serviceStarted = false;
std::string unmatchedName;   // the device name last reported as not plugged in
SDL_GameController* controller = nullptr;   // set when the device has a game-controller mapping
SDL_Joystick* joystick = nullptr;           // the device (the controller's own joystick, if any)

bool startService() {
    if (serviceStarted) return true;
    // Read the stick whether or not the window has the keyboard focus, as the PC service did.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    // Polled, not evented: the key queue and the wait for a key stay free of stick traffic.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    serviceStarted = true;
    return true;
}

// The device the mapping names, else the first; a name not plugged in is reported once.
int chosenIndex() {
    const JoystickMapping& mapping = joystickMapping();
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i)
        if (deviceNameMatches(mapping, SDL_JoystickNameForIndex(i))) return i;
    if (unmatchedName != mapping.device) {
        unmatchedName = mapping.device;
        const char* first = SDL_JoystickNameForIndex(0);
        std::fprintf(stderr, "aerovant: no joystick named '%s' is plugged in: using '%s'\n",
                     printableText(mapping.device).c_str(), printableText(first != nullptr ? first : "the first one").c_str());
    }
    return 0;
}

void closeCurrent() {
    if (controller != nullptr) SDL_GameControllerClose(controller);
    else if (joystick != nullptr) SDL_JoystickClose(joystick);
    controller = nullptr;
    joystick = nullptr;
}

// Fresh readings of the device in use; drops an unplugged one and takes the first one present.
SDL_Joystick* currentDevice() {
    if (!startService()) return nullptr;
    SDL_JoystickUpdate();
    if (joystick != nullptr && !SDL_JoystickGetAttached(joystick)) closeCurrent();
    // The named device plugged in while another stands in for it takes over.
    if (joystick != nullptr && !deviceNameMatches(joystickMapping(), SDL_JoystickName(joystick)) &&
        deviceNameMatches(joystickMapping(), SDL_JoystickNameForIndex(chosenIndex())))
        closeCurrent();
    if (joystick == nullptr && SDL_NumJoysticks() > 0) {
        const int index = chosenIndex();
        if (SDL_IsGameController(index)) {
            controller = SDL_GameControllerOpen(index);
            if (controller != nullptr) joystick = SDL_GameControllerGetJoystick(controller);
        }
        if (joystick == nullptr) {
            controller = nullptr;
            joystick = SDL_JoystickOpen(index);
        }
    }
    return joystick;
}

// The raw axes and buttons of the device in use.
RawDeviceReading rawReading(SDL_Joystick* device) {
    RawDeviceReading raw;
    const int axes = SDL_JoystickNumAxes(device);
    const int buttons = SDL_JoystickNumButtons(device);
    raw.axisCount = axes < 0 ? 0 : axes < mappedAxisLimit ? axes : mappedAxisLimit;
    raw.buttonCount = buttons < 0 ? 0 : buttons < mappedButtonLimit ? buttons : mappedButtonLimit;
    for (int i = 0; i < raw.axisCount; ++i) raw.axes[i] = SDL_JoystickGetAxis(device, i);
    for (int i = 0; i < raw.buttonCount; ++i) raw.buttons[i] = SDL_JoystickGetButton(device, i) != 0;
    return raw;
}

// A value of 0..range as the nearest whole count of 0..span.
std::int16_t scaled(long value, long range, long span) {
    return static_cast<std::int16_t>((value * span + range / 2) / range);
}

// A centring axis: -32768..32767 to 0..100.
std::int16_t stickCount(Sint16 value) {
    return scaled(static_cast<long>(value) + 32768, 65535, stickSpan);
}

// A trigger: released (0) to idle, fully pressed (32767) to 0.
std::int16_t triggerCount(Sint16 value) {
    const long pressed = value < 0 ? 0 : value;
    return static_cast<std::int16_t>(throttleIdle - scaled(pressed, 32767, throttleIdle));
}

// A throttle lever: -32768 (full power) to 0, 32767 (idle) to 60.
std::int16_t leverCount(Sint16 value) {
    return scaled(static_cast<long>(value) + 32768, 65535, throttleIdle);
}

}  // namespace

bool readJoystickSwitches(std::uint8_t& switches) {
    SDL_Joystick* device = currentDevice();
    if (device == nullptr) return false;
    if (joystickMapping().buttonsGiven) {
        switches = mappedCounts(joystickMapping(), rawReading(device)).switches;
        return true;
    }
    bool held1, held2;
    if (controller != nullptr) {
        held1 = SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_A) != 0;
        held2 = SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_B) != 0;
    } else {
        held1 = SDL_JoystickGetButton(device, 0) != 0;
        held2 = SDL_JoystickGetButton(device, 1) != 0;
    }
    switches = allReleased;
    if (held1) switches &= static_cast<std::uint8_t>(~button1Bit);
    if (held2) switches &= static_cast<std::uint8_t>(~button2Bit);
    return true;
}

bool readJoystickPositions(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
    SDL_Joystick* device = currentDevice();
    if (device == nullptr) return false;
    if (joystickMapping().axesGiven) {
        const JoystickCounts counts = mappedCounts(joystickMapping(), rawReading(device));
        ax = counts.ax;
        bx = counts.bx;
        cx = counts.cx;
        dx = counts.dx;
        return true;
    }
    const JoystickMapping& mapping = joystickMapping();
    // The stick functions' shape (joymapping.h) on the deflection (2v + 1) / 65535 of the plain scale.
    const auto shaped = [](const StickShape& shape, Sint16 v) {
        return shapedStickCount(shape, 2 * static_cast<long long>(v) + 1, 65535, stickCount(v));
    };
    if (controller != nullptr) {
        ax = shaped(mapping.aileronShape, SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX));
        bx = shaped(mapping.elevatorShape, SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
        cx = stickCount(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX));
        dx = triggerCount(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        return true;
    }
    const int axes = SDL_JoystickNumAxes(device);
    ax = axes > 0 ? shaped(mapping.aileronShape, SDL_JoystickGetAxis(device, 0))
                  : shapedStickCount(mapping.aileronShape, 0, 1, static_cast<std::int16_t>(stickCentre));
    bx = axes > 1 ? shaped(mapping.elevatorShape, SDL_JoystickGetAxis(device, 1))
                  : shapedStickCount(mapping.elevatorShape, 0, 1, static_cast<std::int16_t>(stickCentre));
    dx = axes > 2 ? leverCount(SDL_JoystickGetAxis(device, 2)) : static_cast<std::int16_t>(throttleIdle);
    cx = axes > 3 ? stickCount(SDL_JoystickGetAxis(device, 3)) : static_cast<std::int16_t>(stickCentre);
    return true;
}

bool readJoystickDevice(RawDeviceReading& raw, std::string& name) {
    SDL_Joystick* device = currentDevice();
    if (device == nullptr) return false;
    raw = rawReading(device);
    const char* deviceName = SDL_JoystickName(device);
    name = deviceName != nullptr ? deviceName : "";
    return true;
}

void closeJoystickService() {
    if (!serviceStarted) return;
    closeCurrent();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    serviceStarted = false;
}
