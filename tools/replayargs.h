// replayargs.h -- the replay tool's command line: its options, the files it names, its usage text.
//
// The tool and the tests link the same parser (replayargs.cpp); the key and joystick scripts it
// reads are parsed by shell/inputscript.h.
//
//   parseReplayArguments(argc, argv, options, error)  the whole command line; false with a message
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "system/filecheck.h"
#include "shell/devicescript.h"
#include "shell/inputscript.h"

// The parser lists every file the run reads or writes in ReplayOptions::files (FileUse); the tool
// refuses a run in which an output is the same file as an input or another output (checkFileUses,
// system/filecheck.h). An option that reads or writes a file adds it.

// A script file larger than this is refused (--keys-file, --joystick-file).
constexpr std::size_t maxScriptFileSize = 64u << 20;

struct ReplayOptions {
    bool help = false;
    bool version = false;   // --version: the version and licence text
    bool hasAirplaneFile = false;
    std::string airplaneFile;
    KeyScript keys;
    long frames = 600;
    bool hasTrace = false;
    std::string traceFile;
    bool hasPng = false;
    std::string pngDir;
    long every = 1;
    bool hasJoystick = false;
    JoystickScript joystick;
    bool stats = false;
    std::vector<FileUse> files;   // the inputs and outputs named, the airplane file first
    bool hasRecord = false;      // --record FILE: write a recording of this replay
    std::string recordFile;
    bool hasFlight = false;      // --flight FILE: replay a recording (keys, joystick, airplane) and check it
    std::string flightFile;
    bool framesGiven = false;    // --frames was on the command line
    bool hasPlot = false;
    std::string plotFile;    // --plot: the SVG picture of the flight
    bool describe = false;   // --describe: tell about the airplane file instead of flying
    DeviceScript device;     // --device: raw device readings through the mapping
    bool hasControls = false;   // --controls FILE: the mapping's file (without it the standard mapping)
    std::string controlsFile;
};

extern const char* const replayUsage;   // the --help text

// The whole command line (argv[0] is the tool). false: error holds what was wrong; *withUsage (when
// given) says whether the usage follows it (not after an unknown option: its line ends with a hint).
bool parseReplayArguments(int argc, const char* const* argv, ReplayOptions& out, std::string& error,
                          bool* withUsage = nullptr);
