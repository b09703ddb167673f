// webgamepad.cpp -- gamepad axes and buttons to joystick counts.
#include "backends/web/webgamepad.h"

#include <cmath>

#include "input/joycounts.h"

namespace {

constexpr int standardRightTrigger = 7;

// A value of 0..1 (anything else, NaN included, is held to the nearer end or 0) as the nearest whole
// count of 0..span.
std::int16_t scaled(double fraction, int span) {
    // Written as a negated test so that NaN, which fails every comparison, also ends at 0 and
    // never reaches the integer cast.
    if (!(fraction > 0)) return 0;
    if (fraction >= 1) return static_cast<std::int16_t>(span);
    // Adding 0.5 before floor rounds halves up: with a span of 60, a fraction of 0.375 gives 22.5
    // and so 23.
    return static_cast<std::int16_t>(std::floor(fraction * span + 0.5));
}

double axis(const GamepadReading& pad, int i) { return pad.axes[i]; }

std::int16_t stickCount(double value) { return scaled((value + 1) / 2, stickSpan); }
std::int16_t leverCount(double value) { return scaled((value + 1) / 2, throttleIdle); }
// A trigger rests at 0, the opposite end from a lever's idle, hence the subtraction: released
// gives 60, half pressed 30, fully pressed 0.
std::int16_t triggerCount(double value) { return static_cast<std::int16_t>(throttleIdle - scaled(value, throttleIdle)); }

// The index is checked first, so a button the device lacks reads as released and the arrays are
// not touched; the touch controls pass null arrays with a count of 0.
bool held(const GamepadReading& pad, int button) {
    return button < pad.buttonCount && (pad.buttonsPressed[button] || pad.buttonValues[button] > 0.5);
}

}  // namespace

JoystickCounts gamepadCounts(const GamepadReading& pad) {
    JoystickCounts c;
    // A switch bit is 0 while its button is held, so start with both released and clear bits.
    c.switches = allReleased;
    if (held(pad, 0)) c.switches &= static_cast<std::uint8_t>(~button1Bit);
    if (held(pad, 1)) c.switches &= static_cast<std::uint8_t>(~button2Bit);
    const int n = pad.axisCount;
    c.ax = n > 0 ? stickCount(axis(pad, 0)) : static_cast<std::int16_t>(stickCentre);
    c.bx = n > 1 ? stickCount(axis(pad, 1)) : static_cast<std::int16_t>(stickCentre);
    if (pad.standardMapping) {
        c.cx = n > 2 ? stickCount(axis(pad, 2)) : static_cast<std::int16_t>(stickCentre);
        c.dx = standardRightTrigger < pad.buttonCount ? triggerCount(pad.buttonValues[standardRightTrigger])
                                                      : static_cast<std::int16_t>(throttleIdle);
    } else {
        // The touch controls come this way too: three axes, so the lever sets dx and cx stays
        // centred.
        c.dx = n > 2 ? leverCount(axis(pad, 2)) : static_cast<std::int16_t>(throttleIdle);
        c.cx = n > 3 ? stickCount(axis(pad, 3)) : static_cast<std::int16_t>(stickCentre);
    }
    return c;
}

RawDeviceReading gamepadRawReading(const GamepadReading& pad) {
    RawDeviceReading raw;
    raw.axisCount = pad.axisCount < mappedAxisLimit ? pad.axisCount : mappedAxisLimit;
    raw.buttonCount = pad.buttonCount < mappedButtonLimit ? pad.buttonCount : mappedButtonLimit;
    for (int i = 0; i < raw.axisCount; ++i) {
        // The factor 32767.5 with floor spreads -1..1 over the whole 16-bit range: -1 gives
        // -32768, 0 gives 0 and 1 gives 32767.
        const double v = std::floor(pad.axes[i] * 32767.5);
        // NaN fails the first comparison as well; v == v then tells it (0) from a value too low
        // (-32768). The cast sees only values in range.
        raw.axes[i] = !(v > -32768) ? (v == v ? -32768 : 0) : v >= 32767 ? 32767 : static_cast<int>(v);
    }
    for (int i = 0; i < raw.buttonCount; ++i) raw.buttons[i] = held(pad, i);
    return raw;
}

JoystickCounts shapedGamepadCounts(const GamepadReading& pad, const StickShape& aileron, const StickShape& elevator) {
    JoystickCounts counts = gamepadCounts(pad);
    // The deflection of the raw reading r (gamepadRawReading) as (2r + 1) / 65535, as the desktop's.
    const RawDeviceReading raw = gamepadRawReading(pad);
    // The ends come out exact: r = 32767 gives 65535 / 65535 and r = -32768 gives -65535 / 65535.
    // A missing axis counts as no deflection.
    counts.ax = shapedStickCount(aileron, raw.axisCount > 0 ? 2LL * raw.axes[0] + 1 : 0, 65535, counts.ax);
    counts.bx = shapedStickCount(elevator, raw.axisCount > 1 ? 2LL * raw.axes[1] + 1 : 0, 65535, counts.bx);
    return counts;
}

JoystickCounts mappedGamepadCounts(const GamepadReading& pad, const JoystickMapping& mapping) {
    JoystickCounts counts = shapedGamepadCounts(pad, mapping.aileronShape, mapping.elevatorShape);
    if (!mapping.axesGiven && !mapping.buttonsGiven) return counts;
    const JoystickCounts mapped = mappedCounts(mapping, gamepadRawReading(pad));
    // Axes and buttons are replaced independently, so a mapping of buttons alone keeps the shaped
    // standard axes.
    if (mapping.axesGiven) {
        counts.ax = mapped.ax;
        counts.bx = mapped.bx;
        counts.cx = mapped.cx;
        counts.dx = mapped.dx;
    }
    if (mapping.buttonsGiven) counts.switches = mapped.switches;
    return counts;
}
