// controlsetup.cpp -- the guided set-up of the joystick: live axes and buttons, five steps, the file.
//
// Every frame reads the device's raw state, keeps each axis's lowest and highest reading since the
// set-up began and draws the page; Enter (or the space bar) takes the step shown:
//   1. aileron stick right, held: the axis moved farthest from where the step began is the aileron,
//      reversed when it moved to its lower end;
//   2. elevator stick pushed forward, held: likewise among the other axes, reversed when it moved up;
//   3. throttle to full and back: the other axis whose readings during the step spanned the most;
//      of the two ends it reached, the one away from where it rests at Enter (idle) is full power,
//      reversed when that is its upper end (so a throttle that stood at full when the step began
//      and only went to idle is taken the right way round);
//   4. the sticks round their full travel: the lowest and highest readings become the axes' ends;
//   5. sticks let go, throttle at idle: the readings now are the centres (the throttle's idle end).
// A step whose stick did not move an eighth of the raw range stays, with a word why.
#include "shell/controlsetup.h"

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "shell/controlsfile.h"
#include "raster/font8x8.h"
#include "platform/graphics.h"
#include "input/joymapping.h"
#include "system/printable.h"
#include "platform/status.h"

void (*controlSetupFrame)(long frame) = nullptr;

namespace {

using namespace colour;
constexpr int yellow = 14;

constexpr int enough = 8192;         // raw distance that counts as a stick moved on purpose
constexpr int axesShown = 32;        // two columns of 16
constexpr int buttonsShown = 32;

enum Step { aileronStep, elevatorStep, throttleStep, travelStep, centreStep, doneStep };

struct StepText {
    const char* title;
    const char* first;
    const char* second;
};

constexpr StepText stepTexts[] = {
    {"Step 1 of 5: aileron", "Move the aileron stick fully RIGHT and hold it there,", "then press Enter."},
    {"Step 2 of 5: elevator", "Push the elevator stick fully FORWARD (nose down) and hold it,", "then press Enter."},
    {"Step 3 of 5: throttle", "Move the throttle to FULL, then back to IDLE,", "then press Enter."},
    {"Step 4 of 5: travel", "Move both sticks round their full travel, every corner, and the", "throttle end to end; then press Enter."},
    {"Step 5 of 5: centre", "Let go of the sticks (throttle at idle),", "then press Enter to write the file."},
};

struct Setup {
    Step step = aileronStep;
    bool haveDevice = false;
    std::string name;
    RawDeviceReading now;
    int lowest[mappedAxisLimit], highest[mappedAxisLimit];
    bool seen = false;                   // lowest and highest hold readings
    int stepStart[mappedAxisLimit] = {};
    int stepLow[mappedAxisLimit] = {};   // the lowest and highest readings during the step
    int stepHigh[mappedAxisLimit] = {};
    bool stepStarted = false;
    JoystickMapping mapping;
    std::string message;                 // why a step did not go on, or the result
};

Setup s;

int distance(int a, int b) { return a > b ? a - b : b - a; }

void beginStep(Step step) {
    s.step = step;
    s.stepStarted = false;
    s.message.clear();
}

// Folds the present reading into the travel seen and the step's start and peak.
void track() {
    for (int a = 0; a < s.now.axisCount; ++a) {
        const int v = s.now.axes[a];
        if (!s.seen || v < s.lowest[a]) s.lowest[a] = v;
        if (!s.seen || v > s.highest[a]) s.highest[a] = v;
        if (!s.stepStarted) s.stepStart[a] = s.stepLow[a] = s.stepHigh[a] = v;
        if (v < s.stepLow[a]) s.stepLow[a] = v;
        if (v > s.stepHigh[a]) s.stepHigh[a] = v;
    }
    s.seen = true;
    s.stepStarted = true;
}

bool taken(int axis) {
    return (s.step > aileronStep && axis == s.mapping.aileron.axis) ||
           (s.step > elevatorStep && axis == s.mapping.elevator.axis);
}

// The axis not yet taken that moved farthest: its present reading from the step's start (held), or
// the span of its readings during the step (span); -1 if none moved far enough.
int movedAxis(bool span) {
    int best = -1, bestDistance = enough - 1;
    for (int a = 0; a < s.now.axisCount; ++a) {
        const int d = span ? s.stepHigh[a] - s.stepLow[a] : distance(s.now.axes[a], s.stepStart[a]);
        if (!taken(a) && d > bestDistance) {
            best = a;
            bestDistance = d;
        }
    }
    return best;
}

// The device's name as a file line keeps it: no comment sign.
std::string fileName(std::string name) {
    for (char& c : name)
        if (c == '#' || static_cast<unsigned char>(c) < 32) c = ' ';
    return name.find_first_not_of(' ') == std::string::npos ? std::string() : name;
}

void finishMapping() {
    JoystickMapping& m = s.mapping;
    std::snprintf(m.device, sizeof m.device, "%s", fileName(s.name).c_str());
    m.axesGiven = true;
    for (const FunctionAxis* f : {&m.aileron, &m.elevator, &m.throttle}) {
        const int a = f->axis;
        if (a >= s.now.axisCount || s.lowest[a] >= s.highest[a]) continue;
        int centre = s.now.axes[a];
        if (centre < s.lowest[a]) centre = s.lowest[a];
        if (centre > s.highest[a]) centre = s.highest[a];
        m.calibration[a] = AxisCalibration{true, s.lowest[a], centre, s.highest[a]};
    }
}

// Enter: takes the step shown, or says why not. false when the file could not be written.
bool takeStep(const char* path) {
    if (!s.haveDevice) {
        s.message = "No joystick yet: plug one in.";
        return true;
    }
    const char* const notFar = "Nothing moved far enough: move it all the way, then Enter.";
    switch (s.step) {
        case aileronStep:
        case elevatorStep: {
            const int a = movedAxis(false);
            if (a < 0) {
                s.message = notFar;
                return true;
            }
            const bool lower = s.now.axes[a] < s.stepStart[a];
            // Right is the raw upper end, forward the lower one.
            if (s.step == aileronStep) s.mapping.aileron = FunctionAxis{a, lower};
            else s.mapping.elevator = FunctionAxis{a, !lower};
            beginStep(s.step == aileronStep ? elevatorStep : throttleStep);
            return true;
        }
        case throttleStep: {
            const int a = movedAxis(true);
            if (a < 0) {
                s.message = notFar;
                return true;
            }
            const int now = s.now.axes[a];
            s.mapping.throttle = FunctionAxis{a, distance(s.stepHigh[a], now) > distance(s.stepLow[a], now)};
            beginStep(travelStep);
            return true;
        }
        case travelStep:
            beginStep(centreStep);
            return true;
        case centreStep: {
            finishMapping();
            std::string error;
            const bool written = writeControlsFile(path, controlsText(s.mapping), error);
            beginStep(doneStep);
            s.message = written ? std::string("Written to ") + path : error;
            if (!written) std::fprintf(stderr, "aerovant: %s\n", printableText(error).c_str());
            return written;
        }
        case doneStep:
            break;
    }
    return true;
}

// Text at (x, y), left/top, cut to the columns that fit the screen.
void text(int x, int y, int color, const std::string& line) {
    setcolor(color);
    const std::size_t room = static_cast<std::size_t>((screenWidth - x) / glyphSize);
    std::string shown = line;
    if (shown.size() > room) shown.replace(0, shown.size() - room + 3, "...");
    outtextxy(x, y, shown.c_str());
}

// The axis bar: the raw range across 160 pixels, the travel seen in dark grey, the reading in white.
void drawAxis(int a, int x, int y) {
    const auto at = [x](int raw) { return x + 40 + static_cast<int>((static_cast<long>(raw) + 32768) * 160 / 65536); };
    const char* role = a == s.mapping.aileron.axis && s.step > aileronStep     ? "ail"
                       : a == s.mapping.elevator.axis && s.step > elevatorStep ? "ele"
                       : a == s.mapping.throttle.axis && s.step > throttleStep ? "thr"
                                                                               : "";
    char label[16];
    std::snprintf(label, sizeof label, "%2d", a);
    text(x, y, *role != '\0' ? yellow : lightGrey, label);
    setfillstyle(solidFill, darkGrey);
    bar(at(s.lowest[a]), y, at(s.highest[a]), y + 7);
    setcolor(lightGrey);
    rectangle(x + 39, y - 1, x + 201, y + 8);
    setfillstyle(solidFill, white);
    bar(at(s.now.axes[a]) - 1, y, at(s.now.axes[a]) + 1, y + 7);
    std::snprintf(label, sizeof label, "%6d", s.now.axes[a]);
    text(x + 208, y, white, label);
    text(x + 264, y, yellow, role);
}

void drawLive() {
    text(8, 22, lightGrey, s.haveDevice ? "Device: " + s.name + "  (" + std::to_string(s.now.axisCount) + " axes, " +
                                              std::to_string(s.now.buttonCount) + " buttons)"
                                        : std::string("No joystick found: plug one in."));
    const StepText& t = stepTexts[s.step];
    text(8, 40, yellow, t.title);
    text(8, 52, white, t.first);
    text(8, 62, white, t.second);
    if (!s.haveDevice) return;
    for (int a = 0; a < s.now.axisCount && a < axesShown; ++a) drawAxis(a, a < 16 ? 8 : 328, 80 + (a % 16) * 12);
    if (s.now.axisCount > axesShown) text(328, 272, lightGrey, "(and " + std::to_string(s.now.axisCount - axesShown) + " more axes)");
    text(8, 284, lightGrey, "Buttons");
    std::string pressed;
    for (int b = 0; b < s.now.buttonCount; ++b) {
        if (b < buttonsShown) {
            const int x = 72 + b * 17;
            setcolor(lightGrey);
            rectangle(x, 282, x + 11, 293);
            setfillstyle(solidFill, lightRed);
            if (s.now.buttons[b]) bar(x + 2, 284, x + 9, 291);
        }
        if (s.now.buttons[b]) pressed.append(" ").append(std::to_string(b));
    }
    if (!pressed.empty()) text(8, 298, lightGrey, "pressed:" + pressed);
}

// "axis 3 reversed" in a column of its own, then the travel: a stick's ends and centre, the
// throttle's full and idle ends.
std::string functionLine(const char* name, const FunctionAxis& f, bool lever) {
    std::string line = std::string(name) + "axis " + std::to_string(f.axis) + (f.reversed ? " reversed" : "");
    line.resize(30, ' ');
    const AxisCalibration& c = s.mapping.calibration[f.axis];
    if (!c.given) return line + "(did not move)";
    if (lever) {
        const int full = f.reversed ? c.maximum : c.minimum, idle = f.reversed ? c.minimum : c.maximum;
        return line + "full " + std::to_string(full) + ", idle " + std::to_string(idle);
    }
    return line + std::to_string(c.minimum) + " .. " + std::to_string(c.maximum) + ", centre " + std::to_string(c.centre);
}

void drawResult() {
    text(8, 40, yellow, "The controls");
    text(8, 60, white, functionLine("aileron   ", s.mapping.aileron, false));
    text(8, 72, white, functionLine("elevator  ", s.mapping.elevator, false));
    text(8, 84, white, functionLine("throttle  ", s.mapping.throttle, true));
    text(8, 96, white, "zoom      the standard buttons (set 'zoom in', 'zoom out' in the file)");
    text(8, 116, lightGrey, "Raw readings -32768 .. 32767; reversed: the axis runs the other way.");
    text(8, 140, white, "In flight, press j to fly with the joystick (hold the sticks at rest).");
    text(8, 160, white, "Press any key to leave.");
}

void drawPage(int page) {
    setactivepage(page);
    cleardevice();
    text(8, 6, white, "AEROVANT  -  JOYSTICK SET-UP");
    if (s.step == doneStep) drawResult();
    else drawLive();
    text(8, 314, s.step == doneStep ? yellow : lightRed, s.message);
    if (s.step != doneStep) text(8, 334, lightGrey, "Enter: take this step     Esc: leave without writing");
    setvisualpage(page);
}

}  // namespace

