// recorder.cpp -- writes a flight recording as the flight goes, reads one back, and checks a replay
// against its check values.
#include "shell/recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "airplane/airplanefile.h"
#include "controls/joystick.h"
#include "flight/state.h"
#include "platform/console.h"
#include "platform/outputfile.h"

namespace {

// Turns a running flight into a line-based text recording, reads such text back, and drives and
// judges a replay of it. While recording, two taps hung on the key and joystick code write keys
// and changed readings with the number of the pass in progress, and every 60th pass adds a hash of
// the flight state. So recordBeforePass must run before a pass takes its input, and
// recordAfterPass once it is done. parseRecording builds a Recording, from which playback supplies
// joystick readings and the checker compares hashes. Writer, checker and playback are single
// file-wide objects, so one of each runs at a time.
constexpr const char* formatLine = "aerovant-recording 1";
constexpr long checkEvery = 60;                 // passes between check lines: one second at 60 Hz
constexpr std::size_t airplaneLimit = 1 << 16;  // bytes of the airplane file kept; its eight reads
                                                // take at most 8 x 254 characters (CR LF counting 2)

// --- the state hash ---

struct Fnv {
    std::uint64_t value = 14695981039346656037ull;
    // FNV-1a order: the byte is mixed in first, then multiplied. Swapping the two steps would give
    // other hashes than those in existing recordings.
    void byte(std::uint8_t b) {
        value ^= b;
        value *= 1099511628211ull;
    }
    // Feeds the low byte first by shifting, so the result does not depend on the machine's byte
    // order: bits(0x0102, 2) hashes 02, then 01.
    void bits(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Hashes the bit pattern, not the number, so a replay must match to the last bit; 0.0 and -0.0
    // count as different. The overload follows the variable's type, so changing a state variable
    // from float to double changes the hash.
    void real(float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        bits(b, 4);
    }
    void real(double d) {
        std::uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        bits(b, 8);
    }
    void vec(const Vec3& v) {
        real(v.x);
        real(v.y);
        real(v.z);
    }
    // The whole 16-bit value counts, not just its truth: 1 and -1 hash differently.
    void flag(std::int16_t f) { bits(static_cast<std::uint16_t>(f), 2); }
};

// --- text escapes ---

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendHex(std::string& out, std::uint8_t byte) {
    // Exactly enough for a backslash, x, two digits and the closing null; a byte never needs more
    // than two hex digits.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

// One airplane line: printable ASCII as itself, \\ for a backslash, \xHH for everything else and
// for blanks at the end, which editors like to drop.
std::string escapeText(const std::string& text) {
    // Becomes the index just past the last character that is not a blank: "AB  " gives 2, and the
    // two blanks go out as \x20\x20. With a CR at the end the loop stops at once, and the blanks
    // before it stay as they are.
    std::size_t keep = text.size();
    while (keep > 0 && (text[keep - 1] == ' ' || text[keep - 1] == '\t')) --keep;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        // Must come before the printable test, which would let a backslash through unescaped and
        // make the text ambiguous to unescapeText.
        if (byte == '\\') out += "\\\\";
        else if (byte >= 0x20 && byte < 0x7f && i < keep) out += static_cast<char>(byte);
        else appendHex(out, byte);
    }
    return out;
}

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
        // hi stays -1 unless an x and a hex digit follow, and lo stays -1 unless hi is good, so
        // the one test of lo catches every bad form, a backslash at the very end included. For
        // \x41, hi is 4 and lo is 1, giving 65 ('A'); i += 3 and the loop's own step then pass all
        // four characters.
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

// One key as a token of the key script.
std::string keyToken(std::uint8_t byte) {
    // These four have short names and must be caught before the general rules: 27 would otherwise
    // become \x1b, and a raw backslash would look like the start of an escape. Byte 200 falls
    // through to \xc8.
    switch (byte) {
    case 0: return "\\0";
    case 27: return "\\e";
    case ' ': return "\\s";
    case '\\': return "\\\\";
    default: break;
    }
    if (byte > 0x20 && byte < 0x7f) return std::string(1, static_cast<char>(byte));
    std::string out;
    appendHex(out, byte);
    return out;
}

// Buttons are written inverted, 0 for held and 1 for released: axes 10, 20, 30 with only the first
// button held give "10,20,30,0,1".
std::string joystickToken(const JoystickReading& r) {
    if (!r.present) return "off";
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", r.ax, r.ay, r.by, r.button1Held ? 0 : 1,
                  r.button2Held ? 0 : 1);
    return text;
}

bool sameReading(const JoystickReading& a, const JoystickReading& b) {
    // Two absent joysticks are equal whatever their other fields hold; an absent and a present one
    // always differ.
    if (!a.present || !b.present) return a.present == b.present;
    return a.ax == b.ax && a.ay == b.ay && a.by == b.by && a.button1Held == b.button1Held &&
           a.button2Held == b.button2Held;
}

// --- the writer ---

using Clock = std::chrono::steady_clock;

// State of the one recording being written. A null file means none is open, and the functions that
// write test for that first, so the frame hooks may be called without a recording.
struct Writer {
    std::FILE* file = nullptr;
    std::string path;
    bool durable = false;
    bool timeTitle = false;
    bool failed = false;            // a write or flush went wrong
    long pass = -1;                 // the pass running; -1 before the frame loop
    long passesDone = 0;
    std::uint64_t lastHash = 0;     // after the last pass, before anything outside the program acts
    long readingPass = -2;          // pass of the last joystick reading taken
    JoystickReading inForce;        // what a replay's joystick gives now (at first: nothing)
    // lastKeyAt and keyBeforeAt are the times of the last two keys taken before the flight; their
    // distance becomes title-seconds.
    Clock::time_point started, lastKeyAt, keyBeforeAt;
};
Writer writer;

// A failure is only remembered, so the flight goes on and finishRecording reports it. fputs stops
// at a null byte, which is why keyToken and escapeText must write byte 0 as an escape.
void writeLine(const std::string& line) {
    if (writer.file == nullptr) return;
    if (std::fputs(line.c_str(), writer.file) < 0 || std::fputc('\n', writer.file) == EOF) writer.failed = true;
}

void flushRecording() {
    if (writer.file == nullptr) return;
    // fflush hands the lines to the system, where they outlive the program; fdatasync then waits
    // for the disk, so that they outlive the machine too.
    if (std::fflush(writer.file) != 0) writer.failed = true;
    if (writer.durable) fdatasync(fileno(writer.file));
}

void keyTakenTap(int byte) {
    const std::string token = keyToken(static_cast<std::uint8_t>(byte));
    if (writer.pass < 0) {
        // The old time must be moved along before it is overwritten, or the distance between the
        // two keys would be zero.
        writer.keyBeforeAt = writer.lastKeyAt;
        writer.lastKeyAt = Clock::now();
        writeLine("keys " + token);
        flushRecording();   // a key before the flight may be followed by a long wait
    } else {
        // A key in flight carries its pass, as in "keys @120 w", and is not flushed here: it goes
        // out with the next check line at the latest, unless the flight ends first.
        writeLine("keys @" + std::to_string(writer.pass) + " " + token);
    }
}

void joystickTakenTap(const JoystickReading& r) {
    // A later reading of the same pass ('j' calibrates, then the stick is read) is written only when
    // the stick moved in between.
    if (writer.readingPass == writer.pass && writer.pass >= 0) {
        if (sameReading(r, writer.inForce)) return;
        // The later reading stays in force for the passes after it, just as playedReading leaves
        // it in place. If the next pass reads the same values, no line is needed.
        writer.inForce = r;
        writeLine("joystick-later @" + std::to_string(writer.pass) + " " + joystickToken(r));
        return;
    }
    // Set even when the reading turns out unchanged and no line is written. If pass 7 first reads
    // the old values and then new ones, the second reading must become "joystick-later @7"; as
    // "joystick @7" a replay would give it to the first reading too.
    writer.readingPass = writer.pass;
    if (sameReading(r, writer.inForce)) return;
    writer.inForce = r;
    if (writer.pass < 0) writeLine("joystick " + joystickToken(r));
    else writeLine("joystick @" + std::to_string(writer.pass) + " " + joystickToken(r));
}

// The program's own exits (the file prompt declined, no graphics) end the recording too.
void finishAtExit() { finishRecording(); }

// Leading zeros are kept because parseHash accepts exactly 16 digits.
std::string hashText(std::uint64_t hash) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

// --- the checker ---

struct Checker {
    // finishChecking clears this, so a second call gives no second verdict and returns true.
    bool active = false;
    Recording recording;
    // An index into recording.checks that only moves forward; it relies on the strictly ascending
    // order that parseRecording enforces.
    std::size_t next = 0;             // first check not yet reached
    long failedPass = -1;             // the first check that failed
    std::uint64_t failedHash = 0, wantedHash = 0;
    std::size_t agreed = 0;
    bool anyPass = false;
    std::uint64_t lastHash = 0;       // after the last pass
};
Checker checker;

// --- the reader ---

// A line's first word and the rest after one blank.
void splitLine(const std::string& line, std::string& word, std::string& rest) {
    // Without a blank, find gives npos: the whole line is the word and the rest is empty. Only one
    // blank is eaten, so "airplane  AB" keeps the leading blank of its text.
    const std::size_t blank = line.find(' ');
    word = line.substr(0, blank);
    rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

// Sixteen digits fill the 64 bits exactly, so the shifts lose nothing. Digits of either case are
// accepted, and out is left alone on failure.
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

// number is the line's place in the recording, counted from 1, so errors found after the reading
// loop can still name it; text is the line without its first word.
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
    // The lines "a" and "bc" give "a\nbc\n" with ends 2 and 5, so all.substr(0, ends[i]) is the
    // script up to and including line i.
    std::string all;
    std::vector<std::size_t> ends;   // where each line's text ends in all, after its line end
    for (const ScriptLine& l : lines) {
        all += l.text;
        all += '\n';
        ends.push_back(all.size());
    }
    std::string message;
    if (parse(all, out, message)) return true;
    // The prefix ending at high is known to fail with this message. With four lines and the third
    // one bad, middle 1 parses and low becomes 2, middle 2 fails alike and high becomes 2, and
    // line index 2 is named.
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

// A lone '@' is refused by the length test before the digits after it are parsed.
bool parsePassMark(const std::string& text, long& pass) {
    return text.size() > 1 && text[0] == '@' && parseWholeNumber(text.substr(1), LONG_MAX, pass);
}

std::vector<std::string> tempFiles;
void removeTempFiles() {
    // With an error code, remove reports trouble instead of throwing, so a file already gone does
    // not keep the rest from being deleted at exit.
    std::error_code ignored;
    for (const std::string& path : tempFiles) std::filesystem::remove(path, ignored);
}

}  // namespace

// The order and the choice of variables are part of the recording format: adding, dropping or
// moving one changes the hash, and the check lines of existing recordings no longer match.
std::uint64_t flightStateHash() {
    Fnv h;
    h.vec(position);
    h.vec(velocity);
    h.real(speed);
    h.vec(noseAxis);
    h.vec(rightAxis);
    h.vec(upAxis);
    h.real(throttle);
    h.real(aileron);
    h.real(elevator);
    h.real(zoom);
    h.flag(crashed);
    h.flag(airborne);
    h.flag(joystickEnabled);
    h.flag(quitRequested);
    return h.value;
}

// A recording still open is finished first, even if the new one then fails to start. The taps are
// set last, so a failed start leaves none from this call behind.
bool startRecording(const char* path, const char* airplaneFile, const char* shownName, bool durable,
                    bool timeTitle, std::string& error) {
    if (writer.file != nullptr) finishRecording();
    // Creating the recording truncates it: it must not be the airplane file (by any name or link).
    struct stat recordingInfo, airplaneInfo;
    // Compares device and inode numbers, which are the same for all names of one file. If path
    // does not exist yet, stat fails and there is nothing to protect.
    if (airplaneFile != nullptr && stat(path, &recordingInfo) == 0 && stat(airplaneFile, &airplaneInfo) == 0 &&
        recordingInfo.st_dev == airplaneInfo.st_dev && recordingInfo.st_ino == airplaneInfo.st_ino) {
        error = std::string("the recording '") + path + "' is the airplane file '" + airplaneFile + "'";
        return false;
    }
    std::FILE* file = openOutputFile(path, nullptr);   // a FIFO nobody reads fails, it does not block
    if (file == nullptr) {
        error = std::string("cannot write the recording '") + path + "': " + std::strerror(errno);
        return false;
    }
    // Replaces all state of a previous recording, its failure mark and its last reading included,
    // before the first line is written.
    writer = Writer{};
    writer.file = file;
    writer.path = path;
    writer.durable = durable;
    writer.timeTitle = timeTitle;
    // With one key before the flight, title-seconds thus measures from here to that key; with none
    // it is 0.00.
    writer.started = writer.lastKeyAt = writer.keyBeforeAt = Clock::now();

    writeLine(formatLine);
    // The airplane as the program is about to read it, opened by the reader's own rules (only a
    // regular file: a FIFO would block here).
    std::FILE* airplane = openAirplaneFile(airplaneFile);
    // Affects only the name written down; the bytes come from airplaneFile, opened above.
    if (shownName == nullptr) shownName = airplaneFile;
    const std::string name = shownName != nullptr ? escapeText(shownName) : std::string();
    if (airplane == nullptr) {
        writeLine(shownName != nullptr ? "airplane-missing " + name : "airplane-missing");
    } else {
        writeLine("airplane-file " + name);
        std::string bytes(airplaneLimit, '\0');
        // Shrinks the buffer to what was read: a short file keeps its exact length, a longer one
        // is cut at airplaneLimit.
        bytes.resize(std::fread(bytes.data(), 1, airplaneLimit, airplane));
        std::fclose(airplane);
        std::size_t start = 0;
        // "A\nB" becomes "airplane A" and "airplane-last B", while "A\nB\n" becomes two airplane
        // lines. That difference lets parseRecording rebuild the exact bytes, with or without a
        // final line end.
        while (start < bytes.size()) {
            const std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) {
                writeLine("airplane-last " + escapeText(bytes.substr(start)));
                break;
            }
            writeLine("airplane " + escapeText(bytes.substr(start, end - start)));
            start = end + 1;
        }
    }
    // Forces out the buffered header, so that a full disk, say, is noticed now and reported as a
    // failed start, not in mid-flight.
    flushRecording();
    if (writer.failed) {
        error = "cannot write the recording '" + writer.path + "'";
        std::fclose(writer.file);
        writer.file = nullptr;
        return false;
    }
    keyTaken = keyTakenTap;
    joystickTaken = joystickTakenTap;
    // An atexit handler cannot be taken back, so it is registered once for all recordings of the
    // process. It does no harm when none is open, since finishRecording then returns at once.
    static bool exitHandler = false;
    if (!exitHandler) {
        std::atexit(finishAtExit);
        exitHandler = true;
    }
    return true;
}

