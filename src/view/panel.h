// panel.h -- the red instrument panel along the top: throttle bar, stick cross, speed and altitude.
#pragma once

#include <cstdint>

extern char speedText[20];
extern char altitudeText[20];

// out = label and value as "%3d" formats it, with its terminating zero (at most 7 + 6 + 1 bytes
// for the labels used); nothing after that zero is written.
void formatReadoutText(char* out, const char* label, std::int16_t value);
// Formats the read-outs; the last step of readControls, so they show the values before the step.
void formatReadouts();
// What the panel draws of the controls: the throttle bar's length in pixels and the stick cross's
// aileron and elevator ticks (pixels from the centre; the aileron's to the left, the elevator's up).
struct PanelMarks {
    std::int16_t bar, aileronTick, elevatorTick;
};
PanelMarks panelMarks();
// Draws the panel in colour 4 on the active page; step 3 of drawFrame.
void drawPanel();
