// keyboard.h -- the keyboard commands, one byte a frame.
#pragma once

#include <cstdint>

// At most one key, then the joystick, then the panel's read-out texts. Called first in every pass.
void readControls();
// kind 0: zoom 256; 1: times 1.5; 2: divided by 1.5; others: unchanged. Then the marker sizes follow.
void changeZoom(std::int16_t kind);
