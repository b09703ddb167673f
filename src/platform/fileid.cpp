// fileid.cpp -- a file's identity from stat (the Windows side: platform/windows/fileid.cpp).
#include "platform/fileid.h"

#include <sys/stat.h>

bool fileIdentity(const char* path, FileIdentity& identity) {
    struct stat info;
    if (stat(path, &info) != 0) return false;
    identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}
