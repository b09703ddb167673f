// executable.h -- where the running program's executable lies, for the files installed beside it.
#pragma once

#include <filesystem>
#include <system_error>

// The executable's full path (on Linux with its symbolic links resolved); empty, with error set,
// when the system does not tell.
std::filesystem::path executablePath(std::error_code& error);
