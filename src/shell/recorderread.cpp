// recorderread.cpp -- reads a flight recording back: its airplane, its key and joystick scripts and
// its check values, and hands the airplane to a replay.
#include "shell/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "airplane/airplanefile.h"
#include "system/printable.h"
#include "shell/recorderformat.h"

using namespace recorderformat;

namespace {

bool unescapeText(const std::string& text, std::string& out, std::string& error) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        const int hi = i + 2 < text.size() && text[i + 1] == 'x' ? hexDigit(text[i + 2]) : -1;
        const int lo = i + 3 < text.size() && hi >= 0 ? hexDigit(text[i + 3]) : -1;
        if (lo < 0) {
            error = "bad escape in airplane text (known: \\\\ and \\xHH)";
            return false;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    return true;
}

// A line's first word and the rest after one blank.
void splitLine(const std::string& line, std::string& word, std::string& rest) {
    const std::size_t blank = line.find(' ');
    word = line.substr(0, blank);
    rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

bool parseHash(const std::string& text, std::uint64_t& out) {
    if (text.size() != 16) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) return false;
        value = value << 4 | static_cast<std::uint64_t>(d);
    }
    out = value;
    return true;
}

// The keys (or joystick) lines of a recording joined into one script, and where each line ends in
// it: the text is kept, not the lines.
struct ScriptLines {
    std::string all;
    std::vector<int> numbers;          // each line's number in the recording
    std::vector<std::size_t> ends;     // where each line's text ends in all, after its line end
    void add(int number, const std::string& text) {
        all += text;
        all += '\n';
        numbers.push_back(number);
        ends.push_back(all.size());
    }
};

// Parses the lines as one script; on an error names the first line from which on the lines so far
// fail with that same error. The parser stops at the first bad token, so every longer prefix fails
// the same way as soon as one does: the line is found by halving, and a long recording with a bad
// line is named as fast as it is read.
template <typename Script, typename Parse>
bool parseScriptLines(const ScriptLines& lines, Parse parse, Script& out, std::string& error) {
    std::string message;
    if (parse(lines.all, out, message)) return true;
    std::size_t low = 0, high = lines.ends.empty() ? 0 : lines.ends.size() - 1;   // the full script fails
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        Script ignored;
        std::string m;
        if (!parse(lines.all.substr(0, lines.ends[middle]), ignored, m) && m == message) high = middle;
        else low = middle + 1;
    }
    error = "line " + std::to_string(lines.numbers.empty() ? 0 : lines.numbers[high]) + ": " + message;
    return false;
}

const std::string passLimitText = "beyond the last pass a recording may hold (" +
                                  std::to_string(maxRecordedPasses - 1) + ", 24 hours at 60 passes a second)";

// A pass number of a check, joystick-later, keys or joystick line: @N with N below the limit.
bool parsePassMark(const std::string& text, long& pass) {
    return text.size() > 1 && text[0] == '@' && parseWholeNumber(text.substr(1), maxRecordedPasses - 1, pass);
}
bool isPassMark(const std::string& token) {
    return token.size() > 1 && token[0] == '@' && token.find_first_not_of("0123456789", 1) == std::string::npos;
}

// The @N of a keys or joystick line beyond the limit, if any (its scripts take any number).
bool passMarksWithinLimit(const std::string& text, std::string& message) {
    for (const std::string& token : inputscript::splitTokens(text)) {
        long pass = 0;
        if (isPassMark(token) && !parsePassMark(token, pass)) {
            message = "pass number '" + token + "' " + passLimitText;
            return false;
        }
    }
    return true;
}

}  // namespace

// The reader between lines: what the lines so far gave.
struct RecordingParser {
    Recording r;
    ScriptLines keyLines, joystickLines;
    bool haveFormat = false, haveAirplane = false, airplaneEnded = false;
    int number = 0;

    // The next line, without its line end. false: message says what is wrong with it.
    bool line(std::string line, std::string& message);
    bool finish(Recording& out, std::string& error);
};

