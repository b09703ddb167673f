// executable.cpp (Windows) -- the executable's path from the module's own file name.
#include "system/executable.h"

#include <windows.h>

#include <cwchar>
#include <string>

std::filesystem::path executablePath(std::error_code& error) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
            return {};
        }
        // A path that fills the buffer may have been cut short: again with twice the room.
        if (length < path.size()) {
            error.clear();
            return std::filesystem::path(path.substr(0, length));
        }
        path.resize(path.size() * 2);
    }
}

bool commandLineMayBeCut() {
    const wchar_t* line = GetCommandLineW();
    return line != nullptr && wcslen(line) + 1 >= windowsCommandLineLimit;
}