void recordBeforePass(long pass) {
    if (writer.file == nullptr) return;
    if (pass == 0 && writer.timeTitle) {
        // The time between the last two keys before the flight: keys at 2.0 s and 5.5 s give
        // "title-seconds 3.50". It has to be written at pass 0, when no more keys without a pass
        // can come.
        const double seconds = std::chrono::duration<double>(writer.lastKeyAt - writer.keyBeforeAt).count();
        char line[48];
        std::snprintf(line, sizeof line, "title-seconds %.2f", seconds);
        writeLine(line);
    }
    // From here on the taps stamp this number on their lines, so it must be set before the pass
    // takes its keys and readings.
    writer.pass = pass;
}

void recordAfterPass(long pass) {
    if (writer.file == nullptr) return;
    writer.passesDone = pass + 1;
    // Kept after every pass, not only at checks: finishRecording may run much later, even at exit,
    // when the state may have changed since the last pass.
    writer.lastHash = flightStateHash();
    // Passes count from 0, so the first check follows pass 59, when 60 are done, and reads "check
    // @59".
    if (writer.passesDone % checkEvery == 0) {
        writeLine("check @" + std::to_string(pass) + " " + hashText(writer.lastHash));
        flushRecording();
    }
}

bool finishRecording() {
    // With no file open, repeats the outcome of the last recording; true if there was none.
    if (writer.file == nullptr) return !writer.failed;
    // The taps go first, so that nothing can be written after the end line.
    keyTaken = nullptr;
    joystickTaken = nullptr;
    // If no pass ran there is no stored hash, and the present state is used; finishChecking makes
    // the same choice for a replay.
    const std::uint64_t hash = writer.passesDone > 0 ? writer.lastHash : flightStateHash();
    writeLine("end " + std::to_string(writer.passesDone) + " " + hashText(hash));
    flushRecording();
    // fclose can be the first to report a failed write, so its result counts too. The pointer is
    // cleared in either case, as the stream may not be used after fclose.
    if (std::fclose(writer.file) != 0) writer.failed = true;
    writer.file = nullptr;
    if (writer.failed) std::fprintf(stderr, "cannot write the recording '%s' completely\n", writer.path.c_str());
    return !writer.failed;
}

