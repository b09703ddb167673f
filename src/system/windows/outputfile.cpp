// outputfile.cpp (Windows) -- opening an output file in binary mode. Opening never waits for a reader
// on Windows: a named pipe that nobody serves fails at once.
#include "system/outputfile.h"

#include <sys/stat.h>

std::FILE* openOutputFile(const char* path, bool* regular) {
    std::FILE* const file = std::fopen(path, "wb");
    if (file != nullptr && regular != nullptr) {
        struct _stat64 info;
        *regular = _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
    }
    return file;
}
