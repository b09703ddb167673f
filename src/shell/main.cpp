// main.cpp -- the desktop program's entry point.
#include "platform/stdstreams.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    openClosedStandardStreams();
    return runProgram(argc, argv);
}
