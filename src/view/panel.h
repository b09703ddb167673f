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
// Draws the panel in colour 4 on the active page; step 3 of drawFrame.
void drawPanel();
