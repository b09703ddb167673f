// pilotcontrols.h -- the controls file of both programs: found, read and its problems told.
#pragma once

#include "input/joymapping.h"

// Reads the controls file named on the command line (--controls), or the one in the user's
// configuration when named is null, into mapping. Every problem of the file is printed on standard
// error as "PROGRAM: FILE: line N: ...", and the file's other settings still count. false only when a
// named file cannot be opened, which is printed as "PROGRAM: cannot read ..." (an error of the
// command line).
bool readPilotControls(const char* program, const char* named, JoystickMapping& mapping);
