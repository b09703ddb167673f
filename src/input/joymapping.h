// joymapping.h -- the pilot's controls: which device axis is aileron, elevator and throttle, each axis's
// calibrated travel and which buttons zoom, turned into the joystick service's counts.
//
// The backends read a device's raw axes (-32768..32767) and buttons and map them here, before the
// counts the program reads (joyservice.h), so the program, its recordings and replays see only counts.
// Without any setting (isDefault) each backend keeps its own standard reading of a device: the first
// three axes (or a game controller's left stick and right trigger), buttons 1 and 2. Set by the shell
// from the controls file (controlsfile.h) before the flight; read by the backends.
#pragma once

#include <cstdint>
#include <string>

#include "input/joycounts.h"

constexpr int mappedAxisLimit = 64;     // axis numbers 0..63
constexpr int mappedButtonLimit = 64;   // button numbers 0..63

// The raw end -32768 of a function's axis is aileron left, elevator forward (push) and full
// throttle, the 32767 end right, back (pull) and idle; reversed swaps the ends.
struct FunctionAxis {
    int axis;
    bool reversed;
};

// An axis's travel as measured: the raw readings at either end and at rest. A throttle lever's
// centre is its idle end. Without one (given false) the whole raw range is the travel.
struct AxisCalibration {
    bool given = false;
    int minimum = 0, centre = 0, maximum = 0;
};

// How a stick function's deflection is shaped before its count, as on an RC transmitter: expo (0..100 %)
// blends the straight line with the cube, out = (1 - e) x + e x^3 on the deflection x (-1..1 of the
// half travel), softer around the centre; rate (0..100 %) scales the full deflection; trim (counts)
// moves the count the stick rests at, positive towards the aileron's right and the elevator's pull.
// The shape is neutral with expo 0 and rate 100, and then the count is the plain reading's (plus trim).
struct StickShape {
    int expo = 0;
    int rate = 100;
    int trim = 0;
};
constexpr int shapeLimit = 100;          // expo and rate in percent, 0..100
constexpr int trimLimit = 40;            // trim -40..40 counts
constexpr long long curveScale = 16384;  // the curve's deflection in 1/16384 of the half travel

bool shapeNeutral(const StickShape& shape);
// The curve on the fine scale: u and the result in -curveScale..curveScale, the result the nearest
// whole number (halves away from the centre), so that curve(-u) is -curve(u). Exact integers.
long long stickCurve(const StickShape& shape, long long u);
// A stick's count (0..100, centre 50) of the deflection n / d (-1..1, d above 0) through the shape.
// linear is the backend's own count of that deflection, kept when the shape is neutral (then only
// the trim is added); the count is held to 0..100.
std::int16_t shapedStickCount(const StickShape& shape, long long n, long long d, std::int16_t linear);

constexpr int deviceNameLimit = 128;   // characters of a device name kept, the ending zero included

struct JoystickMapping {
    char device[deviceNameLimit] = {};  // part of the device's name; empty: the first device
    bool axesGiven = false;             // any axis setting: the device is read by these raw axes
    FunctionAxis aileron{0, false}, elevator{1, false}, throttle{2, false};
    AxisCalibration calibration[mappedAxisLimit];
    bool buttonsGiven = false;          // zoom buttons set: the device is read by these raw buttons
    int zoomIn = 0, zoomOut = 1;        // button 1 (zoom in) and button 2 (zoom out) of the service
    StickShape aileronShape, elevatorShape;   // applied on every backend's reading, mapped or standard
};

// A device's raw state: axes -32768..32767 and buttons, as many as it has (up to the limits).
struct RawDeviceReading {
    int axisCount = 0;
    int axes[mappedAxisLimit] = {};
    int buttonCount = 0;
    bool buttons[mappedButtonLimit] = {};
};

// The mapping the backends use; the default one until the shell sets another.
const JoystickMapping& joystickMapping();
void setJoystickMapping(const JoystickMapping& mapping);

// The service's counts of a raw reading through a mapping. A function on an axis the device does not
// have reads centred (50) or idle (60); a button it does not have reads released. The second stick's X
// (unused by the program) reads 50.
JoystickCounts mappedCounts(const JoystickMapping& mapping, const RawDeviceReading& raw);
// Whether the device called name is the one the mapping asks for (any device when it names none):
// its name contains the mapping's device name, letters compared case-blind and each run of blanks as one.
bool deviceNameMatches(const JoystickMapping& mapping, const char* name);

// Implemented by the desktop and headless backends for the guided set-up: the raw state and the name
// of the device the service reads; false when there is none.
bool readJoystickDevice(RawDeviceReading& raw, std::string& name);
