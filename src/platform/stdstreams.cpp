// stdstreams.cpp -- fills closed standard descriptors with /dev/null; checked writes to standard output.
#include "platform/stdstreams.h"

#include <cstdio>

#ifndef _WIN32   // the Windows side: platform/windows/stdstreams.cpp
#include <fcntl.h>
#include <unistd.h>

void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        // open takes the lowest free descriptor: this one, since all below it are open by now.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) return;
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
#endif

bool putStandardOutput(const char* text) {
    const bool written = std::fputs(text, stdout) >= 0;
    return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}
