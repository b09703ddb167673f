// childprogram.cpp (Windows) -- the program started again with CreateProcessW, its arguments quoted
// as the C runtime splits them again.
#include "system/childprogram.h"

#include <windows.h>

#include <cstdlib>

#include "system/executable.h"
#include "system/pathtext.h"

namespace {

// One argument as the runtime's command-line parser reads it back: in quotes, a quote escaped, and
// the backslashes before a quote (or before the closing one) doubled.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

int runThisProgram(const std::vector<std::string>& args) {
    std::error_code error;
    const std::wstring program = executablePath(error).wstring();
    if (error || program.empty()) return -1;
    std::wstring line = quoted(program);
    for (const std::string& arg : args) line += L" " + quoted(pathFromText(arg).wstring());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
        return -1;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    const bool got = GetExitCodeProcess(child.hProcess, &status) != 0;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return got ? static_cast<int>(status) : -1;
}

std::string stateDirectory() {
    const char* local = std::getenv("LOCALAPPDATA");
    if (local != nullptr && local[0] != '\0') return std::string(local) + "\\aerovant";
    return std::string();
}
