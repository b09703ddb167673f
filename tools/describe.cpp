// describe.cpp -- aerovant-replay --describe: tells the airplane designer how the file was read, what
// airplane it makes, and why it may not fly as meant.
//
// The file is described by the reader's own description function, so a value shown here is the value
// the program flies with. The flight checks run the real setup, reset and flight step (no picture) on
// the in-memory display: the hands-off start, full throttle, and for a ground start full throttle with
// the elevator fully up.
#include "describe.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "airplane/airplanefile.h"
#include "airplane/reset.h"
#include "airplane/setup.h"
#include "flight/dynamics.h"
#include "flight/ground.h"
#include "flight/real.h"
#include "flight/state.h"
#include "platform/graphics.h"
#include "system/printable.h"
#include "numbertext.h"

namespace {

constexpr int passesPerSecond = 60;
constexpr int readoutPasses = 300;      // "the first few hundred passes" of the read-out checks
constexpr int takeOffPasses = 600;      // ten seconds at full throttle to leave the ice
constexpr double groundStartPower = 0.002;
constexpr int readoutLimit = 32767;     // the read-outs print 16-bit integers

const char* const lineNames[7] = {"engine power", "drag", "lift", "gravity", "roll rate", "pitch rate", "zoom"};
// What a negative value does, line by line (the zoom has its own warning).
const char* const negativeEffects[6] = {
    "the throttle pushes the airplane backwards",
    "the airplane speeds itself up instead of slowing down",
    "the wing pushes the airplane down, and the wing is drawn mirrored",
    "the airplane falls upwards",
    "the aileron keys roll the other way",
    "the elevator keys work the other way",
};

std::vector<std::string> warnings;

void warn(const std::string& text) { warnings.push_back(text); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The line as printed: without its line end, control characters as '?'.
std::string shown(const char* text) {
    const char* end = text;
    while (*end != '\0' && *end != '\n') ++end;
    return printableText(std::string(text, end));
}

std::string number(double value) {
    char text[40];
    formatNumber(text, sizeof text, value, 17);
    // The shortest form that reads back the same value.
    for (int digits = 1; digits <= 17; ++digits) {
        char shorter[40];
        formatNumber(shorter, sizeof shorter, value, digits);
        if (std::strtod(shorter, nullptr) == value || std::isnan(value)) return shorter;
    }
    return text;
}

// The panel's speed and altitude as formatReadouts computes them, or false when either leaves what
// its 16-bit read-out can show (a NaN or infinite value included).
// In extended precision with either Extended type: the whole units times 5 stay below 32768 exactly
// while the units are fewer than 6554 either way.
bool readoutsFit() {
    const auto magnitude = [](Extended x) { return x < 0 ? -x : x; };
    const Extended speedShown = Extended{speed} * 100.0f;
    const Extended heightUnits = Extended{position.z} + 1.8;
    constexpr int unitsLimit = (readoutLimit + 1 + 4) / 5;   // 6554: trunc(6553.99) * 5 = 32765
    if (!(magnitude(speedShown) < readoutLimit + 1)) return false;
    return magnitude(heightUnits) < unitsLimit;
}

// A fresh start as the program makes it: the setup's flags, then a reset.
void freshStart() {
    airborne = 0;
    crashed = 0;
    speed = 0;
    resetFlight();
}

enum class Hands { off, fullThrottle, fullThrottleFullUp };

struct FlightCheck {
    int firstCrash = -1;          // pass of the first crash, -1 none
    int firstBadReadout = -1;     // pass whose read-outs do not fit, -1 none
    bool leftIce = false;
};

FlightCheck fly(Hands hands, int passes) {
    freshStart();
    // Full up elevator as the '2' key reaches it: steps of 0.1 while above -1.
    double fullUp = 0;
    while (fullUp > -1) fullUp -= 0.1;
    FlightCheck check;
    for (int pass = 0; pass < passes; ++pass) {
        if (hands != Hands::off && crashed == 0) throttle = 1;
        if (hands == Hands::fullThrottleFullUp && crashed == 0) elevator = fullUp;
        stepFlight();
        if (crashed != 0 && check.firstCrash < 0) check.firstCrash = pass;
        if (airborne != 0) check.leftIce = true;
        if (check.firstBadReadout < 0 && !readoutsFit()) check.firstBadReadout = pass;
    }
    return check;
}

void checkReadouts(const FlightCheck& check, const char* how) {
    if (check.firstBadReadout < 0) return;
    warn("flown " + std::string(how) + ", the speed or height is too large for the panel's read-out from pass " +
         std::to_string(check.firstBadReadout) + " on (it shows wrapped or meaningless numbers)");
}

void describeLines(const AirplaneFileReading& reading, const double defaults[7]) {
    int lastPresent = 0;
    for (int i = 0; i < 7; ++i) {
        const AirplaneLineReading& line = reading.lines[i];
        std::printf("line %d (%s): ", i + 1, lineNames[i]);
        if (line.present) {
            lastPresent = i + 1;
            std::printf("\"%s\"", shown(line.text).c_str());
        } else if (lastPresent > 0) {
            std::printf("no line: line %d is read again", lastPresent);
        } else {
            std::printf("no line");
        }
        if (line.hasNumber) {
            std::printf(" -> %s\n", number(line.value).c_str());
            const char* after = line.text + line.numberEnd;
            if (after[0] == ',' && isDigit(after[1])) {
                const char* start = line.text;
                while (*start == ' ' || *start == '\t') ++start;
                const char* end = after + 1;
                while (isDigit(*end)) ++end;
                warn("line " + std::to_string(i + 1) + ": \"" + std::string(start, end) + "\" reads as " +
                     number(line.value) + ": the comma ends the number (a decimal comma); write a decimal point");
            }
        } else {
            std::printf(" -> no number: keeps the default %s\n", number(defaults[i]).c_str());
        }
    }
    const AirplaneLineReading& joystick = reading.lines[7];
    if (joystick.present)
        std::printf("line 8 (joystick): \"%s\" -> %s\n", shown(joystick.text).c_str(),
                    reading.joystickEnabled != 0 ? "on (the line does not start with F)" : "off");
    else
        std::printf("line 8 (joystick): no line -> off\n");
}

}  // namespace

int describeAirplane(const char* name) {
    warnings.clear();
    const double defaults[7] = {enginePower, dragFactor, liftFactor, gravity, rollRate, pitchRate, zoom};
    AirplaneFileReading reading;
    describeAirplaneFile(name, defaults, joystickEnabled, reading);
    std::printf("airplane file: %s\n", printableText(name).c_str());
    if (!reading.opened) {
        std::printf("warning: the file cannot be opened: the program asks whether to fly the default airplane\n");
        return 1;
    }
    describeLines(reading, defaults);

    const double* v = reading.values;
    for (int i = 0; i < 7; ++i) {
        if (!std::isfinite(v[i])) warn(std::string(lineNames[i]) + " is " + number(v[i]) + ": nothing can fly with it");
    }
    for (int i = 0; i < 6; ++i) {
        if (v[i] < 0) warn(std::string(lineNames[i]) + " is negative (" + number(v[i]) + "): " + negativeEffects[i]);
    }

    // The real setup, on the in-memory display, so that the model and the saved values are the program's.
    setupSimulation(name);
    restorecrtmode();
    const bool groundStart = enginePower > groundStartPower;
    if (groundStart)
        std::printf("start: on the ice, engine idle (engine power %s is above 0.002)\n", number(enginePower).c_str());
    else
        std::printf("start: thrown from the hand at full throttle (engine power %s is 0.002 or less)\n",
                    number(enginePower).c_str());
    std::printf("wing span: %s each side of the centre line%s\n", number(wingSpan).c_str(),
                wingSpan < 0 ? " (negative: the wing is drawn mirrored)" : "");
    freshStart();
    std::printf("zoom: %s%s\n", number(zoom).c_str(), groundStart ? "" : " (a thrown airplane is always viewed at 1024)");
    std::printf("joystick: %s\n", joystickEnabled != 0 ? "on" : "off");
    if (groundStart && !(v[6] > 0))
        warn("zoom " + number(v[6]) + " is not above 0: the picture is empty or upside down");

    const FlightCheck handsOff = fly(Hands::off, readoutPasses);
    if (handsOff.firstCrash >= 0 && handsOff.firstCrash < passesPerSecond)
        warn("hands off, the airplane crashes on its own in pass " + std::to_string(handsOff.firstCrash) +
             ", within a second of the start");
    checkReadouts(handsOff, "hands off");
    checkReadouts(fly(Hands::fullThrottle, readoutPasses), "at full throttle");
    if (groundStart) {
        const FlightCheck takeOff = fly(Hands::fullThrottleFullUp, takeOffPasses);
        if (!takeOff.leftIce)
            warn("at full throttle with the elevator fully up it never leaves the ice in " +
                 std::to_string(takeOffPasses / passesPerSecond) + " seconds");
    }

    for (const std::string& w : warnings) std::printf("warning: %s\n", w.c_str());
    if (warnings.empty()) {
        std::printf("flies: no warnings\n");
        return 0;
    }
    std::printf("%zu warning%s\n", warnings.size(), warnings.size() == 1 ? "" : "s");
    return 1;
}
