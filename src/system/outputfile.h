// outputfile.h -- opening a file the program writes (a trace, a recording, a plot).
// Called by the replay tool and the flight recorder.
#pragma once

#include <cstdio>

// Opens path for writing, created or emptied, as fopen(path, "w") does, but without waiting for a
// reader: a FIFO that nobody reads fails at once (errno ENXIO) instead of blocking for ever (under
// Node, which cannot open one without waiting, every FIFO fails: EOPNOTSUPP). The stream
// then writes blocking as usual. regular, when not null, tells whether path is a regular file (only
// such a file may be removed again when it is left incomplete). Null with errno set on failure.
//
// held, when not null, asks for an exclusive lock on a regular file, taken before the file is emptied
// and kept while the stream is open (Linux: flock; Windows: LockFileEx, on a byte far past the end, so
// that readers are not kept out): when another program holds it the file is left as it is, *held is
// set and null is returned (errno EBUSY). Only the programs' own writers take it.
std::FILE* openOutputFile(const char* path, bool* regular, bool* held = nullptr);

// The same lock on an open descriptor, without waiting: false when another program (or another open
// of the file) holds it, or the file cannot be locked (errno says which: EBUSY when held).
bool lockOpenFile(int fd);

// True when path names a device that Windows keeps for itself (CON, AUX, NUL.flight, COM1.txt,
// CONIN$, ...: system/windows/reservedname.h): writing there writes no file. Always false on other
// systems, where such names are ordinary files.
bool reservedOutputName(const char* path);
