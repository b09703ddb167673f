// arguments.h -- the desktop program's command line: the airplane file first, then its options.
//
//   aerovant [AIRPLANE] [--record FLIGHT] [--controls FILE]  fly (and record the flight to FLIGHT)
//   aerovant --play FLIGHT [--pause-at PASS]  watch a recording; the airplane is the recording's
//   aerovant --setup-controls [--controls FILE]  the guided set-up of the joystick; no airplane
//   aerovant [AIRPLANE] --menu [--controls FILE]  the menu (AIRPLANE highlighted first)
//   aerovant -h | --help | --version          print and exit; only as the one argument
//
// A value follows its option as the next argument or after '=' (--record=FLIGHT). A first argument
// starting with '-' is an option, so a file named like one is given as ./--help.
#pragma once

#include <string>
#include <vector>

struct DesktopArguments {
    bool help = false;
    bool version = false;
    bool hasAirplane = false;      // without one the program asks whether to fly the default airplane
    std::string airplane;
    bool hasRecord = false;
    std::string recordFile;
    bool hasPlay = false;
    std::string playFile;
    std::vector<long> pauseAt;     // passes at which watching pauses, ascending
    bool setupControls = false;    // --setup-controls: the joystick's guided set-up instead of a flight
    bool menu = false;             // --menu: the menu in the window, flights started from it
    bool hasControls = false;      // --controls FILE: the controls file instead of the user's own
    std::string controlsFile;
};

extern const char* const desktopUsage;     // the --help text, also printed after a bad argument
extern const std::string desktopVersion;   // the --version text (name and version, copyright, licence)

// argv[0] is the program. false: error says what was wrong; *withUsage (when given) says whether the
// caller prints the usage after it (not after an unknown option: its line ends with a hint).
bool parseDesktopArguments(int argc, const char* const* argv, DesktopArguments& out, std::string& error,
                           bool* withUsage = nullptr);
