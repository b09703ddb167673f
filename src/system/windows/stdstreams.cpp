// stdstreams.cpp (Windows) -- fills missing standard streams with NUL, or with the console of the
// shell that started a windowed program; puts all three in binary mode and shows UTF-8 on the console;
// opens a console of the program's own for a question. (putStandardOutput is the shared one,
// system/stdstreams.cpp.)
#include "system/stdstreams.h"

#include <fcntl.h>
#include <io.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

UINT consoleCodePage = 0;   // the console's output code page before the program; 0: no console
bool codePageRestored = false;
bool withoutHandle[3] = {};   // the stream had no handle at start-up: it goes to NUL or a borrowed console

void restoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

constexpr DWORD standardHandles[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// Descriptor fd on device ("NUL", "CONIN$", "CONOUT$"), in binary mode, and the Windows handle of the
// stream made the same, for the code that reads the console directly (terminal.cpp).
bool reopen(int fd, const char* device) {
    std::FILE* const streams[] = {stdin, stdout, stderr};
#ifndef _UCRT
    // A windowed program started without handles (from Explorer) has -2 for its streams' descriptors;
    // wine's C library then refuses freopen (Windows' takes it), and the question would go nowhere.
    // The stream gets its own number back first (the C library's FILE is plain here, not with UCRT).
    if (streams[fd]->_file < 0) streams[fd]->_file = fd;
#endif
    if (std::freopen(device, fd == 0 ? "rb" : "wb", streams[fd]) == nullptr) return false;
    const int opened = _fileno(streams[fd]);
    _setmode(opened, _O_BINARY);
    const intptr_t handle = _get_osfhandle(opened);
    if (handle >= 0) SetStdHandle(standardHandles[fd], reinterpret_cast<HANDLE>(handle));
    return true;
}

// The program's text is UTF-8 (file names as typed): the console shows it as such while the program
// runs, and gets its own code page back at the end.
void showUtf8() {
    const UINT page = GetConsoleOutputCP();
    if (page == 0 || page == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    if (consoleCodePage == 0) consoleCodePage = page;
    if (!codePageRestored) {
        codePageRestored = true;
        std::atexit(restoreConsoleCodePage);
    }
}

}  // namespace

void openClosedStandardStreams() {
    // A program started without a console or a redirection has no handle behind the descriptor (-1,
    // or -2 when the descriptor was never associated). A windowed program started from a console
    // writes its messages to that console; its input is the shell's, and stays so.
    for (int fd = 0; fd <= 2; ++fd) withoutHandle[fd] = _get_osfhandle(fd) < 0;
    const bool borrowed = (withoutHandle[1] || withoutHandle[2]) && GetConsoleWindow() == nullptr &&
                          AttachConsole(ATTACH_PARENT_PROCESS);
    for (int fd = 0; fd <= 2; ++fd) {
        if (withoutHandle[fd]) {
            reopen(fd, borrowed && fd != 0 ? "CONOUT$" : "NUL");
        } else {
            // The bytes as they are, as on Linux: a trace written to standard output keeps its LF line
            // ends, and a file piped in keeps its CR bytes.
            _setmode(fd, _O_BINARY);
        }
    }
    showUtf8();
}

void openConsoleForQuestion() {
    // Answered from a file or a pipe, or on the program's own console: nothing to open.
    if (!withoutHandle[0] || !withoutHandle[1]) return;
    withoutHandle[0] = withoutHandle[1] = false;
    std::fflush(stdout);
    std::fflush(stderr);
    FreeConsole();   // the shell's console, if one was borrowed: the shell reads its keys
    if (!AllocConsole()) return;
    SetConsoleTitleW(L"Aerovant: the airplane file");
    reopen(0, "CONIN$");
    reopen(1, "CONOUT$");
    if (withoutHandle[2]) reopen(2, "CONOUT$");
    showUtf8();
}
