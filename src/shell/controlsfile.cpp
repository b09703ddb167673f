// controlsfile.cpp -- reads and writes the controls file (controlsfile.h for its settings).
//
// A pilot's file: any text at all is read without harm. Lines end at LF (a CR before it is dropped),
// words are separated by blanks and tabs, numbers are decimal with an optional '-', checked for range
// before they are used. The reading side works in fixed buffers, without the string library: the
// browser's program carries it too.
#include "shell/controlsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/outputfile.h"

namespace {

struct Word {
    const char* text;
    std::size_t size;
};

constexpr int maxWords = 12;   // more on a line make it a bad line
constexpr int lastAxis = mappedAxisLimit - 1;
constexpr int lastButton = mappedButtonLimit - 1;

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The word, letters compared case-blind, is this lower-case one.
bool is(const Word& w, const char* lower) {
    const std::size_t n = std::strlen(lower);
    if (w.size != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (lowered(w.text[i]) != lower[i]) return false;
    return true;
}

// A decimal number from low to high: an optional '-' and at most 6 digits.
bool numberIn(const Word& w, long low, long high, int& out) {
    const bool negative = w.size > 0 && w.text[0] == '-';
    const std::size_t digits = w.size - (negative ? 1 : 0);
    if (digits == 0 || digits > 6) return false;
    long value = 0;
    for (std::size_t i = w.size - digits; i < w.size; ++i) {
        if (w.text[i] < '0' || w.text[i] > '9') return false;
        value = value * 10 + (w.text[i] - '0');
    }
    if (negative) value = -value;
    if (value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// Presets for a two-stick device whose left stick is axes 0 (X) and 1 (Y) and right stick 2 and 3.
void applyMode(JoystickMapping& m, int mode) {
    m.axesGiven = true;
    m.aileron = FunctionAxis{2, false};
    if (mode == 1) {   // left stick: elevator; right stick: aileron and throttle
        m.elevator = FunctionAxis{1, false};
        m.throttle = FunctionAxis{3, false};
    } else {           // left stick: throttle; right stick: aileron and elevator
        m.elevator = FunctionAxis{3, false};
        m.throttle = FunctionAxis{1, false};
    }
}

// One line's words applied to m. nullptr when done; else what the line should be (m is then in any
// state: the caller drops it), in why's room.
const char* applyLine(const Word* w, int n, JoystickMapping& m, char* why, std::size_t room) {
    if (is(w[0], "device")) {
        if (n < 2) return "'device' needs a name, or 'first'";
        // The words with one blank between them, up to a control character (a name holds none: a zero
        // byte would end it, a CR at its end would be taken for the line's) or the room.
        std::size_t used = 0;
        bool ended = false;
        for (int i = 1; i < n && !ended && used + 1 < sizeof m.device; ++i) {
            if (i > 1) m.device[used++] = ' ';
            for (std::size_t k = 0; k < w[i].size && !ended && used + 1 < sizeof m.device; ++k) {
                ended = static_cast<unsigned char>(w[i].text[k]) < 32;
                if (!ended) m.device[used++] = w[i].text[k];
            }
        }
        while (used > 0 && m.device[used - 1] == ' ') --used;   // cut short after a word
        m.device[used] = '\0';
        if (is(Word{m.device, used}, "first")) m.device[0] = '\0';
        return nullptr;
    }
    if (is(w[0], "mode")) {
        int mode = 0;
        if (n != 2 || !numberIn(w[1], 1, 2, mode)) return "want 'mode 1' or 'mode 2'";
        applyMode(m, mode);
        return nullptr;
    }
    if (is(w[0], "aileron") || is(w[0], "elevator") || is(w[0], "throttle")) {
        const char* name = is(w[0], "aileron") ? "aileron" : is(w[0], "elevator") ? "elevator" : "throttle";
        int axis = 0;
        if (n < 2 || n > 3 || !numberIn(w[1], 0, lastAxis, axis) || (n == 3 && !is(w[2], "reversed"))) {
            std::snprintf(why, room, "want '%s AXIS' or '%s AXIS reversed' with AXIS 0..%d; %s keeps its axis", name, name,
                          lastAxis, name);
            return why;
        }
        FunctionAxis& f = name[0] == 'a' ? m.aileron : name[0] == 'e' ? m.elevator : m.throttle;
        f = FunctionAxis{axis, n == 3};
        m.axesGiven = true;
        return nullptr;
    }
    if (is(w[0], "axis")) {
        int axis = 0, low = 0, centre = 0, high = 0;
        if (n != 5 || !numberIn(w[1], 0, lastAxis, axis) || !numberIn(w[2], -32768, 32767, low) ||
            !numberIn(w[3], -32768, 32767, centre) || !numberIn(w[4], -32768, 32767, high) || low >= high ||
            centre < low || centre > high)
            return "want 'axis AXIS MIN CENTRE MAX' with AXIS 0..63 and -32768 <= MIN <= CENTRE <= MAX <= 32767, "
                   "MIN below MAX; the axis keeps its travel";
        m.calibration[axis] = AxisCalibration{true, low, centre, high};
        m.axesGiven = true;
        return nullptr;
    }
    if (is(w[0], "expo") || is(w[0], "rate") || is(w[0], "trim")) {
        const bool trim = is(w[0], "trim");
        int value = 0;
        const bool function = n == 3 && (is(w[1], "aileron") || is(w[1], "elevator"));
        if (!function || !numberIn(w[2], trim ? -trimLimit : 0, trim ? trimLimit : shapeLimit, value))
            return "want 'expo|rate aileron|elevator 0..100' or 'trim aileron|elevator -40..40'; it stays";
        StickShape& shape = is(w[1], "aileron") ? m.aileronShape : m.elevatorShape;
        (trim ? shape.trim : is(w[0], "expo") ? shape.expo : shape.rate) = value;
        return nullptr;
    }
    // zoom
    int button = 0;
    if (n != 3 || !(is(w[1], "in") || is(w[1], "out")) || !numberIn(w[2], 0, lastButton, button))
        return "want 'zoom in BUTTON' or 'zoom out BUTTON' with BUTTON 0..63; the zoom buttons stay";
    (is(w[1], "in") ? m.zoomIn : m.zoomOut) = button;
    m.buttonsGiven = true;
    return nullptr;
}

// At most 60 characters of text, control characters as '?', into out (room for 61).
void shortened(const char* text, std::size_t size, char* out) {
    const std::size_t n = size > 60 ? 57 : size;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = c < 32 || c == 127 ? '?' : text[i];
    }
    std::strcpy(out + n, size > 60 ? "..." : "");
}

}  // namespace

void parseControlsText(const char* text, std::size_t size, JoystickMapping& m, ControlsReport report, void* context) {
    static const char* const known[] = {"device", "mode", "aileron", "elevator", "throttle", "axis", "zoom", "expo", "rate", "trim"};
    constexpr int unknownLimit = 32;
    char unknown[unknownLimit][16];   // the unknown words told about, lower case, cut to 15 letters
    int unknownCount = 0;
    std::size_t start = 0;
    for (long number = 1; start < size; ++number) {
        const char* line = text + start;
        const void* newline = std::memchr(line, '\n', size - start);
        std::size_t length = newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - line) : size - start;
        start += length + 1;
        const void* hash = std::memchr(line, '#', length);
        if (hash != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(hash) - line);
        if (length > 0 && line[length - 1] == '\r') --length;
        Word words[maxWords + 1];
        int n = 0;
        for (std::size_t i = 0; i < length && n <= maxWords;) {
            while (i < length && (line[i] == ' ' || line[i] == '\t')) ++i;
            const std::size_t from = i;
            while (i < length && line[i] != ' ' && line[i] != '\t') ++i;
            if (i > from) words[n++] = Word{line + from, i - from};
        }
        if (n == 0) continue;
        bool isKnown = false;
        for (const char* k : known) isKnown = isKnown || is(words[0], k);
        char message[400];
        char quoted[64];
        if (!isKnown) {
            char word[16];
            std::size_t k = 0;
            for (; k < words[0].size && k < 15; ++k) word[k] = lowered(words[0].text[k]);
            word[k] = '\0';
            bool told = false;
            for (int u = 0; u < unknownCount; ++u) told = told || std::strcmp(unknown[u], word) == 0;
            if (told) continue;
            if (unknownCount < unknownLimit) std::strcpy(unknown[unknownCount++], word);
            shortened(words[0].text, words[0].size, quoted);
            std::snprintf(message, sizeof message, "line %ld: unknown word '%s': lines with it are ignored", number, quoted);
            report(context, message);
            continue;
        }
        JoystickMapping changed = m;
        char why[160];
        const char* wrong = n > maxWords ? "too many words" : applyLine(words, n, changed, why, sizeof why);
        if (wrong == nullptr) {
            m = changed;
            continue;
        }
        shortened(words[0].text, static_cast<std::size_t>(line + length - words[0].text), quoted);
        std::snprintf(message, sizeof message, "line %ld: '%s': %s", number, quoted, wrong);
        report(context, message);
    }
}

bool readControlsFile(const char* path, bool required, JoystickMapping& mapping, ControlsReport report, void* context) {
    mapping = JoystickMapping{};
    char message[600];
    // Non-blocking: a FIFO without a writer is not waited for.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT && !required) return true;
        std::snprintf(message, sizeof message, "cannot read the controls file '%s': %s%s", path, std::strerror(errno),
                      required ? "" : " (the standard controls are used)");
        report(context, message);
        return !required;
    }
    struct stat info;
    const char* trouble = nullptr;
    char* text = nullptr;
    std::size_t size = 0;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        trouble = "is not a regular file";
    } else if (static_cast<unsigned long long>(info.st_size) > maxControlsFileSize) {
        trouble = "is larger than 1 MiB";
    } else {
        text = static_cast<char*>(std::malloc(maxControlsFileSize + 1));
        for (;;) {
            const ssize_t got = text != nullptr ? read(fd, text + size, maxControlsFileSize + 1 - size) : -1;
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) trouble = "cannot be read";
            if (got <= 0) break;
            size += static_cast<std::size_t>(got);
            if (size > maxControlsFileSize) trouble = "is larger than 1 MiB";
            if (size > maxControlsFileSize) break;
        }
    }
    close(fd);
    if (trouble == nullptr) parseControlsText(text, size, mapping, report, context);
    std::free(text);
    if (trouble != nullptr) {
        std::snprintf(message, sizeof message, "the controls file '%s' %s (the standard controls are used)", path, trouble);
        report(context, message);
    }
    return true;
}

