// keyboard.h -- the keyboard commands, one byte a frame.
#pragma once

// At most one key, then the joystick, then the panel's read-out texts. Called first in every pass.
void readControls();
