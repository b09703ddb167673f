// arguments.cpp -- parses the desktop program's command line.
#include "shell/arguments.h"

#include <algorithm>
#include <climits>

#include "shell/commandline.h"

// Turns the command line into one DesktopArguments record, or into an error text for the caller to
// show, and holds the usage and version texts. The parser works in three stages: the first
// argument is looked at alone, since it may ask for help or the version, pick a mode or name the
// airplane; a loop then reads the remaining options; last come the checks on which options go
// together. Those checks wait until everything is read, so the order of the later options does not
// matter. The result is gathered in a local record and handed over only on success.
const char* const desktopUsage =
    "Usage: aerovant [AIRPLANE-FILE] [--record FLIGHT] [--controls FILE]\n"
    "   or: aerovant --play FLIGHT [--pause-at PASS]...\n"
    "   or: aerovant --setup-controls [--controls FILE]\n"
    "   or: aerovant [AIRPLANE-FILE] --menu [--controls FILE]\n"
    "   or: aerovant -h | --help | --version\n"
    "\n"
    "Flies the airplane described in AIRPLANE-FILE (without one, asks whether to fly the default).\n"
    "\n"
    "Options:\n"
    "  --record FLIGHT   also write a recording of the flight to FLIGHT as it goes: the airplane,\n"
    "                    every key and joystick reading taken, and check values of the flight\n"
    "  --play FLIGHT     watch a recording in the window, the title screen included; the keyboard does\n"
    "                    not fly: q or Esc stop watching, space pauses and goes on\n"
    "  --pause-at PASS   with --play: pause when pass PASS (from 0) has been shown\n"
#ifdef _WIN32
    "  --controls FILE   the joystick's controls file (default: %APPDATA%\\aerovant\\controls.txt)\n"
#else
    "  --controls FILE   the joystick's controls file (default: $XDG_CONFIG_HOME/aerovant/controls.txt,\n"
    "                    ~/.config/aerovant/controls.txt when XDG_CONFIG_HOME is not set)\n"
#endif
    "  --setup-controls  set up the joystick, step by step, in a window of its own, and write the\n"
    "                    controls file; Esc leaves without writing. It takes no airplane file\n"
    "  --menu            the menu: choose an airplane and fly it, read its first flight and the keys,\n"
    "                    set up the joystick, watch your flights (kept in ~/.local/state/aerovant/flights)\n"
    "  -h, --help        print this text, and exit\n"
    "  --version         print the version and the licence, and exit\n"
    "\n"
    "An option's value follows it, as --record FLIGHT or --record=FLIGHT. A file named like an option\n"
    "is given with its directory, as ./--help.\n"
    "\n"
#ifdef _WIN32
    "The hangar: bigwing, dart, default, glider, sport, trainer, in planes\\ beside aerovant.exe. A name\n"
    "flies the shipped airplane (aerovant trainer, the forgiving one to start with); README.txt beside\n"
    "aerovant.exe tells how to fly. An airplane file dropped on aerovant.exe flies too.\n"
#else
    "The hangar: bigwing, dart, default, glider, sport, trainer. A name flies the shipped airplane\n"
    "(aerovant trainer, the forgiving one to start with); the first flights are in docs/first-flights.md.\n"
#endif
    "\n"
    "Keys in flight (lower case only):\n"
    "  a / z   throttle up / down by 0.1        s / x   full throttle / engine off\n"
    "  2 / 8   elevator up (pull) / down (push) 4 / 6   aileron left / right, 5 centres it\n"
    "  + / -   zoom in / out                    i       reset the flight (after a crash too)\n"
    "  j       joystick on / off                q, Esc  quit\n"
    "  F11, Alt+Enter  full screen on / off\n";

const std::string desktopVersion = versionText("aerovant");