namespace {

void collect(void* problems, const char* problem) { static_cast<std::vector<std::string>*>(problems)->push_back(problem); }

}  // namespace

JoystickMapping parseControls(const std::string& text, std::vector<std::string>& problems) {
    JoystickMapping m;
    parseControlsText(text.data(), text.size(), m, collect, &problems);
    return m;
}

bool readControlsFile(const std::string& path, bool required, JoystickMapping& mapping,
                      std::vector<std::string>& problems, std::string& error) {
    const std::size_t before = problems.size();
    if (readControlsFile(path.c_str(), required, mapping, collect, &problems)) return true;
    error = problems.back();
    problems.resize(before);
    return false;
}

std::string controlsText(const JoystickMapping& m) {
    std::string text = "# Aerovant controls: one setting a line (docs/controls.md)\n";
    text += "device " + (m.device[0] == '\0' ? std::string("first") : std::string(m.device)) + "\n";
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
    const auto shape = [&text](const char* name, const StickShape& s) {
        const StickShape plain;
        if (s.expo != plain.expo) text += std::string("expo ") + name + " " + std::to_string(s.expo) + "\n";
        if (s.rate != plain.rate) text += std::string("rate ") + name + " " + std::to_string(s.rate) + "\n";
        if (s.trim != plain.trim) text += std::string("trim ") + name + " " + std::to_string(s.trim) + "\n";
    };
    shape("aileron", m.aileronShape);
    shape("elevator", m.elevatorShape);
    return text;
}