bool parseRecording(const std::string& text, Recording& out, std::string& error) {
    // Everything is gathered here and moved to out only at the end, so a failed parse leaves the
    // caller's Recording as it was.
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
        // Lets a recording saved with CR LF line ends read the same. A CR that belongs to the
        // airplane is not touched, because the writer put it down as \x0d.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skipped lines still count in number, so errors name the line an editor shows. Airplane
        // text starting with '#' is not lost, since its line starts with the word airplane.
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
            // Puts back the line end that the writer split at; airplane-last marks text that had
            // none, so nothing may follow it.
            if (word == "airplane") r.airplane += '\n';
            else airplaneEnded = true;
        } else if (word == "keys") {
            // Key and joystick lines are only collected here and parsed after the loop, each kind
            // as one script. Their errors therefore come up after those of any other line, even a
            // later one.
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
            // The empty test is needed because strtod then stops on the closing null, just as
            // after a good number. Written as !(seconds >= 0), the range test refuses NaN as well
            // as negative values.
            if (rest.empty() || *endOfNumber != '\0' || !(seconds >= 0)) return fail("bad title-seconds '" + rest + "'");
            r.titleSeconds = seconds;
        } else if (word == "check" || word == "end") {
            std::string passText, hash;
            splitLine(rest, passText, hash);
            long pass = 0;
            std::uint64_t value = 0;
            // A check names a pass and carries '@'; an end gives a count of passes and does not.
            const bool passOk = word == "check" ? parsePassMark(passText, pass)
                                                : parseWholeNumber(passText, LONG_MAX, pass);
            if (!passOk || !parseHash(hash, value))
                return fail(word == "check" ? "bad check (want 'check @PASS HASH', 16 hex digits)"
                                            : "bad end (want 'end PASSES HASH', 16 hex digits)");
            if (word == "check") {
                // Passes must rise strictly: checkAfterPass takes one check per pass, so a second
                // one for the same pass would never be reached.
                if (!r.checks.empty() && r.checks.back().pass >= pass) return fail("checks out of order");
                r.checks.push_back(FlightCheck{pass, value});
            } else {
                // The end is a count and the check a pass number from 0: after "check @59", "end
                // 59" is refused and "end 60" is the least allowed.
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
    // Opening a directory as a stream can succeed on some systems and fail only on reading, so it
    // is ruled out separately.
    if (!in || std::filesystem::is_directory(path, ignored)) {
        error = "cannot read the recording '" + path + "'";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!parseRecording(text.str(), out, error)) {
        // Relies on every error of parseRecording starting with "line ", those of parseScriptLines
        // included; a new message must keep that form.
        error = path + ":" + error.substr(5);   // "line N: ..." -> "PATH:N: ..."
        return false;
    }
    return true;
}

bool airplaneForReplay(const Recording& recording, std::string& path, std::string& error) {
    // An empty path together with true means that the airplane was missing in the recorded flight,
    // which is not an error.
    path.clear();
    if (recording.airplaneMissing) return true;
    std::error_code noTempDir;
    std::filesystem::path dir = std::filesystem::temp_directory_path(noTempDir);
    if (noTempDir) dir = "/tmp";
    std::string pattern = (dir / "aerovant-airplane-XXXXXX").string();
    // mkstemp creates the file and replaces the X's in place, so pattern holds the real name
    // afterwards.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot create a temporary airplane file: " + std::string(std::strerror(errno));
        return false;
    }
    // Registered with the first file only. The name is listed before anything is written, so a
    // half-written file is deleted at exit as well.
    if (tempFiles.empty()) std::atexit(removeTempFiles);
    tempFiles.push_back(pattern);
    const std::string& bytes = recording.airplane;
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An empty
    // airplane skips the loop and gives an empty file.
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
    // The + 1 turns a pass number from 0 into a count: a last check at 119 and a last key at 130
    // give 120 and 131, so 131 passes run.
    if (!recording.checks.empty()) passes = recording.checks.back().pass + 1;
    if (!recording.keys.groups.empty()) passes = std::max(passes, recording.keys.groups.back().frame + 1);
    if (!recording.joystick.changes.empty())
        passes = std::max(passes, recording.joystick.changes.back().frame + 1);
    if (!recording.laterReadings.empty()) passes = std::max(passes, recording.laterReadings.back().frame + 1);
    return passes;
}

