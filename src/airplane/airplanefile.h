// airplanefile.h -- reading the airplane file named on the command line.
#pragma once

// Reads the seven numbers and the joystick line into the airplane parameters. name may be null (no
// argument). A file that cannot be opened, or is not a regular file, asks on the text console whether
// to fly the default airplane; any answer but 'y' ends the program with status 0. A read error ends
// it with a message and status 1. Called first by setupSimulation.
void readAirplaneFile(const char* name);
