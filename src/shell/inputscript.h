// inputscript.h -- key scripts and joystick scripts: the keys and joystick readings a flight takes,
// pass by pass, as text.
//
// The replay tool reads them from its command line (--keys, --joystick) and the flight recorder
// writes and reads its recordings in the same syntax. Everything here runs before the program
// starts; the frame loop only walks the finished, frame-ordered lists.
//
//   KeyScript      "y @0 s @40 2222 @300 \e"  keys before the first @N, then groups per frame
//   JoystickScript "50,50,60,1,1 @10 50,10,0,1,1 @90 off"  a start-up reading, then changes per frame
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/joystick.h"

// Keys typed at the start of one pass of the frame loop, before its readControls.
struct KeyGroup {
    long frame;          // pass number, from 0
    std::string bytes;   // in the order typed; may hold any byte, zero included
};

struct KeyScript {
    std::string beforeStart;        // typed before the program starts (the file prompt, the title)
    std::vector<KeyGroup> groups;   // ascending by frame; groups of one frame keep the script's order
};

struct JoystickChange {
    long frame;               // in force from the start of this pass on
    JoystickReading reading;
};

struct JoystickScript {
    JoystickReading initial;               // the start-up calibration's reading (absent: none)
    std::vector<JoystickChange> changes;   // ascending by frame; within a frame the last one wins
};

namespace inputscript {
std::vector<std::string> splitTokens(const std::string& text);   // at blanks, tabs and line ends
// The fields of a line between its commas ("a,,b" has three, the middle one empty).
std::vector<std::string> splitAtCommas(const std::string& line);
}  // namespace inputscript

// A whole number in decimal digits only (no sign, no blanks), at most max.
bool parseWholeNumber(const std::string& text, long max, long& out);
// A signed 16-bit integer: an optional '-' and decimal digits.
bool parseInt16(const std::string& text, std::int16_t& out);
// Decodes one key token (not an @N) into bytes.
bool decodeKeyToken(const std::string& token, std::string& bytes, std::string& error);
// Refuses more keys at one moment than the keyboard queue holds (keyQueueCapacity).
bool parseKeyScript(const std::string& text, KeyScript& out, std::string& error);
// "off" or "AX,AY,BY,B1,B2".
bool parseJoystickReading(const std::string& token, JoystickReading& out);
bool parseJoystickScript(const std::string& text, JoystickScript& out, std::string& error);
