// play.h -- aerovant --play: a recording shown in the window, the program running exactly as recorded.
#pragma once

#include <vector>

// Reads the recording at path and runs the program from it: its airplane, its keys typed at their
// passes, its joystick readings in place of the joystick, its title screen held as long as it
// waited; pauses after the passes in pauseAt (ascending). Checks every check value and says on
// standard error whether the flight played exactly. Returns main's exit status: 0, 1 when the flight
// did not play as recorded, 2 when the recording cannot be read.
int playRecording(const char* path, const std::vector<long>& pauseAt);
