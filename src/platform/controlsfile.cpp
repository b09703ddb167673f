// controlsfile.cpp -- reads and writes the controls file (controlsfile.h for its settings).
//
// A pilot's file: any text at all is read without harm. Lines end at LF (a CR before it is dropped),
// words are separated by blanks and tabs, numbers are decimal with an optional '-', checked for range
// before they are used.
#include "platform/controlsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the text of a controls file into a JoystickMapping and back, and moves such text to and
// from disk. readControlsFile gathers the bytes and hands them to parseControls, which splits each
// line with wordsOf and gives a known one to applyLine on a copy of the mapping, so a bad line
// adds a message and changes no setting. controlsText produces text in the same grammar, which
// writeControlsFile can store. Nothing is remembered between calls: settings and messages travel
// through the arguments.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Changes only A to Z, whatever the locale; bytes of accented letters pass through as they are.
std::string lowerCase(std::string word) {
    for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return word;
}

// A decimal number from low to high: an optional '-' and at most 6 digits.
bool numberIn(const std::string& word, long low, long high, int& out) {
    // Leaves out a leading '-': "-50" gives 2, while "-" and the empty word give 0 and are refused
    // below.
    const std::size_t digits = word.size() - (word.empty() || word[0] != '-' ? 0 : 1);
    // Six digits reach 999999 at most, so the sum below cannot overflow a long before the range is
    // checked.
    if (digits == 0 || digits > 6) return false;
    long value = 0;
    for (std::size_t i = word.size() - digits; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
        value = value * 10 + (word[i] - '0');
    }
    // A count that differs from the word's length means there was a '-'.
    if (digits != word.size()) value = -value;
    if (value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// A line as quoted in a message: at most 60 characters, control characters as '?'.
std::string shortened(std::string line) {
    // 57 characters and the three dots make exactly 60.
    if (line.size() > 60) line = line.substr(0, 57) + "...";
    // Without the cast, bytes from 128 up would be negative where char is signed, and UTF-8 names
    // would turn into question marks.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return line;
}

constexpr int lastAxis = mappedAxisLimit - 1;
constexpr int lastButton = mappedButtonLimit - 1;

// Presets for a two-stick device whose left stick is axes 0 (X) and 1 (Y) and right stick 2 and 3.
void applyMode(JoystickMapping& m, int mode) {
    // A preset replaces all three functions and clears their reversal, so a later 'aileron' line
    // adjusts it, while an earlier one is lost. Calibrations stay.
    m.axesGiven = true;
    if (mode == 1) {   // left stick: elevator; right stick: aileron and throttle
        m.aileron = FunctionAxis{2, false};
        m.elevator = FunctionAxis{1, false};
        m.throttle = FunctionAxis{3, false};
    } else {           // left stick: throttle; right stick: aileron and elevator
        m.aileron = FunctionAxis{2, false};
        m.elevator = FunctionAxis{3, false};
        m.throttle = FunctionAxis{1, false};
    }
}

// One line's words applied to m; false with why set when the line is bad (m is then unchanged).
bool applyLine(const std::vector<std::string>& w, JoystickMapping& m, std::string& why) {
    // Needs at least one word, the first of them a key that parseControls knows: whatever matches
    // no branch is handled as 'zoom'.
    const std::string key = lowerCase(w[0]);
    const std::size_t n = w.size();
    if (key == "device") {
        if (n < 2) {
            why = "'device' needs a name, or 'first'";
            return false;
        }
        // The words are joined again with single blanks, so a run of blanks or tabs inside a name
        // shrinks to one; the case is kept.
        std::string name = w[1];
        for (std::size_t i = 2; i < n; ++i) name += " " + w[i];
        // An empty name stands for 'first', in any case. Only the single word counts: 'device
        // first stick' is an ordinary name.
        m.device = n == 2 && lowerCase(name) == "first" ? std::string() : name;
        return true;
    }
    if (key == "mode") {
        int mode = 0;
        if (n != 2 || !numberIn(w[1], 1, 2, mode)) {
            why = "want 'mode 1' or 'mode 2'";
            return false;
        }
        applyMode(m, mode);
        return true;
    }
    if (key == "aileron" || key == "elevator" || key == "throttle") {
        int axis = 0;
        // The word count is tested first, so that w[1] and w[2] are read only when they exist.
        if (n < 2 || n > 3 || !numberIn(w[1], 0, lastAxis, axis) || (n == 3 && lowerCase(w[2]) != "reversed")) {
            why = "want '" + key + " AXIS' or '" + key + " AXIS reversed' with AXIS 0.." + std::to_string(lastAxis) +
                  "; " + key + " keeps its axis";
            return false;
        }
        FunctionAxis& f = key == "aileron" ? m.aileron : key == "elevator" ? m.elevator : m.throttle;
        // The whole entry is replaced: 'aileron 2' after 'aileron 2 reversed' turns the reversal
        // off again.
        f = FunctionAxis{axis, n == 3};
        m.axesGiven = true;
        return true;
    }
    if (key == "axis") {
        int axis = 0, low = 0, centre = 0, high = 0;
        // The centre may lie on an end, as in 'axis 3 0 0 255', but minimum and maximum must
        // differ so that the travel is never empty.
        if (n != 5 || !numberIn(w[1], 0, lastAxis, axis) || !numberIn(w[2], -32768, 32767, low) ||
            !numberIn(w[3], -32768, 32767, centre) || !numberIn(w[4], -32768, 32767, high) || low >= high ||
            centre < low || centre > high) {
            why = "want 'axis AXIS MIN CENTRE MAX' with AXIS 0.." + std::to_string(lastAxis) +
                  " and -32768 <= MIN <= CENTRE <= MAX <= 32767, MIN below MAX; the axis keeps its travel";
            return false;
        }
        m.calibration[axis] = AxisCalibration{true, low, centre, high};
        m.axesGiven = true;
        return true;
    }
    // key == "zoom"
    int button = 0;
    // A lone 'zoom' leaves this empty and fails the count below.
    const std::string way = n > 1 ? lowerCase(w[1]) : std::string();
    if (n != 3 || (way != "in" && way != "out") || !numberIn(w[2], 0, lastButton, button)) {
        why = "want 'zoom in BUTTON' or 'zoom out BUTTON' with BUTTON 0.." + std::to_string(lastButton) +
              "; the zoom buttons stay";
        return false;
    }
    (way == "in" ? m.zoomIn : m.zoomOut) = button;
    m.buttonsGiven = true;
    return true;
}

}  // namespace

JoystickMapping parseControls(const std::string& text, std::vector<std::string>& problems) {
    JoystickMapping m;
    std::vector<std::string> unknown;
    std::size_t start = 0;
    // Counts blank and comment lines too, so the number in a message is the one an editor shows.
    for (long number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // After a last line without LF this lies past the end of the text, which stops the loop.
        start = end + 1;
        const std::size_t hash = line.find('#');
        // '#' starts a comment anywhere in a line, even inside a word: 'device Pad#2' names the
        // device 'Pad'.
        if (hash != std::string::npos) line.erase(hash);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> words = wordsOf(line);
        if (words.empty()) continue;
        const std::string lineName = "line " + std::to_string(number) + ": ";
        const std::string key = lowerCase(words[0]);
        static const char* const known[] = {"device", "mode", "aileron", "elevator", "throttle", "axis", "zoom"};
        bool isKnown = false;
        for (const char* k : known) isKnown = isKnown || key == k;
        if (!isKnown) {
            bool warned = false;
            // Each unknown word is reported once, at its first line and regardless of case; later
            // lines with it are skipped silently.
            for (const std::string& u : unknown) warned = warned || u == key;
            if (!warned) {
                unknown.push_back(key);
                problems.push_back(lineName + "unknown word '" + shortened(words[0]) + "': lines with it are ignored");
            }
            continue;
        }
        // applyLine works on a copy, so that only a line accepted as a whole reaches m.
        JoystickMapping changed = m;
        std::string why;
        if (applyLine(words, changed, why)) m = changed;
        else problems.push_back(lineName + "'" + shortened(line.substr(line.find_first_not_of(" \t"))) + "': " + why);
    }
    return m;
}

// A 'mode' line does not come back as such: its result is written as the three function lines.
// Comments of a file read earlier are not kept either.
std::string controlsText(const JoystickMapping& m) {
    std::string text = "# Aerovant controls: one setting a line (docs/controls.md)\n";
    // 'first' is read back by applyLine as the empty name.
    text += "device " + (m.device.empty() ? std::string("first") : m.device) + "\n";
    if (m.axesGiven) {
        const auto function = [&text](const char* name, const FunctionAxis& f) {
            text += std::string(name) + " " + std::to_string(f.axis) + (f.reversed ? " reversed\n" : "\n");
        };
        function("aileron", m.aileron);
        function("elevator", m.elevator);
        function("throttle", m.throttle);
        for (int a = 0; a < mappedAxisLimit; ++a) {
            const AxisCalibration& c = m.calibration[a];
            if (c.given)
                text += "axis " + std::to_string(a) + " " + std::to_string(c.minimum) + " " + std::to_string(c.centre) +
                        " " + std::to_string(c.maximum) + "\n";
        }
    }
    if (m.buttonsGiven)
        text += "zoom in " + std::to_string(m.zoomIn) + "\nzoom out " + std::to_string(m.zoomOut) + "\n";
    return text;
}

// A variable set to nothing counts as unset. With neither one usable the result is empty, and the
// caller has to expect that.
std::string defaultControlsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] != '\0') return std::string(config) + "/aerovant/controls.txt";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/aerovant/controls.txt";
    return std::string();
}

