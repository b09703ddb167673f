// webmain.cpp -- the browser program's entry point.
//
// The program suspends while it runs, so the browser never sees main return with its status: the
// end is made an exit of its own, which tells the page (Module.onExit) as the program's own exits do.
// The page passes the airplane file and, when the pilot has set up the controls, "--controls FILE"
// (the text the page keeps, written into the program's file system).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/controlsfile.h"
#include "shell/program.h"

namespace {

// Its problems go to standard error, which the page shows in its controls panel.
void readControls(const char* path) {
    static JoystickMapping controls;
    const ControlsReport tell = [](void* file, const char* problem) {
        std::fprintf(stderr, "aerovant: %s: %s\n", static_cast<const char*>(file), problem);
    };
    readControlsFile(path, true, controls, tell, const_cast<char*>(path));
    setJoystickMapping(controls);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[2], "--controls") == 0) {
        readControls(argv[3]);
        argc = 2;
    }
    std::exit(runProgram(argc, argv));
}
