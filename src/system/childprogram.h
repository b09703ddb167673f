// childprogram.h -- the program started again as a child of itself (the menu's flights), and the
// user's folder for what the program keeps between runs.
#pragma once

#include <string>
#include <vector>

// Runs this executable with args (not counting its name) and waits for it; its standard streams are
// the parent's. Returns its exit status, -1 when it could not be started or did not exit normally.
int runThisProgram(const std::vector<std::string>& args);

// The folder for the program's own state: $XDG_STATE_HOME/aerovant (an absolute XDG_STATE_HOME only),
// else ~/.local/state/aerovant; on Windows %LOCALAPPDATA%\aerovant. Empty when none can be named.
std::string stateDirectory();
