// stdstreams.cpp (Windows) -- fills missing standard streams with NUL, puts all three in binary mode
// and shows UTF-8 on the console. (putStandardOutput is the shared one, system/stdstreams.cpp.)
#include "system/stdstreams.h"

#include <fcntl.h>
#include <io.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

UINT consoleCodePage = 0;   // the console's output code page before the program; 0: no console

void restoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

}  // namespace

void openClosedStandardStreams() {
    std::FILE* const streams[] = {stdin, stdout, stderr};
    for (int fd = 0; fd <= 2; ++fd) {
        // A program started without a console or a redirection has no handle behind the descriptor
        // (-1, or -2 when the descriptor was never associated).
        if (_get_osfhandle(fd) < 0) {
            if (std::freopen("NUL", fd == 0 ? "rb" : "wb", streams[fd]) == nullptr) continue;
        }
        // The bytes as they are, as on Linux: a trace written to standard output keeps its LF line
        // ends, and a file piped in keeps its CR bytes.
        _setmode(fd, _O_BINARY);
    }
    // The program's text is UTF-8 (file names as typed): the console shows it as such while the
    // program runs, and gets its own code page back at the end.
    consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != 0 && consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreConsoleCodePage);
}
