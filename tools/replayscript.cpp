// replayscript.cpp -- parses the replay tool's command line, key script and joystick script.
#include "replayscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

// Turns the command line and the small script languages it carries into plain data: key groups and
// joystick changes sorted by pass, inside one ReplayOptions. parseReplayArguments walks argv,
// loads script files where asked and hands the text to parseKeyScript or parseJoystickScript,
// which cut it into tokens at blanks and decode each one. The number parsers at the bottom of this
// chain accept plain digits within a limit, so range checks are settled there. The parsers here
// build their result in a local object and assign it to out only on success, leaving error to
// explain a refusal. decodeKeyToken differs: it appends as it goes.
const char* const replayUsage =
    "usage: aerovant-replay [AIRPLANE-FILE] [options] [-- AIRPLANE-FILE]\n"
    "       aerovant-replay --flight FLIGHT [options]\n"
    "\n"
    "Runs the simulator headless: the whole start-up (file prompt, title screen) and the frame loop,\n"
    "with keys and joystick readings from scripts. Without AIRPLANE-FILE the file prompt appears and\n"
    "takes its answer from the keys typed before the first @N. After '--' every argument is the\n"
    "airplane file, even one that begins with '-'.\n"
    "\n"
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
    "  --help             print this text\n"
    "\n"
    "An output that is the same file as an input (or as another output) is refused.\n"
    "Exit status: the program's own (0), 2 for bad arguments (keys the queue would drop and a recording\n"
    "that cannot be read included), 1 when a picture, the trace or standard output cannot be written\n"
    "(a trace cut short is removed) or when a recording does not replay exactly.\n";

namespace replayscript {

// Line ends count as blanks, so a script file may be spread over lines; the carriage return is
// included so that files with CRLF line ends give the same tokens.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Runs of blanks count as one separator, so no token is ever empty; parseJoystickScript relies on
// that when it looks at token[0]. " a  @3 b" gives "a", "@3" and "b", and a text of blanks alone
// gives an empty list.
std::vector<std::string> splitTokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        // After trailing blanks both inner loops stop at the end of the text with i equal to
        // start, and no token is added.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// The fields of a line between its commas ("a,,b" has three, the middle one empty).
std::vector<std::string> splitAtCommas(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // The last field has no comma behind it and runs to the end of the line. There is always
        // at least one field: an empty line gives one empty field, and "1,2," gives three, so a
        // stray comma shows up in the count.
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// Takes digits of either case; -1 marks any other character, which lets the caller use the same
// value for a digit that is absent.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A script file's whole text. Only a regular file is read (a FIFO or a terminal could block for
// ever, a device could never end), and at most maxScriptFileSize bytes of it.
bool readScriptFile(const std::string& option, const std::string& path, std::string& text,
                    std::string& error) {
    // Without O_NONBLOCK a FIFO with no writer would stop the tool inside open, before its type
    // could be tested.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open '" + path + "' for " + option + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    // Asking the descriptor instead of the path ties the answer to the file that is then read,
    // whatever happens to the name in between.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = "'" + path + "' for " + option + " is not a regular file";
        return false;
    }
    std::string content;
    char chunk[1 << 14];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        // An interrupted read has delivered nothing and lost nothing, so it is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // errno is used for the message before close gets a chance to overwrite it.
            error = "cannot read '" + path + "' for " + option + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) break;
        // The limit is enforced on the bytes that arrive, not on a size asked for beforehand, so a
        // file that grows while it is read is caught too. Reaching the limit exactly is allowed.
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

}  // namespace replayscript

