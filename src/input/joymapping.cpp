// joymapping.cpp -- raw device readings through the pilot's mapping to the joystick service's counts.
//
// Integer arithmetic only. An axis without a calibration is scaled as the backends scale their standard
// axes (-32768..32767 to 0..100, or to 0..60 for the throttle), so that a mapping which only moves or
// reverses axes gives exactly the counts of the standard reading. A calibrated stick axis reads 50 at its
// centre and reaches 0 and 100 at its measured ends, each half scaled on its own; a calibrated throttle
// spans 0..60 between its measured ends. Reversing mirrors the reading and its calibration (v to -1 - v),
// which swaps the raw range's ends exactly. The stick functions' shape (expo, rate, trim) is applied on
// the deflection before its count, in whole numbers that fit 64 bits.
#include "input/joymapping.h"

#include <cctype>

namespace {

JoystickMapping installed;

// The nearest whole number to numerator / denominator, both not negative, denominator above 0.
long long rounded(long long numerator, long long denominator) { return (2 * numerator + denominator) / (2 * denominator); }

std::int16_t count(long long value) { return static_cast<std::int16_t>(value); }

struct Travel {
    long long value, minimum, centre, maximum;
    bool calibrated;
};

// The function's reading and travel, mirrored when reversed; nothing when the device lacks the axis.
bool travelOf(const JoystickMapping& mapping, const FunctionAxis& function, const RawDeviceReading& raw, Travel& out) {
    if (function.axis < 0 || function.axis >= raw.axisCount || function.axis >= mappedAxisLimit) return false;
    const AxisCalibration& c = mapping.calibration[function.axis];
    Travel t{raw.axes[function.axis], -32768, 0, 32767, false};
    if (c.given) t = Travel{t.value, c.minimum, c.centre, c.maximum, true};
    if (function.reversed) t = Travel{-1 - t.value, -1 - t.maximum, -1 - t.centre, -1 - t.minimum, t.calibrated};
    if (t.value < t.minimum) t.value = t.minimum;
    if (t.value > t.maximum) t.value = t.maximum;
    out = t;
    return true;
}

std::int16_t linearStickCount(const Travel& t) {
    if (!t.calibrated) return count(((t.value + 32768) * stickSpan + 65535 / 2) / 65535);
    const long long half = stickSpan / 2;
    if (t.value < t.centre) return count(half - rounded((t.centre - t.value) * half, t.centre - t.minimum));
    if (t.value > t.centre) return count(half + rounded((t.value - t.centre) * half, t.maximum - t.centre));
    return count(half);
}

std::int16_t stickCount(const JoystickMapping& mapping, const FunctionAxis& function, const StickShape& shape,
                        const RawDeviceReading& raw) {
    Travel t;
    if (!travelOf(mapping, function, raw, t)) return shapedStickCount(shape, 0, 1, count(stickCentre));
    const std::int16_t linear = linearStickCount(t);
    // The deflection as n / d: the plain scale's (2v + 1) / 65535, a calibrated half's own span.
    if (!t.calibrated) return shapedStickCount(shape, 2 * t.value + 1, 65535, linear);
    if (t.value < t.centre) return shapedStickCount(shape, t.value - t.centre, t.centre - t.minimum, linear);
    if (t.value > t.centre) return shapedStickCount(shape, t.value - t.centre, t.maximum - t.centre, linear);
    return shapedStickCount(shape, 0, 1, linear);
}

// numerator / denominator (denominator above 0) to the nearest whole number, halves away from 0.
long long roundedAway(long long numerator, long long denominator) {
    const long long r = rounded(numerator < 0 ? -numerator : numerator, denominator);
    return numerator < 0 ? -r : r;
}

std::int16_t throttleCount(const JoystickMapping& mapping, const RawDeviceReading& raw) {
    Travel t;
    if (!travelOf(mapping, mapping.throttle, raw, t)) return count(throttleIdle);
    if (!t.calibrated) return count(((t.value + 32768) * throttleIdle + 65535 / 2) / 65535);
    return count(rounded((t.value - t.minimum) * throttleIdle, t.maximum - t.minimum));
}

bool held(const RawDeviceReading& raw, int button) {
    return button >= 0 && button < raw.buttonCount && button < mappedButtonLimit && raw.buttons[button];
}

// A name as compared: letters in lower case, each run of blanks and tabs one blank, none at either end;
// cut to room - 1 characters.
void normalised(const char* name, char* out, std::size_t room) {
    std::size_t n = 0;
    bool blank = false;
    for (; *name != '\0' && n + 1 < room; ++name) {
        const unsigned char c = static_cast<unsigned char>(*name);
        if (c == ' ' || c == '\t') {
            blank = n > 0;
            continue;
        }
        if (blank && n + 2 < room) out[n++] = ' ';
        blank = false;
        out[n++] = static_cast<char>(std::tolower(c));
    }
    out[n] = '\0';
}

}  // namespace

bool shapeNeutral(const StickShape& shape) { return shape.expo == 0 && shape.rate == 100; }

long long stickCurve(const StickShape& shape, long long u) {
    if (u > curveScale) u = curveScale;
    if (u < -curveScale) u = -curveScale;
    // rate/100 x ((100 - expo)/100 u + expo/100 u^3 / scale^2): at most 100 x 100 x 2^42 = 4.4e16.
    const long long s2 = curveScale * curveScale;
    const long long e = shape.expo, r = shape.rate;
    return roundedAway(r * ((100 - e) * u * s2 + e * u * u * u), 10000 * s2);
}

std::int16_t shapedStickCount(const StickShape& shape, long long n, long long d, std::int16_t linear) {
    long long c = linear;
    if (!shapeNeutral(shape)) {
        if (n > d) n = d;
        if (n < -d) n = -d;
        // The fine deflection (d up to 2^40 keeps n x curveScale in 64 bits).
        const long long u = roundedAway(n * curveScale, d);
        c = stickSpan / 2 + roundedAway(stickCurve(shape, u) * (stickSpan / 2), curveScale);
    }
    c += shape.trim;
    return count(c < 0 ? 0 : c > stickSpan ? stickSpan : c);
}

const JoystickMapping& joystickMapping() { return installed; }
void setJoystickMapping(const JoystickMapping& mapping) { installed = mapping; }

JoystickCounts mappedCounts(const JoystickMapping& mapping, const RawDeviceReading& raw) {
    JoystickCounts c;
    c.switches = allReleased;
    if (held(raw, mapping.zoomIn)) c.switches &= static_cast<std::uint8_t>(~button1Bit);
    if (held(raw, mapping.zoomOut)) c.switches &= static_cast<std::uint8_t>(~button2Bit);
    c.ax = stickCount(mapping, mapping.aileron, mapping.aileronShape, raw);
    c.bx = stickCount(mapping, mapping.elevator, mapping.elevatorShape, raw);
    c.cx = count(stickCentre);
    c.dx = throttleCount(mapping, raw);
    return c;
}

bool deviceNameMatches(const JoystickMapping& mapping, const char* name) {
    if (mapping.device[0] == '\0') return true;
    if (name == nullptr) return false;
    char wanted[deviceNameLimit], given[4 * deviceNameLimit];
    normalised(mapping.device, wanted, sizeof wanted);
    normalised(name, given, sizeof given);
    // A plain search: names are short, and the library's search is large in the browser's program.
    for (const char* start = given; *start != '\0'; ++start) {
        std::size_t i = 0;
        while (wanted[i] != '\0' && start[i] == wanted[i]) ++i;
        if (wanted[i] == '\0') return true;
    }
    return false;
}
