// frame.h -- draws one whole picture on the hidden page and shows it.
#pragma once

#include <cstdint>

extern std::int16_t frameCount;   // frames drawn; its parity picks the pages

// Called once per pass, after updateView.
void drawFrame();
// Puts the camera, the projected points, the flags, the read-out texts and frameCount back to their
// program-start zeros (tests).
void restoreViewDefaults();
