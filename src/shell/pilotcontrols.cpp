// pilotcontrols.cpp -- reads the pilot's controls file for the desktop program, the replay tool and
// the browser's program.
#include "shell/pilotcontrols.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/controlsfile.h"
#include "system/printable.h"

namespace {

// Chooses which controls file to read and carries the program name and path, as a Teller behind an
// untyped context pointer, to the callback that prints problems.
struct Teller {
    const char* program;
    const char* path;
    bool required;
};

void tell(void* context, const char* problem) {
    const Teller& t = *static_cast<const Teller*>(context);
    const std::string shown = printableText(problem);
    // Problems starting with "line " get the path put in front; others are printed with the
    // program name alone.
    if (std::strncmp(problem, "line ", 5) == 0)
        std::fprintf(stderr, "%s: %s: %s\n", t.program, printableText(t.path).c_str(), shown.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", t.program, shown.c_str());
}

}  // namespace

bool readPilotControls(const char* program, const char* named, JoystickMapping& mapping) {
    // Starts from a default mapping, so nothing from an earlier read survives.
    mapping = JoystickMapping{};
    if (named != nullptr) {
        Teller teller{program, named, true};
        return readControlsFile(named, true, mapping, tell, &teller);
    }
    const char* path = defaultControlsPath();
    Teller teller{program, path, false};
    // An empty default path counts as success, leaving the default mapping.
    return path[0] == '\0' || readControlsFile(path, false, mapping, tell, &teller);
}