int runControlSetup(const char* path) {
    s = Setup{};
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    if (graphresult() != 0) {
        std::fprintf(stderr, "aerovant: cannot open the window for the set-up\n");
        return 1;
    }
    showStatus("joystick set-up");
    setbkcolor(black);
    settextjustify(0, 2);
    int status = 0;
    bool left = false;
    for (long frame = 0; !left; ++frame) {
        if (controlSetupFrame != nullptr) controlSetupFrame(frame);
        std::string name;
        s.haveDevice = readJoystickDevice(s.now, name);
        if (s.haveDevice && name != s.name) {   // another device: start again with it
            const std::string message = s.seen ? "Another device: the set-up starts again." : "";
            s = Setup{};
            s.haveDevice = true;
            s.name = name;
            s.message = message;
            readJoystickDevice(s.now, name);
        }
        if (s.haveDevice && s.step != doneStep) track();
        drawPage(static_cast<int>(frame & 1));
        while (!left && kbhit()) {
            const int key = getch();
            if (key == 0) {
                getch();   // the second byte of a key without a character
            } else if (s.step == doneStep || key == 27) {
                left = true;
                if (s.step != doneStep) std::fprintf(stderr, "aerovant: set-up left; nothing written\n");
            } else if (key == 13 || key == ' ') {
                if (!takeStep(path)) status = 1;
            }
        }
    }
    showStatus("");
    restorecrtmode();
    return status;
}
