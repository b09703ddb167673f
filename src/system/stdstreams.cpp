// stdstreams.cpp -- checked writes to standard output, the same on every system.
#include "system/stdstreams.h"

#include <cstdio>

bool putStandardOutput(const char* text) {
    const bool written = std::fputs(text, stdout) >= 0;
    return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}