namespace {

// An absolute folder name: a relative XDG_CONFIG_HOME is ignored, as the XDG rule says (it would
// depend on the working directory).
bool absoluteFolder(const char* path) {
    if (path == nullptr) return false;
#ifdef _WIN32
    if (path[0] == '\\' || (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' &&
                             (path[2] == '\\' || path[2] == '/')))
        return true;
#endif
    return path[0] == '/';
}

}  // namespace

const char* defaultControlsPath() {
    static char path[4096];
    const char* const given = std::getenv("XDG_CONFIG_HOME");
    const char* config = absoluteFolder(given) ? given : nullptr;
    const char* home = std::getenv("HOME");
    int length = -1;
#ifdef _WIN32
    // Windows: the user's application data (%APPDATA%\aerovant\controls.txt).
    const char* appData = std::getenv("APPDATA");
    if (appData != nullptr && appData[0] != '\0' && (config == nullptr || config[0] == '\0'))
        length = std::snprintf(path, sizeof path, "%s\\aerovant\\controls.txt", appData);
    else
#endif
    if (config != nullptr && config[0] != '\0')
        length = std::snprintf(path, sizeof path, "%s/aerovant/controls.txt", config);
    else if (home != nullptr && home[0] != '\0')
        length = std::snprintf(path, sizeof path, "%s/.config/aerovant/controls.txt", home);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) path[0] = '\0';
    return path;
}

