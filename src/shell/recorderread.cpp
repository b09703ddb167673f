// recorderread.cpp -- reads a flight recording back: its airplane, its key and joystick scripts and
// its check values, and hands the airplane to a replay.
#include "shell/recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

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

struct ScriptLine {
    int number;
    std::string text;
};

// Parses the lines as one script (joined by line ends); on an error names the first line from which
// on the lines so far fail with that same error. The parser stops at the first bad token, so every
// longer prefix fails the same way as soon as one does: the line is found by halving, and a long
// recording with a bad line is named as fast as it is read.
template <typename Script, typename Parse>
bool parseScriptLines(const std::vector<ScriptLine>& lines, Parse parse, Script& out, std::string& error) {
    std::string all;
    std::vector<std::size_t> ends;   // where each line's text ends in all, after its line end
    for (const ScriptLine& l : lines) {
        all += l.text;
        all += '\n';
        ends.push_back(all.size());
    }
    std::string message;
    if (parse(all, out, message)) return true;
    std::size_t low = 0, high = lines.empty() ? 0 : lines.size() - 1;   // the full script fails
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        Script ignored;
        std::string m;
        if (!parse(all.substr(0, ends[middle]), ignored, m) && m == message) high = middle;
        else low = middle + 1;
    }
    error = "line " + std::to_string(lines.empty() ? 0 : lines[high].number) + ": " + message;
    return false;
}

bool parsePassMark(const std::string& text, long& pass) {
    return text.size() > 1 && text[0] == '@' && parseWholeNumber(text.substr(1), LONG_MAX, pass);
}

std::vector<std::string> tempFiles;
void removeTempFiles() {
    std::error_code ignored;
    for (const std::string& path : tempFiles) std::filesystem::remove(path, ignored);
}

}  // namespace

bool parseRecording(const std::string& text, Recording& out, std::string& error) {
    Recording r;
    std::vector<ScriptLine> keyLines, joystickLines;
    bool haveFormat = false, haveAirplane = false, airplaneEnded = false;
    int number = 0;
    std::size_t start = 0;
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string word, rest;
        splitLine(line, word, rest);
        if (!haveFormat) {
            if (line != formatLine) return fail("not a flight recording (the first line must be '" +
                                                std::string(formatLine) + "')");
            haveFormat = true;
            continue;
        }
        if (r.hasEnd) return fail("a line after the end");
        if (word == "airplane-file" || word == "airplane-missing") {
            if (haveAirplane) return fail("a second airplane");
            haveAirplane = true;
            r.airplaneMissing = word == "airplane-missing";
            std::string m;
            if (!unescapeText(rest, r.airplaneName, m)) return fail(m);
        } else if (word == "airplane" || word == "airplane-last") {
            if (!haveAirplane || r.airplaneMissing) return fail("an airplane line without 'airplane-file' before it");
            if (airplaneEnded) return fail("an airplane line after 'airplane-last'");
            std::string bytes, m;
            if (!unescapeText(rest, bytes, m)) return fail(m);
            r.airplane += bytes;
            if (word == "airplane") r.airplane += '\n';
            else airplaneEnded = true;
        } else if (word == "keys") {
            keyLines.push_back(ScriptLine{number, rest});
        } else if (word == "joystick") {
            joystickLines.push_back(ScriptLine{number, rest});
        } else if (word == "joystick-later") {
            std::string passText, token;
            splitLine(rest, passText, token);
            JoystickChange later{0, JoystickReading{}};
            if (!parsePassMark(passText, later.frame) || !parseJoystickReading(token, later.reading))
                return fail("bad joystick-later (want 'joystick-later @PASS AX,AY,BY,B1,B2' or '@PASS off')");
            if (!r.laterReadings.empty() && r.laterReadings.back().frame >= later.frame)
                return fail("joystick-later lines out of order");
            r.laterReadings.push_back(later);
        } else if (word == "title-seconds") {
            char* endOfNumber = nullptr;
            const double seconds = std::strtod(rest.c_str(), &endOfNumber);
            if (rest.empty() || *endOfNumber != '\0' || !(seconds >= 0)) return fail("bad title-seconds '" + rest + "'");
            r.titleSeconds = seconds;
        } else if (word == "check" || word == "end") {
            std::string passText, hash;
            splitLine(rest, passText, hash);
            long pass = 0;
            std::uint64_t value = 0;
            const bool passOk = word == "check" ? parsePassMark(passText, pass)
                                                : parseWholeNumber(passText, LONG_MAX, pass);
            if (!passOk || !parseHash(hash, value))
                return fail(word == "check" ? "bad check (want 'check @PASS HASH', 16 hex digits)"
                                            : "bad end (want 'end PASSES HASH', 16 hex digits)");
            if (word == "check") {
                if (!r.checks.empty() && r.checks.back().pass >= pass) return fail("checks out of order");
                r.checks.push_back(FlightCheck{pass, value});
            } else {
                if (!r.checks.empty() && r.checks.back().pass >= pass) return fail("the end before a check");
                r.hasEnd = true;
                r.endPasses = pass;
                r.endHash = value;
            }
        } else {
            return fail("unknown line '" + word + "'");
        }
    }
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

bool readRecording(const std::string& path, Recording& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ignored;
    if (!in || std::filesystem::is_directory(path, ignored)) {
        error = "cannot read the recording '" + path + "'";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!parseRecording(text.str(), out, error)) {
        error = path + ":" + error.substr(5);   // "line N: ..." -> "PATH:N: ..."
        return false;
    }
    return true;
}

bool airplaneForReplay(const Recording& recording, std::string& path, std::string& error) {
    path.clear();
    if (recording.airplaneMissing) return true;
    std::error_code noTempDir;
    std::filesystem::path dir = std::filesystem::temp_directory_path(noTempDir);
    if (noTempDir) dir = "/tmp";
    std::string pattern = (dir / "aerovant-airplane-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot create a temporary airplane file: " + std::string(std::strerror(errno));
        return false;
    }
    if (tempFiles.empty()) std::atexit(removeTempFiles);
    tempFiles.push_back(pattern);
    const std::string& bytes = recording.airplane;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(fd);
    if (written != bytes.size()) {
        error = "cannot write the temporary airplane file " + pattern;
        return false;
    }
    path = pattern;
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
