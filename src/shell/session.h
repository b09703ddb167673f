// session.h -- the flight a command line asks for: a recording watched, or a flight flown (and
// recorded as it goes). Shared by the desktop's and the browser's entry points.
#pragma once

#include "shell/arguments.h"

struct SessionOptions {
    bool durableRecording;            // the recording is synced to the disk every second
    void (*beforePass)(long pass);    // the entry point's own frame hook, after the recorder's (or null)
    void (*beforeFlight)(const DesktopArguments& args);   // just before the program starts (or null)
};

// args as parsed, the airplane already found in the hangar. Returns main's exit status: the
// program's, 1 when the recording could not be written completely or a watched flight did not play
// exactly, 2 when the recording cannot be started or read (the message is on standard error).
int runSession(DesktopArguments& args, char* programName, const SessionOptions& options);
