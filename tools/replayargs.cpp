// replayargs.cpp -- parses the replay tool's command line: one table of options, each with the kind
// of value it takes and where the value goes.
#include "replayargs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "shell/commandline.h"

// Turns argv into one ReplayOptions by a single walk from left to right. Each option is looked up
// in a constant table, its value is taken from the same or the next argument, and one shared
// routine checks it and stores it through the table's member pointers. Scripts are parsed on the
// spot, and named files are collected in a list with their direction. Rules that involve several
// options wait until the walk is over, so options may come in any order. Results gather in a local
// object that reaches the caller only on success.
const char* const replayUsage =
    "Usage: aerovant-replay [AIRPLANE-FILE] [options] [-- AIRPLANE-FILE]\n"
    "   or: aerovant-replay --flight FLIGHT [options]\n"
    "   or: aerovant-replay -h | --help | --version\n"
    "\n"
    "Runs the simulator headless: the whole start-up (file prompt, title screen) and the frame loop,\n"
    "with keys and joystick readings from scripts. Without AIRPLANE-FILE the file prompt appears and\n"
    "takes its answer from the keys typed before the first @N. After '--' every argument is the\n"
    "airplane file, even one that begins with '-'.\n"
    "\n"
    "Options:\n"
    "  --keys SCRIPT      keystrokes: tokens separated by blanks. '@N' types the keys that follow at\n"
    "                     the start of pass N (from 0), before its controls are read; keys before the\n"
    "                     first @N are typed before the program starts. Other tokens are typed byte by\n"
    "                     byte, with the escapes \\e (Esc), \\0 (zero byte), \\s (blank), \\\\ (backslash)\n"
    "                     and \\xHH (any byte, two hex digits). An empty queue reads as Esc. Keys that\n"
    "                     the keyboard queue (4096 bytes) could not hold are refused.\n"
    "  --keys-file FILE   the key script read from a file (for scripts too long for a command line)\n"
    "  --frames N         stop after N passes (fewer when q or Esc is read); N >= 1, default 600\n"
    "  --trace FILE       CSV, one row per pass after its view update: position, velocity, speed,\n"
    "                     axes, controls, zoom, drag, flags, horizon and draw-order flags\n"
    "  --png DIR          write DIR/title.png and DIR/frame-NNNNNN.png (640 x 350, as shown); DIR is\n"
    "                     created, with its parents, when it does not exist\n"
    "  --every K          with --png, only frames whose number is a multiple of K (default 1)\n"
    "  --joystick SCRIPT  a joystick: 'AX,AY,BY,B1,B2' (raw counts; buttons 1 released, 0 held) or\n"
    "                     'off' for the start-up calibration, then '@N AX,AY,BY,B1,B2' or '@N off'\n"
    "                     from pass N on. Without this option (or --device) no joystick can be read.\n"
    "  --joystick-file FILE  the joystick script read from a file\n"
    "  --device SCRIPT    a joystick device: raw axes 'A0,A1,...' (-32768..32767) and optional buttons\n"
    "                     '[B0,B1,...]' (1 pressed), or 'off', then '@N A0,A1,... [B0,...]' from pass N\n"
    "                     on, read through the controls' mapping as a real device. Not with --joystick\n"
    "  --device-file FILE the device script read from a file\n"
    "  --controls FILE    the controls file that maps the device (without it: the standard mapping)\n"
    "  --record FILE      write a flight recording of this replay to FILE\n"
    "  --flight FILE      replay the recording FILE (its airplane, keys and joystick) and check every\n"
    "                     check value; says on standard error whether it replays exactly. Not with\n"
    "                     an airplane file, --keys or --joystick; --frames limits the replay\n"
    "  --stats            print the frames, the frame loop's wall time and frames per second on\n"
    "                     standard error\n"
    "  --plot FILE        an SVG picture of the flight: height and speed against time, and the\n"
    "                     ground track from above with poles, markers, touch-downs and crashes\n"
    "  --describe         tell how AIRPLANE-FILE is read and what airplane it makes, with warnings\n"
    "                     where it cannot fly as meant; no flight is run. Exit status 0 when it\n"
    "                     flies, 1 with warnings\n"
    "  -h, --help         print this text\n"
    "  --version          print the version and the licence\n"
    "\n"
    "An option's value follows it, as --frames 10 or --frames=10.\n"
    "An output that is the same file as an input (or as another output) is refused.\n"
    "Exit status: the program's own (0), 2 for bad arguments (keys the queue would drop and a recording\n"
    "that cannot be read included), 1 when a picture, the trace or standard output cannot be written\n"
    "(a trace cut short is removed) or when a recording does not replay exactly.\n";

