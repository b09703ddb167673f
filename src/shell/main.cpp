// main.cpp -- the desktop program's entry point: its arguments, then the program, recorded or played.
#include <cstdio>
#include <string>

#include "platform/stdstreams.h"
#include "shell/arguments.h"
#include "shell/hangar.h"
#include "shell/session.h"

int main(int argc, char** argv) {
    openClosedStandardStreams();
    DesktopArguments args;
    std::string error;
    if (!parseDesktopArguments(argc, argv, args, error)) {
        std::fprintf(stderr, "aerovant: %s\n\n%s", error.c_str(), desktopUsage);
        return 2;
    }
    if (args.help || args.version) {
        if (putStandardOutput(args.help ? desktopUsage : desktopVersion)) return 0;
        std::fprintf(stderr, "aerovant: cannot write to standard output\n");
        return 1;
    }
    // `aerovant glider` flies the shipped glider when no file of that name is here.
    if (args.hasAirplane) args.airplane = findInHangar(args.airplane.data());
    return runSession(args, argv[0], SessionOptions{true, nullptr});
}
