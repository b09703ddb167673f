// describe.h -- aerovant-replay --describe: how an airplane file is read and what it makes.
#pragma once

// Prints the reading of each line, the airplane it gives (start kind, wing span, zoom, joystick) and
// a warning for everything that keeps it from flying as meant, found from the file and from short
// flights hands-off, at full throttle and (ground start) at full throttle with the elevator fully up.
// Returns the exit status: 0 when the airplane flies, 1 with warnings. Runs the setup on the
// in-memory display, so it is called instead of the program, not before it.
int describeAirplane(const char* name);