namespace {

// Points to the caller's recording, unlike the checker, which keeps a copy. Both indexes only move
// forward, so passes must be played in rising order.
struct Playback {
    const Recording* recording = nullptr;
    std::size_t nextChange = 0, nextLater = 0;
    long pass = -1;
    bool readInPass = false;     // the pass has had its first reading
    JoystickReading reading;     // what the next reading gives
};
Playback playback;

JoystickReading playedReading() {
    const auto& later = playback.recording->laterReadings;
    // The first reading of a pass gets the value in force; a further one takes the joystick-later
    // entry if its pass matches.
    if (playback.readInPass && playback.nextLater < later.size() && later[playback.nextLater].frame == playback.pass)
        playback.reading = later[playback.nextLater++].reading;
    playback.readInPass = true;
    return playback.reading;
}

}  // namespace

void startPlayback(const Recording& recording) {
    playback = Playback{};
    playback.recording = &recording;
    playback.reading = recording.joystick.initial;
    joystickPlayed = playedReading;
}

void playbackBeforePass(long pass) {
    if (playback.recording == nullptr) return;
    const auto& changes = playback.recording->joystick.changes;
    // Takes every change up to and including this pass, the last one winning, so a change is not
    // lost if its own pass was skipped.
    for (; playback.nextChange < changes.size() && changes[playback.nextChange].frame <= pass; ++playback.nextChange)
        playback.reading = changes[playback.nextChange].reading;
    // Later readings of past passes that nobody asked for are dropped. Left at the front, such an
    // entry would never match again and would block those behind it.
    const auto& later = playback.recording->laterReadings;
    while (playback.nextLater < later.size() && later[playback.nextLater].frame < pass) ++playback.nextLater;
    playback.pass = pass;
    playback.readInPass = false;
}