namespace {

// Takes digits only, so a sign, a space or an empty text is refused, while leading zeros pass:
// "007" gives 7. The value builds up digit by digit ("42": 4, then 4 * 10 + 2), and out is written
// only when the whole text has passed.
bool wholeNumber(const std::string& text, long& out) {
    if (text.empty() || text.size() > 18) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// A lone "-" does not count as an option, so as the first argument it is taken for the airplane's
// name.
bool isOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// Serves two error messages: telling a known option wrongly given a value from an unknown one, and
// the list passed to unknownOption. The short -h is absent, so the parser tests for it by itself.
const std::vector<std::string> optionNames = {"--record", "--play", "--pause-at", "--controls",
                                              "--setup-controls", "--menu", "--help", "--version"};

}  // namespace

bool parseDesktopArguments(int argc, const char* const* argv, DesktopArguments& out, std::string& error,
                           bool* withUsage) {
    // Stays true for every failure but an unknown option, which clears it below. The caller may
    // pass null when it does not care.
    if (withUsage != nullptr) *withUsage = true;
    // Filled in place of out, so a failed parse leaves the caller's record as it was.
    DesktopArguments a;
    int i = 1;
    if (argc > 1) {
        const std::string first = argv[1];
        if (first == "--help" || first == "-h" || first == "--version") {
            if (argc > 2) {
                error = first + " is given alone";
                return false;
            }
            (first == "--version" ? a.version : a.help) = true;
            out = a;
            return true;
        }
        // Only the bare word matches here; --setup-controls=x falls through to the loop, which
        // reports that the option takes no value.
        if (first == "--setup-controls") {
            a.setupControls = true;
            i = 2;
        } else if (first == "--menu") {
            a.menu = true;
            i = 2;
        } else if (!isOption(first)) {
            a.hasAirplane = true;
            a.airplane = first;
            i = 2;
        }
    }
    // Starts at 1 when the first argument was not consumed above, at 2 when it was.
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        std::string joined;   // the value given as --option=value
        const bool hasJoined = splitOptionValue(arg, arg, joined);
        // Reached when --menu follows the airplane, or when it is repeated: "--menu --menu" sets
        // the flag before the loop and fails here.
        if (arg == "--menu" && !hasJoined) {
            if (a.menu) {
                error = "option --menu given twice";
                return false;
            }
            a.menu = true;
            continue;
        }
        // Past this block arg is one of the four options that need a value. Inside it the order of
        // the tests picks the message: a known option with a joined value is reported as such
        // before the "given alone" cases are tried.
        if (arg != "--record" && arg != "--play" && arg != "--pause-at" && arg != "--controls") {
            const bool known = std::find(optionNames.begin(), optionNames.end(), arg) != optionNames.end();
            if (hasJoined && known) error = "option " + arg + " takes no value";
            else if (arg == "--help" || arg == "-h" || arg == "--version") error = arg + " is given alone";
            else if (arg == "--setup-controls") error = "--setup-controls comes first: it takes no airplane file";
            else if (isOption(arg)) {
                error = unknownOption("aerovant", argv[i], optionNames);
                if (withUsage != nullptr) *withUsage = false;
            } else if (a.setupControls) error = "unexpected argument '" + arg + "': --setup-controls takes no airplane file";
            else error = "unexpected argument '" + arg + "' (the airplane file comes first)";
            return false;
        }
        // The conditional covers the whole "or" on its right, so argv[i + 1] is read only for a
        // separate value and only when it exists. An empty value is refused in both forms, but one
        // that looks like an option is accepted: "--record --play" records to a file named --play.
        if (hasJoined ? joined.empty() : i + 1 >= argc || std::string(argv[i + 1]).empty()) {
            error = "option " + arg + " needs a value";
            return false;
        }
        // The increment consumes the separate value, so the loop does not meet it again as an
        // argument.
        const std::string value = hasJoined ? joined : argv[++i];
        if (arg == "--pause-at") {
            long pass = 0;
            if (!wholeNumber(value, pass)) {
                error = "bad pass '" + value + "' for --pause-at (want a whole number)";
                return false;
            }
            // Unlike the other options this one may be repeated, and each pass is kept.
            a.pauseAt.push_back(pass);
            continue;
        }
        // A reference, so setting it below marks the right flag in the record. The last branch can
        // only be --controls, as --pause-at has already gone round the loop.
        bool& given = arg == "--record" ? a.hasRecord : arg == "--play" ? a.hasPlay : a.hasControls;
        if (given) {
            error = "option " + arg + " given twice";
            return false;
        }
        given = true;
        (arg == "--record" ? a.recordFile : arg == "--play" ? a.playFile : a.controlsFile) = value;
    }
    // No test for an airplane is needed: this mode is set only by the first argument, and a plain
    // word after it fails in the loop.
    if (a.setupControls && (a.hasRecord || a.hasPlay || !a.pauseAt.empty())) {
        error = "--setup-controls takes only --controls";
        return false;
    }
    if (a.menu && (a.setupControls || a.hasRecord || a.hasPlay || !a.pauseAt.empty())) {
        error = "--menu takes only an airplane and --controls (its flights are recorded by themselves)";
        return false;
    }
    if (a.hasPlay && a.hasControls) {
        error = "--play plays the recording's own joystick readings: not with --controls";
        return false;
    }
    if (a.hasPlay && (a.hasAirplane || a.hasRecord)) {
        error = "--play flies the recording's own airplane and records nothing: give it alone";
        return false;
    }
    // Tested after the loop, so --pause-at may come before its --play.
    if (!a.pauseAt.empty() && !a.hasPlay) {
        error = "--pause-at is for --play";
        return false;
    }
    // Puts the passes in ascending order whatever order they were typed in, repeats included: 7,
    // 3, 7 becomes 3, 7, 7.
    std::sort(a.pauseAt.begin(), a.pauseAt.end());
    out = std::move(a);
    return true;
}
