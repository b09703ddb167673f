// main.cpp -- the desktop program's entry point.
#include "shell/hangar.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    if (argc > 1) argv[1] = findInHangar(argv[1]);   // `aerovant glider` flies the shipped glider
    return runProgram(argc, argv);
}
