// childprogram.cpp -- the program started again with posix_spawn (the Windows side:
// system/windows/childprogram.cpp).
#include "system/childprogram.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

#include "system/executable.h"

extern char** environ;

int runThisProgram(const std::vector<std::string>& args) {
    std::error_code error;
    const std::string program = executablePath(error).string();
    if (error || program.empty()) return -1;
    // The pointers borrow the characters of program and args, which both outlive the spawn; the
    // closing null ends the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait with EINTR while the child still runs, so only other errors
    // give up.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by a signal has no exit status, hence -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string stateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // An unset, empty or relative value falls through to HOME.
    if (state != nullptr && state[0] == '/') return std::string(state) + "/aerovant";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/aerovant";
    return std::string();
}