void stopPlayback() {
    // The hook is cleared before the pointer, because playedReading uses the recording without
    // testing it. Without a playback the hook is left alone.
    if (playback.recording != nullptr) joystickPlayed = nullptr;
    playback = Playback{};
}

void startChecking(const Recording& recording) {
    checker = Checker{};
    checker.active = true;
    checker.recording = recording;
}

void checkAfterPass(long pass) {
    if (!checker.active) return;
    const std::uint64_t hash = flightStateHash();
    checker.anyPass = true;
    // Stored on every pass, checked or not, since finishChecking compares the last one with the
    // end line.
    checker.lastHash = hash;
    const std::vector<FlightCheck>& checks = checker.recording.checks;
    if (checker.next >= checks.size() || checks[checker.next].pass != pass) return;
    if (hash == checks[checker.next].hash) {
        ++checker.agreed;
    } else if (checker.failedPass < 0) {
        // Only the first mismatch is kept, as later ones usually just follow from it; next still
        // advances below.
        checker.failedPass = pass;
        checker.failedHash = hash;
        checker.wantedHash = checks[checker.next].hash;
    }
    ++checker.next;
}

bool finishChecking(long passesRun, long limit, const char* program) {
    if (!checker.active) return true;
    checker.active = false;
    const Recording& r = checker.recording;
    if (checker.failedPass >= 0) {
        std::fprintf(stderr, "%s: the flight does not replay exactly: the check after pass %ld failed (state %s, recorded %s)\n",
                     program, checker.failedPass, hashText(checker.failedHash).c_str(),
                     hashText(checker.wantedHash).c_str());
        return false;
    }
    // A replay stopped early on request is not blamed for checks it did not reach. For 300
    // recorded passes a limit of 200 counts as limited, one of 300 does not.
    const bool limited = limit >= 0 && limit < recordedPasses(r);
    if (limited) {
        std::fprintf(stderr, "%s: the flight replays exactly as far as it ran: %zu check%s agree in %ld passes\n",
                     program, checker.agreed, checker.agreed == 1 ? "" : "s", passesRun);
        return true;
    }
    // Checks left over mean that the replay ended too soon. This comes before the end tests
    // because a recording cut short has checks but no end.
    if (checker.next < r.checks.size()) {
        std::fprintf(stderr, "%s: the flight does not replay exactly: it ended after pass %ld, before the check after pass %ld\n",
                     program, passesRun - 1, r.checks[checker.next].pass);
        return false;
    }
    if (!r.hasEnd) {
        std::fprintf(stderr, "%s: the recording was cut short (no end line); its %zu check%s agree\n", program,
                     checker.agreed, checker.agreed == 1 ? "" : "s");
        return true;
    }
    if (passesRun != r.endPasses) {
        std::fprintf(stderr, "%s: the flight does not replay exactly: it ended after pass %ld, the recording after pass %ld\n",
                     program, passesRun - 1, r.endPasses - 1);
        return false;
    }
    // Mirrors finishRecording: the hash after the last pass, or the present state if none ran.
    const std::uint64_t hash = checker.anyPass ? checker.lastHash : flightStateHash();
    if (hash != r.endHash) {
        std::fprintf(stderr, "%s: the flight does not replay exactly: the end state after pass %ld differs (state %s, recorded %s)\n",
                     program, passesRun - 1, hashText(hash).c_str(), hashText(r.endHash).c_str());
        return false;
    }
    std::fprintf(stderr, "%s: the flight replays exactly: %zu check%s and the end after %ld passes agree\n", program,
                 checker.agreed, checker.agreed == 1 ? "" : "s", passesRun);
    return true;
}