namespace {

// A script file's whole text. Only a regular file is read (a FIFO or a terminal could block for
// ever, a device could never end), and at most maxScriptFileSize bytes of it.
bool readScriptFile(const std::string& option, const std::string& path, std::string& text,
                    std::string& error) {
    // O_NONBLOCK matters before the type check: opening a FIFO for reading would otherwise wait
    // here for a writer, and the fstat below would never be reached.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open '" + path + "' for " + option + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    // fstat looks at the open descriptor, not the path, so the file that is checked is the one
    // that is read, even if the name is replaced in between.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = "'" + path + "' for " + option + " is not a regular file";
        return false;
    }
    // Gathered apart from text, which stays as the caller passed it unless the whole file was
    // read.
    std::string content;
    char chunk[1 << 14];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        // A signal that arrives before any data is no error; the read is simply tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // The message is built before close, since close may change errno.
            error = "cannot read '" + path + "' for " + option + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) break;
        // Tested before the append, so content never grows past the limit. A file of exactly
        // maxScriptFileSize bytes passes. Counting the bytes read, not trusting the size from
        // fstat, also stops a file that grows meanwhile.
        if (content.size() + static_cast<std::size_t>(got) > maxScriptFileSize) {
            error = "'" + path + "' for " + option + " is larger than " +
                    std::to_string(maxScriptFileSize) + " bytes";
            close(fd);
            return false;
        }
        content.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    text = std::move(content);
    return true;
}

// The kind decides two things: whether parseReplayArguments fetches a value at all (every kind but
// none does), and which case of applyOption handles it.
enum class ValueKind {
    none,             // a switch
    keyScript,        // the value is a key script, or with fromFile the name of a file holding one
    joystickScript,   // the same for a joystick script
    deviceScript,     // a device script (shell/devicescript.h)
    count,            // a whole number of at least 1
    inputFile,        // a file name, read
    outputFile,       // a file name, written
    directory,        // a directory, made when missing
};

// One row of the table. The pointers to members let applyOption store a value without knowing the
// option. It follows path for inputFile, outputFile and directory, and count for count, without a
// null test, so rows of those kinds must set them. Only given and alternative are tested for null.
struct OptionRule {
    const char* name;
    ValueKind kind;
    bool fromFile;                        // scripts: the value names the file that holds it
    const char* alternative;              // scripts: the other way to give the same one, or null
    bool ReplayOptions::*given;           // set when the option is given, or null
    std::string ReplayOptions::*path;     // files and directories: where the name goes
    long ReplayOptions::*count;           // counts: where the number goes
};

// Adding an option takes a row here and, separately, its lines in replayUsage. The two spellings
// of a script name each other as alternative, so the clash is found whichever comes first. Rows
// without a given flag, such as --every and --keys, can be asked about only through the list of
// seen names in parseReplayArguments.
const OptionRule optionRules[] = {
    {"--keys", ValueKind::keyScript, false, "--keys-file", nullptr, nullptr, nullptr},
    {"--keys-file", ValueKind::keyScript, true, "--keys", nullptr, nullptr, nullptr},
    {"--frames", ValueKind::count, false, nullptr, &ReplayOptions::framesGiven, nullptr, &ReplayOptions::frames},
    {"--trace", ValueKind::outputFile, false, nullptr, &ReplayOptions::hasTrace, &ReplayOptions::traceFile, nullptr},
    {"--png", ValueKind::directory, false, nullptr, &ReplayOptions::hasPng, &ReplayOptions::pngDir, nullptr},
    {"--every", ValueKind::count, false, nullptr, nullptr, nullptr, &ReplayOptions::every},
    {"--joystick", ValueKind::joystickScript, false, "--joystick-file", &ReplayOptions::hasJoystick, nullptr,
     nullptr},
    {"--joystick-file", ValueKind::joystickScript, true, "--joystick", &ReplayOptions::hasJoystick, nullptr,
     nullptr},
    {"--stats", ValueKind::none, false, nullptr, &ReplayOptions::stats, nullptr, nullptr},
    {"--record", ValueKind::outputFile, false, nullptr, &ReplayOptions::hasRecord, &ReplayOptions::recordFile,
     nullptr},
    {"--flight", ValueKind::inputFile, false, nullptr, &ReplayOptions::hasFlight, &ReplayOptions::flightFile,
     nullptr},
    {"--plot", ValueKind::outputFile, false, nullptr, &ReplayOptions::hasPlot, &ReplayOptions::plotFile, nullptr},
    {"--describe", ValueKind::none, false, nullptr, &ReplayOptions::describe, nullptr, nullptr},
    {"--device", ValueKind::deviceScript, false, "--device-file", nullptr, nullptr, nullptr},
    {"--device-file", ValueKind::deviceScript, true, "--device", nullptr, nullptr, nullptr},
    {"--controls", ValueKind::inputFile, false, nullptr, &ReplayOptions::hasControls, &ReplayOptions::controlsFile,
     nullptr},
};

