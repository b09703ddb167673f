// outputfile.cpp -- opening an output file without blocking on a FIFO.
#include "system/outputfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool lockOpenFile(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return true;   // one program at a time in the browser's file system
#else
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) errno = EBUSY;
        return false;
    }
    return true;
#endif
}

std::FILE* openOutputFile(const char* path, bool* regular, bool* held) {
#ifdef __EMSCRIPTEN__
    // Node's file system opens a FIFO without O_NONBLOCK and would wait for a reader for ever: this
    // build writes no FIFO.
    struct stat before;
    if (stat(path, &before) == 0 && S_ISFIFO(before.st_mode)) {
        errno = EOPNOTSUPP;
        return nullptr;
    }
#endif
    if (held != nullptr) *held = false;
    // Emptied only once the lock is taken: a file another program is writing stays as it is.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat info;
    const bool isRegular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular != nullptr) *regular = isRegular;
    if (isRegular) {
        if (held != nullptr && !lockOpenFile(fd)) {
            const int reason = errno;
            if (reason == EBUSY) *held = true;
            close(fd);
            errno = reason;
            return nullptr;
        }
        if (ftruncate(fd, 0) != 0) {
            const int reason = errno;
            close(fd);
            errno = reason;
            return nullptr;
        }
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* const file = fdopen(fd, "w");
    if (file == nullptr) {
        const int reason = errno;
        close(fd);
        errno = reason;
    }
    return file;
}

bool reservedOutputName(const char*) { return false; }
