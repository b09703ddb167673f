// outputfile.h -- opening a file the program writes (a trace, a recording, a plot).
// Called by the replay tool and the flight recorder.
#pragma once

#include <cstdio>

// Opens path for writing, created or emptied, as fopen(path, "w") does, but without waiting for a
// reader: a FIFO that nobody reads fails at once (errno ENXIO) instead of blocking for ever (under
// Node, which cannot open one without waiting, every FIFO fails: EOPNOTSUPP). The stream
// then writes blocking as usual. regular, when not null, tells whether path is a regular file (only
// such a file may be removed again when it is left incomplete). Null with errno set on failure.
std::FILE* openOutputFile(const char* path, bool* regular);
