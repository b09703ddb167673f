// stdout.h -- standard output sent to a file (for the console's prompts, also from the child of a
// death test).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "files.h"

namespace testfiles {

// From here on standard output goes to the file at path (used inside death-test children).
inline void sendStdoutTo(const std::string& path) {
    std::fflush(stdout);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
}

// Standard output sent to a file for the lifetime of the object, then back to where it was.
class CapturedStdout {
public:
    explicit CapturedStdout(const std::string& path) : path_(path) {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        sendStdoutTo(path);
    }
    ~CapturedStdout() { restore(); }
    // Back to the original output; returns what was written meanwhile.
    std::string finish() {
        restore();
        return readFile(path_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

}  // namespace testfiles