bool RecordingParser::line(std::string line, std::string& message) {
    ++number;
    auto fail = [&](const std::string& what) {
        message = what;
        return false;
    };
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') return true;
    std::string word, rest;
    splitLine(line, word, rest);
    if (!haveFormat) {
        if (line != formatLine) return fail("not a flight recording (the first line must be '" +
                                            std::string(formatLine) + "')");
        haveFormat = true;
        return true;
    }
    if (r.hasEnd) return fail("a line after the end");
    if (word == "airplane-file" || word == "airplane-missing") {
        if (haveAirplane) return fail("a second airplane");
        haveAirplane = true;
        r.airplaneMissing = word == "airplane-missing";
        return unescapeText(rest, r.airplaneName, message);
    }
    if (word == "airplane" || word == "airplane-last") {
        if (!haveAirplane || r.airplaneMissing) return fail("an airplane line without 'airplane-file' before it");
        if (airplaneEnded) return fail("an airplane line after 'airplane-last'");
        std::string bytes;
        if (!unescapeText(rest, bytes, message)) return false;
        r.airplane += bytes;
        if (word == "airplane") r.airplane += '\n';
        else airplaneEnded = true;
        if (r.airplane.size() > airplaneLimit)
            return fail("an airplane file longer than " + std::to_string(airplaneLimit) + " bytes");
        return true;
    }
    if (word == "keys" || word == "joystick") {
        if (!passMarksWithinLimit(rest, message)) return false;
        if ((word == "keys" ? keyLines : joystickLines).all.size() + rest.size() + 1 > maxRecordedScript)
            return fail("the " + word + " lines are longer than " + std::to_string(maxRecordedScript) + " bytes together");
        (word == "keys" ? keyLines : joystickLines).add(number, rest);
        return true;
    }
    if (word == "joystick-later") {
        std::string passText, token;
        splitLine(rest, passText, token);
        JoystickChange later{0, JoystickReading{}};
        if (isPassMark(passText) && !parsePassMark(passText, later.frame))
            return fail("pass number '" + passText + "' " + passLimitText);
        if (!parsePassMark(passText, later.frame) || !parseJoystickReading(token, later.reading))
            return fail("bad joystick-later (want 'joystick-later @PASS AX,AY,BY,B1,B2' or '@PASS off')");
        if (!r.laterReadings.empty() && r.laterReadings.back().frame >= later.frame)
            return fail("joystick-later lines out of order");
        r.laterReadings.push_back(later);
        return true;
    }
    if (word == "title-seconds") {
        char* endOfNumber = nullptr;
        const double seconds = std::strtod(rest.c_str(), &endOfNumber);
        if (rest.empty() || *endOfNumber != '\0' || !(seconds >= 0)) return fail("bad title-seconds '" + rest + "'");
        r.titleSeconds = seconds;
        return true;
    }
    if (word == "check" || word == "end") {
        std::string passText, hash;
        splitLine(rest, passText, hash);
        long pass = 0;
        std::uint64_t value = 0;
        const bool check = word == "check";
        const std::string digits = check && !passText.empty() ? passText.substr(1) : passText;
        if ((!check || isPassMark(passText)) && !digits.empty() &&
            digits.find_first_not_of("0123456789") == std::string::npos &&
            !parseWholeNumber(digits, check ? maxRecordedPasses - 1 : maxRecordedPasses, pass))
            return fail((check ? "pass number '" : "pass count '") + passText + "' " + passLimitText);
        const bool passOk = check ? parsePassMark(passText, pass) : parseWholeNumber(passText, maxRecordedPasses, pass);
        if (!passOk || !parseHash(hash, value))
            return fail(check ? "bad check (want 'check @PASS HASH', 16 hex digits)"
                              : "bad end (want 'end PASSES HASH', 16 hex digits)");
        if (check) {
            if (!r.checks.empty() && r.checks.back().pass >= pass) return fail("checks out of order");
            r.checks.push_back(FlightCheck{pass, value});
        } else {
            if (!r.checks.empty() && r.checks.back().pass >= pass) return fail("the end before a check");
            r.hasEnd = true;
            r.endPasses = pass;
            r.endHash = value;
        }
        return true;
    }
    return fail("unknown line '" + word + "'");
}

bool RecordingParser::finish(Recording& out, std::string& error) {
    if (!haveFormat) {
        error = "line 1: not a flight recording (empty)";
        return false;
    }
    if (!haveAirplane) {
        error = "line " + std::to_string(number) + ": no airplane (want 'airplane-file NAME' or 'airplane-missing')";
        return false;
    }
    if (!parseScriptLines(keyLines, parseKeyScript, r.keys, error)) return false;
    if (!parseScriptLines(joystickLines, parseJoystickScript, r.joystick, error)) return false;
    out = std::move(r);
    return true;
}

