// fileid.cpp -- a file's identity from stat (the Windows side: system/windows/fileid.cpp).
#include "system/fileid.h"

#include <sys/stat.h>

bool fileIdentity(const char* path, FileIdentity& identity) {
    struct stat info;
    if (stat(path, &info) != 0) return false;
    identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}
