// pilotcontrols.cpp -- reads the pilot's controls file for the desktop program and the replay tool.
#include "shell/pilotcontrols.h"

#include <cstdio>
#include <vector>

#include "platform/controlsfile.h"

bool readPilotControls(const char* program, const std::string& named, JoystickMapping& mapping, std::string& error) {
    const std::string path = named.empty() ? defaultControlsPath() : named;
    mapping = JoystickMapping{};
    if (path.empty()) return true;
    std::vector<std::string> problems;
    if (!readControlsFile(path, !named.empty(), mapping, problems, error)) return false;
    for (const std::string& problem : problems)
        std::fprintf(stderr, "%s: %s: %s\n", program, path.c_str(), problem.c_str());
    return true;
}
