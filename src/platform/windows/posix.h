// posix.h -- the few POSIX names the shared code uses that mingw-w64's C library lacks, with their
// Windows meaning. The Windows build includes it before every C++ source (CMakeLists.txt), so the
// shared code opens, reads and checks files with the same calls on both systems.
#pragma once

#ifdef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <io.h>

// Opening never waits on Windows: a named pipe that nobody serves fails at once.
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
// The descriptor is not inherited by programs the process starts.
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#ifndef F_GETFL
#define F_GETFL 3
#define F_SETFL 4
#endif

// A descriptor's status flags cannot be read or changed on Windows: -1, which the callers take as
// "leave them as they are" (there is no O_NONBLOCK to clear).
inline int fcntl(int, int, ...) {
    errno = ENOSYS;
    return -1;
}

// The file's data on the disk (FlushFileBuffers).
inline int fdatasync(int fd) { return _commit(fd); }
#endif