namespace {

// The cut last line: a writer ends every line it writes, so a last line without its line end is what
// a full disk or a power loss left of a line. It is left out, and the reader says so.
void cutLastLine(RecordingParser& parser, const std::string& text) {
    if (text.empty()) return;
    parser.r.cutLine = parser.number + 1;
    parser.r.cutText = text.substr(0, 40);
}

bool lineFailed(const RecordingParser& parser, const std::string& message, std::string& error) {
    error = "line " + std::to_string(parser.number) + ": " + message;
    return false;
}

}  // namespace

bool parseRecording(const std::string& text, Recording& out, std::string& error) {
    RecordingParser parser;
    std::string message;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (!parser.line(text.substr(start, end - start), message)) return lineFailed(parser, message, error);
    cutLastLine(parser, text.substr(start));
    return parser.finish(out, error);
}

bool readRecording(const std::string& path, Recording& out, std::string& error) {
    // Only a regular file is a recording: a FIFO or a terminal would block the open or the reads, a
    // device could be endless. Looked at before the open (which may wait where O_NONBLOCK is not
    // honoured) and again on the open file.
    struct stat info;
    const int fd = stat(path.c_str(), &info) != 0 ? -1 : !S_ISREG(info.st_mode) ? -2
                                                     : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::FILE* const file = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "r") : nullptr;
    if (file == nullptr) {
        const std::string reason = fd == -1 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0) close(fd);
        error = "cannot read the recording '" + printableText(path) + "': " + reason;
        return false;
    }
    // Line by line: the memory taken is the longest line's, not the file's.
    RecordingParser parser;
    std::string line, message;
    char chunk[1 << 16];
    bool tooLong = false;
    std::size_t got;
    while (!tooLong && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        for (std::size_t at = 0; at < got;) {
            const char* newline = static_cast<const char*>(std::memchr(chunk + at, '\n', got - at));
            const std::size_t end = newline != nullptr ? static_cast<std::size_t>(newline - chunk) : got;
            line.append(chunk + at, end - at);
            at = end;
            if (line.size() > maxRecordingLine) {
                tooLong = true;
                break;
            }
            if (newline == nullptr) break;
            ++at;
            if (!parser.line(line, message)) {
                std::fclose(file);
                lineFailed(parser, message, error);
                error = printableText(path) + ":" + error.substr(5);   // "line N: ..." -> "PATH:N: ..."
                return false;
            }
            line.clear();
        }
    }
    const bool readFailed = std::ferror(file) != 0;
    const int reason = errno;
    std::fclose(file);
    if (tooLong) {
        error = printableText(path) + ":" + std::to_string(parser.number + 1) + ": a line longer than " +
                std::to_string(maxRecordingLine) + " bytes";
        return false;
    }
    if (readFailed) {
        error = "cannot read the recording '" + printableText(path) + "': " + std::strerror(reason);
        return false;
    }
    cutLastLine(parser, line);
    if (!parser.finish(out, error)) {
        error = printableText(path) + ":" + error.substr(5);
        return false;
    }
    return true;
}

std::string cutLineNote(const Recording& recording, const std::string& path) {
    if (recording.cutLine == 0) return std::string();
    return printableText(path) + ":" + std::to_string(recording.cutLine) + ": the last line has no line end ('" +
           printableText(recording.cutText) + "'): the recording was cut there; the line is left out";
}

bool airplaneForReplay(const Recording& recording, std::string& name, std::string& error) {
    name.clear();
    error.clear();
    airplaneFromMemory = nullptr;
    if (recording.airplaneMissing) return true;
    // The program reads the recorded bytes where it would read the file: nothing is written to disk.
    airplaneFromMemory = &recording.airplane;
    name = recording.airplaneName.empty() ? "recorded-airplane" : recording.airplaneName;
    return true;
}

long recordedPasses(const Recording& recording) {
    if (recording.hasEnd) return recording.endPasses;
    long passes = 0;
    if (!recording.checks.empty()) passes = recording.checks.back().pass + 1;
    if (!recording.keys.groups.empty()) passes = std::max(passes, recording.keys.groups.back().frame + 1);
    if (!recording.joystick.changes.empty())
        passes = std::max(passes, recording.joystick.changes.back().frame + 1);
    if (!recording.laterReadings.empty()) passes = std::max(passes, recording.laterReadings.back().frame + 1);
    return passes;
}
