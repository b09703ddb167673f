// terminal.cpp -- one key at a time from standard input, with the terminal put into raw mode only
// for the moment of each read.
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>

namespace {

constexpr std::uint8_t escapeKey = 27;

// The signals that end a program waiting at the prompt (kill, a closed terminal, a job control
// tool): while the terminal is raw, each first puts the terminal back and then takes its course.
constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

termios savedTerminal;                 // the settings in force before the raw read
struct sigaction previousActions[std::size(endingSignals)];
bool handlerInstalled[std::size(endingSignals)];

// Restores the terminal, then the signal's previous action, and raises the signal again: it is
// delivered as soon as this handler returns, with the status the caller would have seen without us.
// Only async-signal-safe calls.
void restoreTerminalAndReraise(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        if (endingSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    }
    raise(signal);
}

// Holds the terminal in raw mode (no line editing, no echo, no signals, Enter as 13) for its lifetime
// and puts the saved settings back after, or when one of endingSignals arrives meanwhile. Does
// nothing when standard input is not a terminal. A signal that was ignored stays ignored.
class RawMode {
public:
    RawMode() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
        struct sigaction handler {};
        handler.sa_handler = restoreTerminalAndReraise;
        sigemptyset(&handler.sa_mask);
        for (int signal : endingSignals) sigaddset(&handler.sa_mask, signal);
        for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
            handlerInstalled[i] = sigaction(endingSignals[i], nullptr, &previousActions[i]) == 0 &&
                                  previousActions[i].sa_handler != SIG_IGN &&
                                  sigaction(endingSignals[i], &handler, nullptr) == 0;
        }
        termios raw = savedTerminal;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawMode() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
            if (handlerInstalled[i]) sigaction(endingSignals[i], &previousActions[i], nullptr);
            handlerInstalled[i] = false;
        }
    }
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

private:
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
