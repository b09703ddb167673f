// outputfile.cpp (Windows) -- opening an output file in binary mode. Opening never waits for a reader
// on Windows: a named pipe that nobody serves fails at once.
#include "system/outputfile.h"
#include "system/windows/reservedname.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <windows.h>

#include <cerrno>

namespace {

// The byte locked: far past any file's end, so that the lock (which Windows enforces on reads and
// writes of the bytes it covers) keeps out only another lock, never a reader.
constexpr DWORD lockedByteHigh = 0x40000000;

}  // namespace

bool lockOpenFile(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    OVERLAPPED at{};
    at.OffsetHigh = lockedByteHigh;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
    const DWORD failure = GetLastError();
    errno = failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING ? EBUSY : EACCES;
    return false;
}

std::FILE* openOutputFile(const char* path, bool* regular, bool* held) {
    if (held != nullptr) *held = false;
    // Emptied only once the lock is taken: a file another program is writing stays as it is.
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    struct _stat64 info;
    const bool isRegular = _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
    if (regular != nullptr) *regular = isRegular;
    if (isRegular) {
        if (held != nullptr && !lockOpenFile(fd)) {
            const int reason = errno;
            if (reason == EBUSY) *held = true;
            _close(fd);
            errno = reason;
            return nullptr;
        }
        const int failed = _chsize_s(fd, 0);
        if (failed != 0) {
            _close(fd);
            errno = failed;
            return nullptr;
        }
    }
    std::FILE* const file = _fdopen(fd, "wb");
    if (file == nullptr) {
        const int reason = errno;
        _close(fd);
        errno = reason;
    }
    return file;
}

bool reservedOutputName(const char* path) { return windowsReservedName(path); }
