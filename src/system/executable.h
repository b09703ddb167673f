// executable.h -- where the running program's executable lies, for the files installed beside it, and
// whether the system may have cut its command line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <system_error>

// The executable's full path (on Linux with its symbolic links resolved); empty, with error set,
// when the system does not tell.
std::filesystem::path executablePath(std::error_code& error);

// Windows passes a program at most 32,767 characters of command line, the ending zero included; a
// longer one is refused or, by some starters, cut. True when this program's command line is that long,
// so that it may have been cut (never on POSIX, whose limit is the arguments' total size, refused whole).
constexpr std::size_t windowsCommandLineLimit = 32767;
bool commandLineMayBeCut();