bool readControlsFile(const std::string& path, bool required, JoystickMapping& mapping,
                      std::vector<std::string>& problems, std::string& error) {
    // Reset before anything can fail, so every return short of parsing leaves the default mapping.
    mapping = JoystickMapping{};
    // Non-blocking: a FIFO without a writer is not waited for.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing optional file is the normal case and gives no message.
        if (errno == ENOENT && !required) return true;
        error = "cannot read the controls file '" + path + "': " + std::strerror(errno);
        if (required) return false;
        problems.push_back(error + " (the standard controls are used)");
        return true;
    }
    struct stat info;
    std::string text;
    std::string trouble;
    // Asked of the open descriptor, so the answer concerns the very file that is read. A directory
    // can be opened for reading and is turned away here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        trouble = "is not a regular file";
    } else if (static_cast<unsigned long long>(info.st_size) > maxControlsFileSize) {
        trouble = "is larger than " + std::to_string(maxControlsFileSize) + " bytes";
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) trouble = std::string("cannot be read: ") + std::strerror(errno);
            // The limit is tested again because the file may grow after fstat; a block that would
            // pass it is not appended.
            if (got <= 0 || text.size() + static_cast<std::size_t>(got) > maxControlsFileSize) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    // A read that failed midway ends here too: the part already gathered is not parsed.
    if (!trouble.empty()) {
        problems.push_back("the controls file '" + path + "' " + trouble + " (the standard controls are used)");
        return true;
    }
    mapping = parseControls(text, problems);
    return true;
}

// The search starts at 1 to pass over a leading '/': for '/a/b/c.txt' the directories '/a' and
// '/a/b' are made.
bool writeControlsFile(const std::string& path, const std::string& text, std::string& error) {
    // The directories on the way, as mkdir -p; one that cannot be made shows in the open below.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
    // Written beside the target, hence normally on the same file system, so that rename can
    // replace the old file in one step.
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write '" + temporary + "': " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text; the next round goes on from done.
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    // Saved before close, which may change errno.
    const int writeError = done == text.size() ? 0 : errno != 0 ? errno : EIO;
    const bool closed = close(fd) == 0;
    // The order matters: the old file is replaced only after every byte was written and close,
    // which can still report a write error, succeeded.
    if (writeError != 0 || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + std::strerror(writeError != 0 ? writeError : errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
