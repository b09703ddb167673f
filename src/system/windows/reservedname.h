// reservedname.h -- the names Windows keeps for its devices, as a rule on text alone (no Windows call),
// so that it is tested on every system. reservedOutputName (system/outputfile.h) applies it on Windows.
#pragma once

// True when the last part of path (after the last '/', '\' or drive's ':') names a device: CON, PRN,
// AUX, NUL, COM0 to COM9 and LPT0 to LPT9 (also with the superscript digits 1, 2, 3), letters in any
// case, with or without an extension, blanks or dots after the name; CONIN$ and CONOUT$ with blanks
// or dots after them. "aux.txt", "NUL.flight" and "com1 " are devices, "auxiliary.txt" is not.
bool windowsReservedName(const char* path);
