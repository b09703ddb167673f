// panel.cpp -- the red instrument panel along the top: throttle bar, stick cross, speed and altitude.
#include "view/panel.h"

#include <cstdint>

#include "flight/real.h"
#include "flight/state.h"
#include "platform/graphics.h"

constexpr int panelColour = colour::red;
constexpr float speedScale = 100.0f;      // read-out units per world unit per step
constexpr double altitudeBase = 1.8;      // the resting height of -1.8 reads 0
constexpr std::int16_t altitudeStep = 5;  // read-out units per whole world unit above it
constexpr float throttleBarLength = 200.0f;   // pixels at full throttle
constexpr float tickTravel = 10.0f;           // pixels per unit of aileron or elevator

// The bar starts at column 10 on row 10; the cross is centred on (340, 20), its arms 10 pixels long.
constexpr int barLeft = 10;
constexpr int barRow = 10;
constexpr int crossX = 340;
constexpr int crossY = 20;
constexpr int crossArm = 10;
constexpr int tickHalf = 2;
// The read-outs are centred on these points (the text justification is centre/centre in flight).
constexpr int readoutX = 580;
constexpr int speedRow = 10;
constexpr int altitudeRow = 20;

char speedText[20] = {};
char altitudeText[20] = {};

// label followed by value as printf's "%3d" gives it: right-aligned in three columns, a minus sign
// before the digits, wider when it needs more. Written directly: the read-outs are formatted every
// pass, and a general formatter costs more than the rest of the panel.
void formatReadoutText(char* out, const char* label, std::int16_t value) {
    char digits[8];
    int n = 0;
    int magnitude = value < 0 ? -int{value} : value;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[n++] = '-';
    while (*label != '\0') *out++ = *label++;
    for (int pad = n; pad < 3; ++pad) *out++ = ' ';
    while (n > 0) *out++ = digits[--n];
    *out = '\0';
}

// speed times 100 and whole units above the resting height times 5 (16-bit arithmetic), as
// "speed: %3d" and "alt:   %3d". Called last in readControls, before the flight step, so a frame
// shows the values from before its step.
void formatReadouts() {
    const std::int16_t speedShown = truncToInt16(Extended{speed} * speedScale);
    const std::int16_t unitsUp = truncToInt16(Extended{position.z} + altitudeBase);
    const auto altitudeShown = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(unitsUp) * altitudeStep));
    formatReadoutText(speedText, "speed: ", speedShown);
    formatReadoutText(altitudeText, "alt:   ", altitudeShown);
}

// Step 3 of drawFrame, after the horizon and before the scene; leaves the colour at 4.
PanelMarks panelMarks() {
    return PanelMarks{truncToInt16(Extended{throttle} * throttleBarLength), truncToInt16(Extended{aileron} * tickTravel),
                      truncToInt16(Extended{elevator} * tickTravel)};
}

void drawPanel() {
    const PanelMarks marks = panelMarks();
    setcolor(panelColour);
    line(barLeft, barRow, barLeft + marks.bar, barRow);
    line(crossX, crossY + crossArm, crossX, crossY - crossArm);
    line(crossX - crossArm, crossY, crossX + crossArm, crossY);
    const int aileronColumn = crossX - marks.aileronTick;
    line(aileronColumn, crossY + tickHalf, aileronColumn, crossY - tickHalf);
    const int elevatorRow = crossY - marks.elevatorTick;
    line(crossX - tickHalf, elevatorRow, crossX + tickHalf, elevatorRow);
    outtextxy(readoutX, speedRow, speedText);
    outtextxy(readoutX, altitudeRow, altitudeText);
}
