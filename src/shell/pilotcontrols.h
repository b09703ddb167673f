// pilotcontrols.h -- the controls file of both programs: found, read and its problems told.
#pragma once

#include <string>

#include "platform/joymapping.h"

// Reads the controls file named on the command line (--controls), or the one in the user's
// configuration when named is empty, into mapping. Every problem of the file is printed on standard
// error as "PROGRAM: FILE: line N: ...", and the file's other settings still count. false only when a
// named file cannot be opened: error says why (an error of the command line).
bool readPilotControls(const char* program, const std::string& named, JoystickMapping& mapping, std::string& error);
