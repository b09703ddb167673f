// stdstreams.cpp (POSIX) -- fills closed standard descriptors with /dev/null.
#include "system/stdstreams.h"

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

void openConsoleForQuestion() {}   // a terminal program: its terminal is the one it was started from
