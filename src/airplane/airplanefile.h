// airplanefile.h -- reading the airplane file named on the command line.
#pragma once

#include <cstdio>

// Reads the seven numbers and the joystick line into the airplane parameters. name may be null (no
// argument). A file that cannot be opened, or is not a regular file, asks on the text console whether
// to fly the default airplane; any answer but 'y' ends the program with status 0. A read error ends
// it with a message and status 1. Called first by setupSimulation.
void readAirplaneFile(const char* name);

// The file readAirplaneFile would read, opened for reading, or null where it would take the prompt
// (no name, no such file, not a regular file). Says nothing. For the flight recorder, which keeps a
// copy of the airplane file.
std::FILE* openAirplaneFile(const char* name);
