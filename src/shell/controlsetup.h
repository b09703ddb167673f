// controlsetup.h -- the guided set-up of the joystick (aerovant --setup-controls): a window of its
// own, before and outside any flight, that finds the pilot's axes and their travel step by step and
// writes the controls file.
#pragma once

// Opens the graphics mode, shows every axis and button of the device live and leads through the
// steps (aileron right, elevator forward, throttle full and back, full travel, let go); Enter takes a
// step, Esc (or closing the window) leaves without writing. At the end the mapping is written to path
// and shown. The device is the one the controls in force name (joymapping.h), else the first.
// Returns the program's status: 0 when written or left, 1 when the file could not be written or the
// window could not be opened.
int runControlSetup(const char* path);

// Called (when set) at the start of every frame of the set-up with its number from 0, before the
// device is read and the keys are taken: the tests move their virtual device and type here.
extern void (*controlSetupFrame)(long frame);
