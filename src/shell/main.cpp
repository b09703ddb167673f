// main.cpp -- the desktop program's entry point.
#include "shell/program.h"

int main(int argc, char** argv) {
    return runProgram(argc, argv);
}
