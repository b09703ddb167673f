// terminal.cpp -- one key at a time from standard input, with the terminal put into raw mode only
// for the moment of each read.
#include "system/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>

namespace {

constexpr std::uint8_t escapeKey = 27;

// The signals whose default ends the program (kill, a closed terminal, a job control tool, a timer,
// a fault): while the terminal is raw, each first puts the terminal back and then takes its course.
// The stop signals put it back too for as long as the program is stopped, and raw mode returns when
// it is continued (SIGCONT, also after a SIGSTOP, which cannot be caught).
constexpr int endingSignals[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                                 SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGSYS,
                                 SIGTRAP, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,    SIGILL};
constexpr int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int caughtSignals[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                 SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGSYS,
                                 SIGTRAP, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGTSTP,
                                 SIGTTIN, SIGTTOU, SIGCONT};
static_assert(std::size(caughtSignals) == std::size(endingSignals) + std::size(stopSignals) + 1);

termios savedTerminal;                 // the settings in force before the raw read
termios rawTerminal;                   // the raw settings
struct sigaction previousActions[std::size(caughtSignals)];
bool handlerInstalled[std::size(caughtSignals)];

std::size_t caughtIndex(int signal) {
    std::size_t i = 0;
    while (i < std::size(caughtSignals) && caughtSignals[i] != signal) ++i;
    return i;
}

bool isStopSignal(int signal) {
    for (int stop : stopSignals)
        if (stop == signal) return true;
    return false;
}

// Only async-signal-safe calls. An ending signal: restores the terminal, then the signal's previous
// action, and raises the signal again: it is delivered as soon as this handler returns, with the
// status the caller would have seen without us. A stop signal: restores the terminal and stops at
// once; once continued, back to raw mode with this handler again. SIGCONT: raw mode again.
void restoreTerminalAndReraise(int signal) {
    const int savedErrno = errno;
    if (signal == SIGCONT) {
        tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal);
        errno = savedErrno;
        return;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    const std::size_t i = caughtIndex(signal);
    struct sigaction ours {};
    sigaction(signal, &previousActions[i], &ours);
    if (isStopSignal(signal)) {
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(signal);   // stopped here (unless the process group is orphaned: then it runs on)
        sigprocmask(SIG_BLOCK, &only, nullptr);
        sigaction(signal, &ours, nullptr);
        tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal);
    } else {
        raise(signal);
    }
    errno = savedErrno;
}

// Holds the terminal in raw mode (no line editing, no echo, no signals, Enter as 13) for its lifetime
// and puts the saved settings back after, or when one of the signals above arrives meanwhile. Does
// nothing when standard input is not a terminal. A signal that was ignored stays ignored.
class RawMode {
public:
    RawMode() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
        rawTerminal = savedTerminal;
        rawTerminal.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        rawTerminal.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
        rawTerminal.c_cc[VMIN] = 1;
        rawTerminal.c_cc[VTIME] = 0;
        struct sigaction handler {};
        handler.sa_handler = restoreTerminalAndReraise;
        sigemptyset(&handler.sa_mask);
        for (int signal : caughtSignals) sigaddset(&handler.sa_mask, signal);
        for (std::size_t i = 0; i < std::size(caughtSignals); ++i) {
            handlerInstalled[i] = sigaction(caughtSignals[i], nullptr, &previousActions[i]) == 0 &&
                                  previousActions[i].sa_handler != SIG_IGN &&
                                  sigaction(caughtSignals[i], &handler, nullptr) == 0;
        }
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal) == 0;
    }
    ~RawMode() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        for (std::size_t i = 0; i < std::size(caughtSignals); ++i) {
            if (handlerInstalled[i]) sigaction(caughtSignals[i], &previousActions[i], nullptr);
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
