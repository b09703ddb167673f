// terminal.cpp -- one key at a time from standard input, with the terminal put into raw mode only
// for the moment of each read.
#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr std::uint8_t escapeKey = 27;

// Holds the terminal in raw mode (no line editing, no echo, no signals, Enter as 13) for its lifetime
// and puts the saved settings back after. Does nothing when standard input is not a terminal.
class RawMode {
public:
    RawMode() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios raw = saved_;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawMode() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

bool terminalKeyWaiting() {
    std::fflush(stdout);
    RawMode raw;   // a typed key shows up at once only outside line editing
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready;
    do ready = poll(&input, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) return true;   // the read will fail too and give Esc
    return ready > 0;
}

std::uint8_t terminalReadKey() {
    std::fflush(stdout);
    RawMode raw;
    unsigned char byte;
    ssize_t got;
    do got = read(STDIN_FILENO, &byte, 1);
    while (got < 0 && errno == EINTR);
    return got == 1 ? byte : escapeKey;
}
