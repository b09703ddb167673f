// replayscript.h -- the replay tool's command line: its options, the key script and the joystick script.
//
// The tool and the tests link the same parser (replayscript.cpp). Everything here runs before the
// program starts; the frame loop only walks the finished, frame-ordered lists.
//
//   KeyScript      "y @0 s @40 2222 @300 \e"  keys before the first @N, then groups per frame
//   JoystickScript "50,50,60,1,1 @10 50,10,0,1,1 @90 off"  a start-up reading, then changes per frame
//   parseReplayArguments(argc, argv, options, error)  the whole command line; false with a message
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devicescript.h"
#include "platform/device.h"

// Keys typed at the start of one pass of the frame loop, before its readControls.
struct KeyGroup {
    long frame;          // pass number, from 0
    std::string bytes;   // in the order typed; may hold any byte, zero included
};

struct KeyScript {
    std::string beforeStart;        // typed before the program starts (the file prompt, the title)
    std::vector<KeyGroup> groups;   // ascending by frame; groups of one frame keep the script's order
};

// What the joystick service reports: either no joystick, or three raw counts and two buttons.
struct JoystickReading {
    bool present = false;
    std::int16_t ax = 0, ay = 0, by = 0;   // first stick X and Y, second stick Y
    bool button1Held = false, button2Held = false;
};

struct JoystickChange {
    long frame;               // in force from the start of this pass on
    JoystickReading reading;
};

struct JoystickScript {
    JoystickReading initial;               // the start-up calibration's reading (absent: none)
    std::vector<JoystickChange> changes;   // ascending by frame; within a frame the last one wins
};

// A file the run reads (an input) or writes (an output), as named on the command line. The parser lists
// every one in ReplayOptions::files; the tool refuses a run in which an output is the same file as an
// input or another output (sameFileClash, filecheck.h). An option that reads or writes a file adds it.
struct FileUse {
    std::string what;    // the option, or "the airplane file"
    std::string path;
    bool output;
};

// A script file larger than this is refused (--keys-file, --joystick-file).
constexpr std::size_t maxScriptFileSize = 64u << 20;

struct ReplayOptions {
    bool help = false;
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
    std::string controlsFile;   // --controls: the mapping's file (none: the standard mapping)
};

extern const char* const replayUsage;   // the --help text


namespace replayscript {
std::vector<std::string> splitTokens(const std::string& text);   // at blanks, tabs and line ends
// The fields of a line between its commas ("a,,b" has three, the middle one empty).
std::vector<std::string> splitAtCommas(const std::string& line);
}  // namespace replayscript

// A whole number in decimal digits only (no sign, no blanks), at most max.
bool parseWholeNumber(const std::string& text, long max, long& out);
// A signed 16-bit integer: an optional '-' and decimal digits.
bool parseInt16(const std::string& text, std::int16_t& out);
// Decodes one key token (not an @N) into bytes.
bool decodeKeyToken(const std::string& token, std::string& bytes, std::string& error);
bool parseKeyScript(const std::string& text, KeyScript& out, std::string& error);
// "off" or "AX,AY,BY,B1,B2".
bool parseJoystickReading(const std::string& token, JoystickReading& out);
bool parseJoystickScript(const std::string& text, JoystickScript& out, std::string& error);
// The whole command line (argv[0] is the tool). false: error holds what was wrong.
bool parseReplayArguments(int argc, const char* const* argv, ReplayOptions& out, std::string& error);
