// posix.h -- the few POSIX names the shared code uses that mingw-w64's C library lacks, with their
// Windows meaning. The Windows build includes it before every C++ source (CMakeLists.txt), so the
// shared code opens, reads and checks files with the same calls on both systems.
#pragma once

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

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

// Directories have no permission bits to give.
inline int mkdir(const char* path, int) { return _mkdir(path); }

// A stream reading a copy of the bytes: a temporary file, removed when it is closed.
inline std::FILE* fmemopen(void* bytes, std::size_t size, const char*) {
    char* const name = _tempnam(nullptr, "aerovant-");
    if (name == nullptr) return nullptr;
    std::FILE* const file = std::fopen(name, "w+bTD");
    std::free(name);
    if (file == nullptr) return nullptr;
    if (std::fwrite(bytes, 1, size, file) != size || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// Signals: the C library has SIGINT (Ctrl-C), SIGTERM, SIGABRT and the faults, set with signal();
// the POSIX ones it lacks get numbers it refuses, so that setting them fails as on a system without them.
#ifndef SIGHUP
#define SIGHUP 1
#define SIGQUIT 3
#define SIGBUS 7
#define SIGPIPE 13
#endif
typedef _sigset_t sigset_t;   // as sys/types.h has it for POSIX code
struct sigaction {
    void (*sa_handler)(int);
    sigset_t sa_mask;
    int sa_flags;
};
inline int sigemptyset(sigset_t* set) {
    *set = 0;
    return 0;
}
inline int sigaddset(sigset_t* set, int signal) {
    *set |= sigset_t{1} << signal;
    return 0;
}
inline int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
    if (signal != SIGINT && signal != SIGTERM && signal != SIGABRT && signal != SIGSEGV && signal != SIGFPE &&
        signal != SIGILL) {
        errno = EINVAL;
        return -1;
    }
    // Without a new action the old one is read by setting one and putting it straight back.
    void (*const old)(int) = std::signal(signal, action != nullptr ? action->sa_handler : SIG_DFL);
    if (old == SIG_ERR) return -1;
    if (action == nullptr) std::signal(signal, old);
    if (previous != nullptr) *previous = {old, 0, 0};
    return 0;
}
#endif
