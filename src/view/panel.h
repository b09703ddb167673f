// panel.h -- the red instrument panel along the top: throttle bar, stick cross, speed and altitude.
#pragma once

extern char speedText[20];
extern char altitudeText[20];

// Formats the read-outs; the last step of readControls, so they show the values before the step.
void formatReadouts();
// Draws the panel in colour 4 on the active page; step 3 of drawFrame.
void drawPanel();
