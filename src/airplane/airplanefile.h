// airplanefile.h -- reading the airplane file named on the command line.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>

// When set, the airplane file is read from these bytes instead, whatever its name (the name is only
// shown): a replay flies its recording's airplane without writing it to a file. Null: the file.
extern const std::string* airplaneFromMemory;

// Reads the seven numbers and the joystick line into the airplane parameters. name may be null (no
// argument). A file that cannot be opened, or is not a regular file, asks on the text console whether
// to fly the default airplane; any answer but 'y' ends the program with status 0. A read error ends
// it with a message and status 1. Called first by setupSimulation.
void readAirplaneFile(const char* name);

// The file readAirplaneFile would read, opened for reading, or null where it would take the prompt
// (no name, no such file, not a regular file). Says nothing. For the flight recorder, which keeps a
// copy of the airplane file.
std::FILE* openAirplaneFile(const char* name);
// How readAirplaneFile reads a file, told without changing anything: for the replay tool's
// --describe. Uses the same line reads and the same number conversion as the reader.
struct AirplaneLineReading {
    bool present;          // the read found a line; false past the end (the buffer kept the last line)
    char text[256];        // the line buffer as converted, line end included
    bool hasNumber;        // a number starts the line: its value is taken
    double value;          // the number, when hasNumber
    int numberEnd;         // offset in text just after the number, when hasNumber
};
struct AirplaneFileReading {
    bool opened;                      // false: readAirplaneFile would ask for the default airplane
    AirplaneLineReading lines[8];     // lines 1 to 7, then the joystick line
    double values[7];                 // the seven parameters after the file: start values where no number
    std::int16_t joystickEnabled;     // after the file
};
// start holds the seven parameters before the file is read (the defaults) and the joystick flag.
void describeAirplaneFile(const char* name, const double start[7], std::int16_t startJoystick,
                          AirplaneFileReading& out);
