// executable.cpp -- the executable's path from /proc (the Windows side: system/windows/executable.cpp).
#include "system/executable.h"

std::filesystem::path executablePath(std::error_code& error) {
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

bool commandLineMayBeCut() { return false; }
