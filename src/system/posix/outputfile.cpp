// outputfile.cpp -- opening an output file without blocking on a FIFO.
#include "system/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::FILE* openOutputFile(const char* path, bool* regular) {
#ifdef __EMSCRIPTEN__
    // Node's file system opens a FIFO without O_NONBLOCK and would wait for a reader for ever: this
    // build writes no FIFO.
    struct stat before;
    if (stat(path, &before) == 0 && S_ISFIFO(before.st_mode)) {
        errno = EOPNOTSUPP;
        return nullptr;
    }
#endif
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat info;
    if (regular != nullptr) *regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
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
