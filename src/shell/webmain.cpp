// webmain.cpp -- the browser program's entry point.
//
// The program suspends while it runs, so the browser never sees main return with its status: the
// end is made an exit of its own, which tells the page (Module.onExit) as the program's own exits do.
#include <cstdlib>

#include "shell/program.h"

int main(int argc, char** argv) {
    std::exit(runProgram(argc, argv));
}
