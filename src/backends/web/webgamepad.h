// webgamepad.h -- a browser gamepad's axes and buttons as the counts of the PC joystick service.
//
// The same scale and mapping as the desktop: axis values -1..1 become 0..100 counts (centred 50,
// pushed forward and moved left the smaller counts). The throttle (second stick's Y) idles at 60 and
// is 0 at full power: on a gamepad with the standard mapping it is the right trigger (button 7,
// released 60, fully pressed 0), so that a self-centring stick never holds half power; on any other
// device (a flight stick, an RC-transmitter interface) it is the third axis, a lever whose -1 end is
// full power, and a device with two axes reads idle. The second stick's X is the right stick's X
// (axis 2 standard, axis 3 otherwise), else 50. Buttons 1 and 2 are buttons 0 and 1 (A and B).
// The pilot's mapping (joymapping.h) reads the gamepad's raw axes and buttons instead, as the desktop
// reads its devices. Pure, shared by the browser device and its tests.
#pragma once

#include <cstdint>

#include "input/joycounts.h"
#include "input/joymapping.h"

struct GamepadReading {
    bool standardMapping;
    int axisCount;
    const double* axes;
    int buttonCount;
    const double* buttonValues;   // 0 released .. 1 fully pressed
    const bool* buttonsPressed;
};

JoystickCounts gamepadCounts(const GamepadReading& pad);

// The gamepad as a raw device (joymapping.h): axis value v as floor(v x 32767.5) in -32768..32767
// (NaN reads 0), a button held as above.
RawDeviceReading gamepadRawReading(const GamepadReading& pad);
// gamepadCounts with the sticks' shapes (joymapping.h) on axes 0 and 1 (the touch controls' own).
JoystickCounts shapedGamepadCounts(const GamepadReading& pad, const StickShape& aileron, const StickShape& elevator);
// The counts through the pilot's mapping: gamepadCounts for whatever the mapping leaves standard, the
// stick functions shaped either way.
JoystickCounts mappedGamepadCounts(const GamepadReading& pad, const JoystickMapping& mapping);