namespace {

// The file a name stands for, through symbolic links (at most 40, as the system follows them): the
// file written is the link's target, in the target's folder, and the link stays.
std::string linkTarget(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    std::string name = path;
    for (int links = 0; links < 40; ++links) {
        char target[4096];
        const ssize_t size = readlink(name.c_str(), target, sizeof target);
        if (size <= 0 || static_cast<std::size_t>(size) >= sizeof target) return name;
        const std::string to(target, static_cast<std::size_t>(size));
        const std::size_t slash = name.rfind('/');
        name = to[0] == '/' || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
    }
    return name;
#endif
}

// Creates a new file beside path, exclusively (never an existing file, never through a link), with a
// name of its own: two writers at once never share one.
int createBeside(const std::string& path, std::string& temporary) {
    static unsigned long counter = 0;
#ifdef _WIN32
    const unsigned long process = static_cast<unsigned long>(GetCurrentProcessId());
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | _O_BINARY;
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".new-%lu-%lu", process, ++counter);
        temporary = path + suffix;
        const int fd = open(temporary.c_str(), flags, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool writeControlsFile(const std::string& path, const std::string& text, std::string& error) {
    const std::string target = linkTarget(path);
    const std::string shown = "cannot write the controls file '" + path + "'";
    // The directories on the way, as mkdir -p; the first that cannot be made is the reason the file
    // cannot be created there.
#ifdef _WIN32
    constexpr const char* separators = "/\\";
#else
    constexpr const char* separators = "/";
#endif
    std::string folderError;
    for (std::size_t slash = target.find_first_of(separators, 1); slash != std::string::npos;
         slash = target.find_first_of(separators, slash + 1)) {
        const std::string folder = target.substr(0, slash);
        struct stat info;
        if (stat(folder.c_str(), &info) == 0) continue;
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST && folderError.empty())
            folderError = "cannot make the folder '" + folder + "': " + std::strerror(errno);
    }
    // One writer at a time: another set-up writing the file is waited for, a bounded number of looks.
    const int held = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (held >= 0) {
        int looks = 0;
        while (!lockOpenFile(held) && errno == EBUSY && ++looks < 200) usleep(10000);
        if (looks == 200) {
            close(held);
            error = shown + ": another program is writing it";
            return false;
        }
    }
    struct stat before;
    const bool existed = held >= 0 && fstat(held, &before) == 0 && S_ISREG(before.st_mode);
    std::string temporary;
    const int fd = createBeside(target, temporary);
    if (fd < 0) {
        const int reason = errno;
        if (held >= 0) close(held);
        error = shown + ": " + (!folderError.empty() && reason == ENOENT ? folderError :
                                "cannot create a file beside it: " + std::string(std::strerror(reason)));
        return false;
    }
    int failure = 0;
#ifndef _WIN32
    if (existed && fchmod(fd, before.st_mode & 07777) != 0) failure = errno;   // 600 stays 600
#else
    (void)existed;
#endif
    std::size_t done = 0;
    while (failure == 0 && done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) failure = put < 0 ? errno : ENOSPC;
        else done += static_cast<std::size_t>(put);
    }
    if (failure == 0 && fdatasync(fd) != 0) failure = errno;   // on the disk before it replaces the old
    if (close(fd) != 0 && failure == 0) failure = errno;
#ifdef _WIN32
    // The file is replaced while nobody has it open; MoveFileEx replaces it, as rename does elsewhere.
    if (held >= 0) close(held);
    if (failure == 0 && !MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failure = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
#else
    if (failure == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure == 0) {
        // The rename itself on the disk: the folder synced.
        const std::size_t slash = target.rfind('/');
        const int folder = open(slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash).c_str(),
                                O_RDONLY | O_CLOEXEC);
        if (folder >= 0) {
            fsync(folder);
            close(folder);
        }
    }
    if (held >= 0) close(held);
#endif
    if (failure != 0) {
        error = shown + ": " + std::strerror(failure);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
