// webmain.cpp -- the browser program's entry point.
//
// The program suspends while it runs, so the browser never sees main return with its status: the
// end is made an exit of its own, which tells the page (Module.onExit) as the program's own exits do.
// The page passes the airplane file and, when the pilot has set up the controls, "--controls FILE"
// (the text the page keeps, written into the program's file system).
#include <cstdlib>
#include <cstring>

#include "shell/pilotcontrols.h"
#include "shell/program.h"

namespace {

// Kept out of main, called through a pointer that the optimiser cannot see through: main waits in the
// program's suspensions, and what is compiled into it is made able to suspend too, at a cost in size.
void readControls(const char* path) {
    JoystickMapping controls;
    if (readPilotControls("aerovant", path, controls)) setJoystickMapping(controls);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[2], "--controls") == 0) {
        void (*volatile reader)(const char*) = readControls;
        reader(argv[3]);
        argc = 2;
    }
    std::exit(runProgram(argc, argv));
}
