// fileid.h -- which file a name stands for, so that two names of one file (a link, another spelling)
// are told from two files. Used where an output must not overwrite an input.
#pragma once

#include <cstdint>

struct FileIdentity {
    std::uint64_t volume;   // the device (Linux) or the volume's serial number (Windows)
    std::uint64_t file;     // the inode (Linux) or the file index (Windows)
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// False when path names nothing that can be looked at (no such file, no permission).
bool fileIdentity(const char* path, FileIdentity& identity);
