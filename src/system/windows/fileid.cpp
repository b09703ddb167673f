// fileid.cpp (Windows) -- a file's identity from its volume and file index: the C library's stat
// gives every file the inode 0 there.
#include "system/fileid.h"

#include <windows.h>

bool fileIdentity(const char* path, FileIdentity& identity) {
    // No access asked for: only the file's information is read. Directories open with backup semantics.
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!known) return false;
    identity = FileIdentity{info.dwVolumeSerialNumber,
                            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return true;
}