// Matches the whole name only; abbreviations are not accepted. --help, -h and --version have no
// row and yield null, so the caller deals with them itself. The pointer stays valid, as the table
// is static.
const OptionRule* findRule(const std::string& name) {
    for (const OptionRule& rule : optionRules)
        if (name == rule.name) return &rule;
    return nullptr;
}

// Takes one option's value into options. false: error says what was wrong with it.
bool applyOption(const OptionRule& rule, const std::string& value, ReplayOptions& options, std::string& error) {
    const std::string name = rule.name;
    switch (rule.kind) {
    // Nothing to store here; the switch takes effect through its given flag after the switch
    // statement.
    case ValueKind::none: break;
    case ValueKind::keyScript:
    case ValueKind::joystickScript: {
        // Starts as the script itself. With fromFile the value is a path instead, and
        // readScriptFile replaces text with the file's content, so the parser below sees the same
        // thing either way.
        std::string text = value;
        if (rule.fromFile) {
            if (!readScriptFile(name, value, text, error)) return false;
            // The last field says whether the file is written; a script file is an input, hence
            // false.
            options.files.push_back(FileUse{name, value, false});
        }
        const bool parsed = rule.kind == ValueKind::keyScript ? parseKeyScript(text, options.keys, error)
                                                              : parseJoystickScript(text, options.joystick, error);
        if (!parsed) return false;
        break;
    }
    case ValueKind::deviceScript: {
        std::string text = value;
        if (rule.fromFile) {
            if (!readScriptFile(name, value, text, error)) return false;
            options.files.push_back(FileUse{name, value, false});
        }
        if (!parseDeviceScript(text, options.device, error)) return false;
        break;
    }
    case ValueKind::count: {
        long n = 0;
        // The test for n < 1 keeps out zero: --frames 0 ends here as a bad number. The field is
        // written only after both tests, so a refused value leaves its default alone.
        if (!parseWholeNumber(value, LONG_MAX, n) || n < 1) {
            error = "bad number '" + value + "' for " + name + " (want a whole number of at least 1)";
            return false;
        }
        // The dot binds tighter than .*, so this reads as options.*(rule.count): the member of
        // options that the row points to.
        options.*rule.count = n;
        break;
    }
    case ValueKind::inputFile:
    case ValueKind::outputFile:
        // An empty name can come from a quoted empty argument, as in --trace "". Beyond that the
        // file is not looked at here; it is neither opened nor checked for existence.
        if (value.empty()) {
            error = "empty file name for " + name;
            return false;
        }
        options.*rule.path = value;
        // Inputs and outputs share this case and differ only in the direction noted in the list.
        options.files.push_back(FileUse{name, value, rule.kind == ValueKind::outputFile});
        break;
    case ValueKind::directory: {   // a directory that is missing is made by the tool before the run
        struct stat info;
        // Only something that exists and is not a directory is refused, besides the empty name.
        // When stat fails for whatever reason the name is accepted. stat follows symbolic links,
        // so a link to a directory will do. Unlike file names, the directory is not entered in
        // options.files.
        if (value.empty() || (stat(value.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))) {
            error = "'" + value + "' for " + name + " is not a directory";
            return false;
        }
        options.*rule.path = value;
        break;
    }
    }
    // Reached only when the value was accepted, since each failure above returns first.
    if (rule.given != nullptr) options.*rule.given = true;
    return true;
}

}  // namespace