// A whole number in decimal digits only (no sign, no blanks), at most max.
bool parseWholeNumber(const std::string& text, long max, long& out) {
    // Needed because the loop would not run on an empty text and would report success with the
    // value 0.
    if (text.empty()) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        int digit = c - '0';
        // Tests for overflow before the multiplication, so value never exceeds max. With max 32767
        // and value 3276, the digit 7 passes, as (32767 - 7) / 10 is 3276, but 8 gives 3275 and is
        // refused. The first condition covers a max below 9: with max 1 and digit 5, (1 - 5) / 10
        // truncates to 0 and the second condition alone would let 5 through.
        if (digit > max || value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // Written only on success, so callers may go on using their old value after a refusal. Leading
    // zeros are harmless: "007" gives 7.
    out = value;
    return true;
}

// A signed 16-bit integer: an optional '-' and decimal digits.
bool parseInt16(const std::string& text, std::int16_t& out) {
    // Only one minus is stripped. "-" then leaves an empty text and "--5" a second minus, and
    // parseWholeNumber refuses both, as it does "+5".
    bool negative = !text.empty() && text[0] == '-';
    long magnitude = 0;
    // The limit is 32768 because the negative side reaches one further than the positive; the next
    // test takes that extra value away from numbers without a minus. So "-32768" is accepted and
    // "32768" is not.
    if (!parseWholeNumber(negative ? text.substr(1) : text, 32768, magnitude)) return false;
    if (!negative && magnitude > 32767) return false;
    out = static_cast<std::int16_t>(negative ? -magnitude : magnitude);
    return true;
}

// Decodes one key token (not an @N) into bytes.
bool decodeKeyToken(const std::string& token, std::string& bytes, std::string& error) {
    // Bytes are appended to what the caller already has, so several tokens in a row build one run
    // of keys with no blank between them. On an error the bytes decoded so far stay in place;
    // parseKeyScript then drops its whole local script.
    for (std::size_t i = 0; i < token.size(); ++i) {
        char c = token[i];
        if (c != '\\') {
            bytes.push_back(c);
            continue;
        }
        if (i + 1 >= token.size()) {
            error = "key token '" + token + "' ends in a lone backslash (type a backslash as \\\\)";
            return false;
        }
        char e = token[++i];
        switch (e) {
            case 'e': bytes.push_back('\x1b'); break;
            // The zero byte is an ordinary element of the std::string, which keeps its own length.
            // The escape takes this one digit only: "\012" is a zero byte followed by the keys 1
            // and 2.
            case '0': bytes.push_back('\0'); break;
            case 's': bytes.push_back(' '); break;
            case '\\': bytes.push_back('\\'); break;
            case 'x': {
                // Each position is compared with the token's length before it is read; a digit
                // that is absent counts as -1, just like a wrong one. "\x4" at the end of a token
                // therefore fails on lo.
                int hi = i + 1 < token.size() ? replayscript::hexValue(token[i + 1]) : -1;
                int lo = i + 2 < token.size() ? replayscript::hexValue(token[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    error = "bad \\x escape in key token '" + token + "' (needs two hex digits, as \\x1b)";
                    return false;
                }
                // For "\x1b" this is 1 * 16 + 11 = 27, the same byte that "\e" gives. Exactly two
                // digits are used, so "\x1b5" is that byte and then the key 5.
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                // Steps over the two digits; the loop's own increment then moves on to the
                // character behind them.
                i += 2;
                break;
            }
            default:
                error = std::string("bad escape \\") + e + " in key token '" + token +
                        "' (known: \\e \\0 \\s \\\\ \\xHH)";
                return false;
        }
    }
    return true;
}

// Tokens go to the group of the latest @N, or to beforeStart while there is none. The groups are
// then sorted by pass and checked against the size of the keyboard queue. An empty text is a valid
// script without keys.
bool parseKeyScript(const std::string& text, KeyScript& out, std::string& error) {
    KeyScript script;
    KeyGroup* current = nullptr;   // null: still before the first @N
    for (const std::string& token : replayscript::splitTokens(text)) {
        // @N with N a whole number marks a frame; any other token, "@x" or "@" among them, is typed.
        const bool frameMark = token.size() > 1 && token[0] == '@' &&
                               token.find_first_not_of("0123456789", 1) == std::string::npos;
        if (frameMark) {
            long frame = 0;
            // The token is known to hold digits only, so this can fail for one reason, a number
            // beyond LONG_MAX, and the message can say so.
            if (!parseWholeNumber(token.substr(1), LONG_MAX, frame)) {
                error = "frame number too large in '" + token + "'";
                return false;
            }
            script.groups.push_back(KeyGroup{frame, std::string()});
            // push_back may move the groups to new memory and leave the old pointer dangling;
            // current is therefore set again right after each one, and nothing else is added to
            // the vector while it is in use.
            current = &script.groups.back();
            continue;
        }
        if (!decodeKeyToken(token, current ? current->bytes : script.beforeStart, error)) return false;
    }
    // The script may name passes in any order. The stable sort keeps groups of the same pass in
    // the order written: "@5 a @2 b @5 c" becomes b at pass 2, then a and c at pass 5.
    std::stable_sort(script.groups.begin(), script.groups.end(),
                     [](const KeyGroup& a, const KeyGroup& b) { return a.frame < b.frame; });
    // The keyboard queue holds keyQueueCapacity bytes: more typed at one moment would be lost.
    std::size_t atOnce = script.beforeStart.size();
    // Stops as soon as one moment holds too much, since the next group of another pass would reset
    // atOnce and hide the excess.
    for (std::size_t g = 0; g < script.groups.size() && atOnce <= keyQueueCapacity; ++g) {
        // Comparing neighbours is enough because the groups are sorted. Two groups at @5 with 3000
        // and 2000 bytes add up to 5000 and are refused with a queue of 4096, while at @5 and @6
        // they are counted apart. The keys typed before the start are a moment of their own too.
        const bool sameFrame = g > 0 && script.groups[g].frame == script.groups[g - 1].frame;
        atOnce = (sameFrame ? atOnce : 0) + script.groups[g].bytes.size();
    }
    if (atOnce > keyQueueCapacity) {
        error = "more than " + std::to_string(keyQueueCapacity) + " keys typed at one moment";
        return false;
    }
    out = std::move(script);
    return true;
}

// "off" or "AX,AY,BY,B1,B2".
bool parseJoystickReading(const std::string& token, JoystickReading& out) {
    if (token == "off") {
        out = JoystickReading{};
        return true;
    }
    const std::vector<std::string> fields = replayscript::splitAtCommas(token);
    // The count is settled first, so the fixed indexes 0 to 4 below exist; "1,2,3,0" and
    // "1,2,3,0,1," are both refused.
    if (fields.size() != 5) return false;
    JoystickReading reading;
    reading.present = true;
    long b1 = 0, b2 = 0;
    // The limit of 1 leaves 0 and 1 as the only button values. A bad field ends the parse before
    // out is touched, and the caller supplies the message.
    if (!parseInt16(fields[0], reading.ax) || !parseInt16(fields[1], reading.ay) ||
        !parseInt16(fields[2], reading.by) || !parseWholeNumber(fields[3], 1, b1) ||
        !parseWholeNumber(fields[4], 1, b2))
        return false;
    // The raw button value is inverted here: 0 means held. "100,200,300,0,1" has button 1 held and
    // button 2 released.
    reading.button1Held = b1 == 0;
    reading.button2Held = b2 == 0;
    out = reading;
    return true;
}

// Reads at most one start-up reading, then pairs of an @N and exactly one reading. inChange and
// changeHasReading keep track of where in such a pair the parse stands, and frame holds the number
// of the latest @N. An empty text is accepted and gives no changes.
bool parseJoystickScript(const std::string& text, JoystickScript& out, std::string& error) {
    JoystickScript script;
    bool haveInitial = false;
    bool inChange = false;          // an @N has been read
    bool changeHasReading = false;  // ... and its reading
    long frame = 0;
    for (const std::string& token : replayscript::splitTokens(text)) {
        // Here every token with a leading '@' has to be a frame mark, so "@x" is an error, whereas
        // in a key script it is typed.
        if (token[0] == '@') {
            // Must come before the number is parsed, while frame still holds the earlier mark that
            // lacks its reading: "@3 @7 off" complains about @3.
            if (inChange && !changeHasReading) {
                error = "joystick @" + std::to_string(frame) + " has no reading before '" + token + "'";
                return false;
            }
            if (!parseWholeNumber(token.substr(1), LONG_MAX, frame)) {
                error = "bad frame token '" + token + "' in the joystick script (want @N)";
                return false;
            }
            inChange = true;
            changeHasReading = false;
            continue;
        }
        JoystickReading reading;
        if (!parseJoystickReading(token, reading)) {
            error = "bad joystick reading '" + token +
                    "' (want AX,AY,BY,B1,B2 with 16-bit counts and buttons 0 or 1, or off)";
            return false;
        }
        if (inChange) {
            // One pass can take only one reading from a mark, so "@3 off off" is refused instead
            // of letting the second win.
            if (changeHasReading) {
                error = "joystick @" + std::to_string(frame) + " has more than one reading";
                return false;
            }
            script.changes.push_back(JoystickChange{frame, reading});
            changeHasReading = true;
        } else {
            if (haveInitial) {
                error = "more than one start-up joystick reading before the first @N";
                return false;
            }
            script.initial = reading;
            haveInitial = true;
        }
    }
    // Inside the loop an unfinished mark is noticed only when the next one arrives; the last mark
    // of the script has no successor and is checked here.
    if (inChange && !changeHasReading) {
        error = "joystick @" + std::to_string(frame) + " has no reading";
        return false;
    }
    // Marks may be written in any order. Two changes for the same pass are allowed and keep the
    // order of the script.
    std::stable_sort(script.changes.begin(), script.changes.end(),
                     [](const JoystickChange& a, const JoystickChange& b) { return a.frame < b.frame; });
    out = std::move(script);
    return true;
}

// The whole command line (argv[0] is the tool). false: error holds what was wrong.
bool parseReplayArguments(int argc, const char* const* argv, ReplayOptions& out, std::string& error) {
    // Collected locally, so that an error anywhere on the line leaves the caller's options as they
    // were.
    ReplayOptions options;
    std::vector<std::string> seen;
    bool optionsEnded = false;   // after "--" every argument is the airplane file
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Returns fresh options with only help set, whatever was read before. The test is made for
        // arguments in option position only: a word consumed as a value, or one after "--", is
        // never taken as a call for help.
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            out = ReplayOptions{};
            out.help = true;
            return true;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "-" and the empty argument go this way as well, being shorter than any option; after
        // "--" the form of the argument no longer matters.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (options.hasAirplaneFile) {
                error = "more than one airplane file: '" + options.airplaneFile + "' and '" + arg + "'";
                return false;
            }
            options.hasAirplaneFile = true;
            options.airplaneFile = arg;
            continue;
        }
        // This list is the gate for the chain of comparisons below, whose last branch handles
        // --png without testing the name. An option added here without a branch of its own would
        // be treated as a directory for --png.
        static const char* const known[] = {"--keys",     "--keys-file", "--frames",        "--trace",
                                            "--png",      "--every",     "--joystick",      "--stats",
                                            "--joystick-file", "--record", "--flight", "--plot",
                                            "--describe", "--device", "--controls"};
        if (std::find(std::begin(known), std::end(known), arg) == std::end(known)) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (std::find(seen.begin(), seen.end(), arg) != seen.end()) {
            error = "option " + arg + " given twice";
            return false;
        }
        // A script comes from the command line or from a file, not both.
        static const char* const alternatives[][2] = {{"--keys", "--keys-file"}, {"--joystick", "--joystick-file"},
                                                      {"--joystick", "--device"}, {"--joystick-file", "--device"}};
        // All pairs are tried because a name can stand in more than one: --device is checked
        // against both --joystick and --joystick-file. Whichever of two was given first, the
        // message names them in the order of the table.
        for (const auto& pair : alternatives) {
            const char* const other = arg == pair[0] ? pair[1] : arg == pair[1] ? pair[0] : nullptr;
            if (other != nullptr && std::find(seen.begin(), seen.end(), other) != seen.end()) {
                error = std::string("give ") + pair[0] + " or " + pair[1] + ", not both";
                return false;
            }
        }
        seen.push_back(arg);
        // The switches are dealt with before a value is asked for, so they can be the last
        // argument and never swallow the one that follows.
        if (arg == "--stats") {
            options.stats = true;
            continue;
        }
        if (arg == "--describe") {
            options.describe = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "option " + arg + " needs a value";
            return false;
        }
        // Takes the next argument even when it starts with '-', and moves i past it so that the
        // loop does not see it again.
        const std::string value = argv[++i];
        if (arg == "--keys" || arg == "--keys-file") {
            // Starts as the value itself, which is the whole script for --keys; for --keys-file
            // the value is a path and the file's content replaces it.
            std::string text = value;
            if (arg == "--keys-file") {
                if (!replayscript::readScriptFile(arg, value, text, error)) return false;
                options.files.push_back(FileUse{arg, value, false});
            }
            if (!parseKeyScript(text, options.keys, error)) return false;
        } else if (arg == "--joystick" || arg == "--joystick-file") {
            std::string text = value;
            if (arg == "--joystick-file") {
                if (!replayscript::readScriptFile(arg, value, text, error)) return false;
                options.files.push_back(FileUse{arg, value, false});
            }
            if (!parseJoystickScript(text, options.joystick, error)) return false;
            // Set for both forms, and only after the script was accepted; the --flight check below
            // depends on it.
            options.hasJoystick = true;
        } else if (arg == "--device") {
            if (!parseDeviceScript(value, options.device, error)) return false;
        } else if (arg == "--controls") {
            options.controlsFile = value;
            options.files.push_back(FileUse{arg, value, false});
        } else if (arg == "--frames" || arg == "--every") {
            long n = 0;
            // Zero is a valid whole number for the parser, so it is excluded separately: "0" fails
            // only on n < 1, "3x" already on the digits.
            if (!parseWholeNumber(value, LONG_MAX, n) || n < 1) {
                error = "bad number '" + value + "' for " + arg + " (want a whole number of at least 1)";
                return false;
            }
            (arg == "--frames" ? options.frames : options.every) = n;
            // frames has a default of 600, so the number alone cannot tell whether a limit was
            // asked for; this flag can.
            if (arg == "--frames") options.framesGiven = true;
        } else if (arg == "--plot") {
            if (value.empty()) {
                error = "empty file name for --plot";
                return false;
            }
            options.hasPlot = true;
            options.plotFile = value;
            options.files.push_back(FileUse{arg, value, true});
        } else if (arg == "--trace") {
            if (value.empty()) {
                error = "empty file name for --trace";
                return false;
            }
            options.hasTrace = true;
            options.traceFile = value;
            options.files.push_back(FileUse{arg, value, true});
        } else if (arg == "--record" || arg == "--flight") {
            if (value.empty()) {
                error = "empty file name for " + arg;
                return false;
            }
            (arg == "--record" ? options.hasRecord : options.hasFlight) = true;
            (arg == "--record" ? options.recordFile : options.flightFile) = value;
            // The comparison supplies the output flag: true for --record, which is written, and
            // false for --flight, which is read.
            options.files.push_back(FileUse{arg, value, arg == "--record"});
        } else {   // --png: a directory that is missing is made by the tool before the run
            struct stat info;
            // The order matters little for an existing directory but an empty name is settled
            // without a stat. A path that stat cannot find passes, as it can still be created; an
            // existing regular file does not.
            if (value.empty() || (stat(value.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))) {
                error = "'" + value + "' for --png is not a directory";
                return false;
            }
            options.hasPng = true;
            options.pngDir = value;
        }
    }
    // --every may come before --png, so the pair can be judged only once the whole line has been
    // read.
    if (std::find(seen.begin(), seen.end(), "--every") != seen.end() && !options.hasPng) {
        error = "--every needs --png";
        return false;
    }
    // Inserted at the front after the loop, because the files of options to its left are already
    // in the list by the time the airplane file is met.
    if (options.hasAirplaneFile)
        options.files.insert(options.files.begin(), FileUse{"the airplane file", options.airplaneFile, false});
    // Keys leave no flag in the options, so the names seen are searched for them. The output
    // options, --frames and --stats are not in this list and may be combined with --flight.
    if (options.hasFlight && (options.hasAirplaneFile || options.hasJoystick || options.device.given ||
                              std::find(seen.begin(), seen.end(), "--keys") != seen.end() ||
                              std::find(seen.begin(), seen.end(), "--keys-file") != seen.end())) {
        error = "--flight replays the recording's own airplane, keys and joystick: not with an airplane "
                "file, --keys, --joystick or --device";
        return false;
    }
    out = std::move(options);
    return true;
}
