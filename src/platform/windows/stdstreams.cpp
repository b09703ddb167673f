// stdstreams.cpp (Windows) -- fills missing standard streams with NUL and puts all three in binary
// mode. (putStandardOutput is the shared one, platform/stdstreams.cpp.)
#include "platform/stdstreams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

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
}