// The whole command line (argv[0] is the tool). false: error holds what was wrong.
bool parseReplayArguments(int argc, const char* const* argv, ReplayOptions& out, std::string& error,
                          bool* withUsage) {
    // True is the default for every outcome; only an unknown option changes it to false below. The
    // pointer itself may be null when the caller does not care.
    if (withUsage != nullptr) *withUsage = true;
    ReplayOptions options;
    // Names as they stand in the table, without any joined value, so --frames 10 and --frames=10
    // count as the same option.
    std::vector<std::string> seen;
    const auto wasSeen = [&seen](const std::string& name) {
        return std::find(seen.begin(), seen.end(), name) != seen.end();
    };
    bool optionsEnded = false;   // after "--" every argument is the airplane file
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Acts as soon as it is reached: --help --frames 0 succeeds, while --frames 0 --help fails
        // on the 0 first. Whatever follows is not examined, and the checks after the loop are
        // skipped.
        if (!optionsEnded && (arg == "--help" || arg == "-h" || arg == "--version")) {
            // Starts afresh, so nothing gathered from earlier arguments goes out with the help or
            // version request.
            out = ReplayOptions{};
            (arg == "--version" ? out.version : out.help) = true;
            return true;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" and an empty argument are shorter than two characters and so count as
        // airplane file names. After "--" the name may even be --help, because the tests above are
        // switched off as well.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (options.hasAirplaneFile) {
                error = "more than one airplane file: '" + options.airplaneFile + "' and '" + arg + "'";
                return false;
            }
            options.hasAirplaneFile = true;
            options.airplaneFile = arg;
            continue;
        }
        std::string name = arg, joined;   // the value given as --option=value
        const bool hasJoined = splitOptionValue(arg, name, joined);
        const OptionRule* rule = findRule(name);
        if (rule == nullptr) {
            // The exact comparison above misses --help=x, and the table has no row for it, so it
            // would otherwise be reported as unknown, which would mislead.
            if (hasJoined && (name == "--help" || name == "--version")) {
                error = "option " + name + " takes no value";
                return false;
            }
            // The names outside the table are put in by hand, so that unknownOption gets the long
            // options of both sorts.
            std::vector<std::string> names = {"--help", "--version"};
            for (const OptionRule& each : optionRules) names.push_back(each.name);
            error = unknownOption("aerovant-replay", arg, names);
            if (withUsage != nullptr) *withUsage = false;
            return false;
        }
        const std::string& option = name;
        if (wasSeen(option)) {
            error = "option " + option + " given twice";
            return false;
        }
        // A script comes from the command line or from a file, not both.
        if (rule->alternative != nullptr && wasSeen(rule->alternative)) {
            // Names the direct form first, whichever was typed first: --keys-file after --keys and
            // --keys after --keys-file both give "give --keys or --keys-file, not both".
            error = std::string("give ") + (rule->fromFile ? rule->alternative : rule->name) + " or " +
                    (rule->fromFile ? rule->name : rule->alternative) + ", not both";
            return false;
        }
        seen.push_back(option);
        std::string value;
        // Catches --stats=1; without this the joined text would be dropped silently.
        if (rule->kind == ValueKind::none && hasJoined) {
            error = "option " + option + " takes no value";
            return false;
        }
        if (rule->kind != ValueKind::none) {
            if (hasJoined) {
                value = joined;
            } else if (i + 1 >= argc) {
                error = "option " + option + " needs a value";
                return false;
            } else {
                // The next argument is taken whatever it looks like, and the increment keeps the
                // loop from seeing it again. So --trace --stats names a trace file "--stats", and
                // a "--" in this place is a value and does not end the options.
                value = argv[++i];
            }
        }
        if (!applyOption(*rule, value, options, error)) return false;
    }
    // Checked after the loop because --every 5 --png DIR is as good as the reverse order. --every
    // has no flag of its own, hence the look at the seen names.
    if (wasSeen("--every") && !options.hasPng) {
        error = "--every needs --png";
        return false;
    }
    // Put at the front wherever it stood on the command line; the other entries follow in the
    // order they were given.
    if (options.hasAirplaneFile)
        options.files.insert(options.files.begin(), FileUse{"the airplane file", options.airplaneFile, false});
    if (options.hasJoystick && options.device.given) {
        error = "give --joystick or --device, not both";
        return false;
    }
    // --keys and --keys-file set no flag, so both spellings are looked up by name; the joystick
    // and device flags cover both of their spellings. Options such as --frames, --trace or --png
    // remain allowed beside --flight.
    if (options.hasFlight && (options.hasAirplaneFile || options.hasJoystick || options.device.given ||
                              wasSeen("--keys") || wasSeen("--keys-file"))) {
        error = "--flight replays the recording's own airplane, keys and joystick: not with an airplane "
                "file, --keys, --joystick or --device";
        return false;
    }
    // Apart from the help and version exit, the only place that writes out; after an error the
    // caller's object is as it was.
    out = std::move(options);
    return true;
}
