// replay.cpp -- placeholder until the replay tool is built.
#include "shell/program.h"
int main(int argc, char** argv) { return runProgram(argc, argv); }
