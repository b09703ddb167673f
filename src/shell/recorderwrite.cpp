// recorderwrite.cpp -- writes a flight recording as the flight goes: the header and the airplane
// file's lines at the start, the keys and joystick readings the taps see, a check line every second
// and the end line.
#include "shell/recorder.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "airplane/airplanefile.h"
#include "controls/joystick.h"
#include "flight/state.h"
#include "platform/console.h"
#include "system/fileid.h"
#include "system/outputfile.h"
#include "system/printable.h"
#include "platform/suddenend.h"
#include "shell/recorderformat.h"

using namespace recorderformat;

namespace {

constexpr long checkEvery = 60;                 // passes between check lines: one second at 60 Hz

// One airplane line: printable ASCII as itself, \\ for a backslash, \xHH for everything else and
// for blanks at the end, which editors like to drop.
std::string escapeText(const std::string& text) {
    std::size_t keep = text.size();
    while (keep > 0 && (text[keep - 1] == ' ' || text[keep - 1] == '\t')) --keep;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte == '\\') out += "\\\\";
        else if (byte >= 0x20 && byte < 0x7f && i < keep) out += static_cast<char>(byte);
        else appendHex(out, byte);
    }
    return out;
}

// One key as a token of the key script.
std::string keyToken(std::uint8_t byte) {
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

std::string joystickToken(const JoystickReading& r) {
    if (!r.present) return "off";
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", r.ax, r.ay, r.by, r.button1Held ? 0 : 1,
                  r.button2Held ? 0 : 1);
    return text;
}

bool sameReading(const JoystickReading& a, const JoystickReading& b) {
    if (!a.present || !b.present) return a.present == b.present;
    return a.ax == b.ax && a.ay == b.ay && a.by == b.by && a.button1Held == b.button1Held &&
           a.button2Held == b.button2Held;
}

using Clock = std::chrono::steady_clock;

struct Writer {
    int fd = -1;                    // open while recording
    std::string path;
    std::string pending;            // whole lines not yet written
    bool durable = false;
    bool timeTitle = false;
    bool failed = false;            // a write went wrong: nothing more is written
    long long whole = 0;            // bytes of whole lines written: a failed write is cut back to them
    int failure = 0;                // its errno
    long pass = -1;                 // the pass running; -1 before the frame loop
    long passesDone = 0;
    bool crashNoted = false;        // the first crash's comment line is written
    std::uint64_t lastHash = 0;     // after the last pass, before anything outside the program acts
    long readingPass = -2;          // pass of the last joystick reading taken
    JoystickReading inForce;        // what a replay's joystick gives now (at first: nothing)
    Clock::time_point started, lastKeyAt, keyBeforeAt;
};
Writer writer;

// --- ending by a signal ---
//
// A signal that ends the program (kill, a closed terminal, Ctrl-C, Ctrl-\, a fatal fault) first
// writes the lines still pending and the end line, then takes its course. While the writer itself is
// changing its state the signal waits for it to finish (busy): the handler then only reads finished
// state and calls write, fdatasync and close. SIGKILL and a power loss cannot be caught: the lines
// written once a second (synced to the disk when durable) are what is left then.
constexpr int endingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
volatile sig_atomic_t busy = 0;
volatile sig_atomic_t deferredSignal = 0;

// Writes whole lines; when the disk fills up part-way, the file is cut back to the lines written
// before (a regular file: a pipe or a device keeps what it took), so that it ends with a whole line.
void writeAll(int fd, const char* bytes, std::size_t size) {
    const std::size_t lines = size;
    while (size > 0 && !writer.failed) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            writer.failed = true;
            writer.failure = n < 0 ? errno : ENOSPC;
            if (lines != size) (void)ftruncate(fd, static_cast<off_t>(writer.whole));
            return;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    if (!writer.failed) writer.whole += static_cast<long long>(lines);
}

// The end line, formatted without allocating: "end PASSES HASH\n".
std::size_t formatEndLine(char* out, long passes, std::uint64_t hash) {
    std::size_t n = 0;
    for (const char* p = "end "; *p != '\0'; ++p) out[n++] = *p;
    char digits[24];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + passes % 10);
    while ((passes /= 10) > 0);
    while (count > 0) out[n++] = digits[--count];
    out[n++] = ' ';
    for (int shift = 60; shift >= 0; shift -= 4) out[n++] = "0123456789abcdef"[(hash >> shift) & 0xf];
    out[n++] = '\n';
    return n;
}

// Writes what is pending and the end line, and closes the file. Safe in a signal handler when the
// writer is not busy.
void endNow() {
    if (writer.fd < 0) return;
    const int fd = writer.fd;
    writer.fd = -1;
    writeAll(fd, writer.pending.data(), writer.pending.size());
    char end[64];
    const std::uint64_t hash = writer.passesDone > 0 ? writer.lastHash : flightStateHash();
    writeAll(fd, end, formatEndLine(end, writer.passesDone, hash));
    if (writer.durable) fdatasync(fd);
    close(fd);
}

void endBySignal(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    if (busy) {
        // A fault inside the writer itself would only come again: it takes its course at once.
        if (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL)
            sigaction(signal, &fallback, nullptr);
        else deferredSignal = signal;
        return;
    }
    endNow();
    sigaction(signal, &fallback, nullptr);
    raise(signal);   // delivered when the handler returns (a fault: when the instruction runs again)
}

void catchEndingSignals() {
    struct sigaction handler {};
    handler.sa_handler = endBySignal;
    sigemptyset(&handler.sa_mask);
    for (int signal : endingSignals) sigaddset(&handler.sa_mask, signal);
    for (int signal : endingSignals) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal, &handler, nullptr);
    }
}

// Marks the writer busy for its lifetime; a signal that came meanwhile is taken after.
struct Busy {
    Busy() { busy = 1; }
    ~Busy() {
        busy = 0;
        if (deferredSignal != 0) endBySignal(deferredSignal);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

void writeLine(const std::string& line) {
    if (writer.fd < 0) return;
    Busy busyWriting;
    writer.pending += line;
    writer.pending += '\n';
}

// Writes the pending lines, whole, in one write (a full disk may still cut the last).
void flushRecording() {
    if (writer.fd < 0) return;
    Busy busyWriting;
    writeAll(writer.fd, writer.pending.data(), writer.pending.size());
    writer.pending.clear();
    if (writer.durable) fdatasync(writer.fd);
}

// The display is lost: the backend ends the program at once, without exit's handlers.
void endAtSuddenEnd() { endNow(); }

void keyTakenTap(int byte) {
    const std::string token = keyToken(static_cast<std::uint8_t>(byte));
    if (writer.pass < 0) {
        writer.keyBeforeAt = writer.lastKeyAt;
        writer.lastKeyAt = Clock::now();
        writeLine("keys " + token);
        flushRecording();   // a key before the flight may be followed by a long wait
    } else {
        writeLine("keys @" + std::to_string(writer.pass) + " " + token);
    }
}

void joystickTakenTap(const JoystickReading& r) {
    // A later reading of the same pass ('j' calibrates, then the stick is read) is written only when
    // the stick moved in between.
    if (writer.readingPass == writer.pass && writer.pass >= 0) {
        if (sameReading(r, writer.inForce)) return;
        writer.inForce = r;
        writeLine("joystick-later @" + std::to_string(writer.pass) + " " + joystickToken(r));
        return;
    }
    writer.readingPass = writer.pass;
    if (sameReading(r, writer.inForce)) return;
    writer.inForce = r;
    if (writer.pass < 0) writeLine("joystick " + joystickToken(r));
    else writeLine("joystick @" + std::to_string(writer.pass) + " " + joystickToken(r));
}

// The program's own exits (the file prompt declined, no graphics) end the recording too.
// A recording that could not be written is a failed run on this way out too.
void finishAtExit() {
    if (finishRecording()) return;
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

bool startRecording(const char* path, const char* airplaneFile, const char* shownName, bool durable,
                    bool timeTitle, std::string& error) {
    if (writer.fd >= 0) finishRecording();
    // Creating the recording truncates it: it must not be the airplane file (by any name or link).
    FileIdentity recordingFile, airplaneFileId;
    if (airplaneFile != nullptr && airplaneFromMemory == nullptr && fileIdentity(path, recordingFile) &&
        fileIdentity(airplaneFile, airplaneFileId) && recordingFile == airplaneFileId) {
        error = "the recording '" + printableText(path) + "' is the airplane file '" + printableText(airplaneFile) + "'";
        return false;
    }
    // A FIFO nobody reads fails, it does not block; a recording another program is writing (it holds
    // the lock) is left alone.
    bool held = false;
    std::FILE* file = openOutputFile(path, nullptr, &held);
    const int fd = file != nullptr ? dup(fileno(file)) : -1;
    if (file != nullptr) std::fclose(file);
    if (held) {
        error = "the recording '" + printableText(path) + "' is in use: another program is recording into it";
        return false;
    }
    if (fd < 0) {
        error = "cannot write the recording '" + printableText(path) + "': " + std::strerror(errno);
        return false;
    }
    writer = Writer{};
    writer.fd = fd;
    writer.pending.reserve(1 << 16);
    writer.path = path;
    writer.durable = durable;
    writer.timeTitle = timeTitle;
    writer.started = writer.lastKeyAt = writer.keyBeforeAt = Clock::now();

    writeLine(formatLine);
    // The airplane as the program is about to read it, opened by the reader's own rules (only a
    // regular file: a FIFO would block here).
    std::FILE* airplane = openAirplaneFile(airplaneFile);
    if (shownName == nullptr) shownName = airplaneFile;
    const std::string name = shownName != nullptr ? escapeText(shownName) : std::string();
    if (airplane == nullptr) {
        writeLine(shownName != nullptr ? "airplane-missing " + name : "airplane-missing");
    } else {
        writeLine("airplane-file " + name);
        std::string bytes(airplaneLimit, '\0');
        bytes.resize(std::fread(bytes.data(), 1, airplaneLimit, airplane));
        std::fclose(airplane);
        std::size_t start = 0;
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
    flushRecording();
    if (writer.failed) {
        error = "cannot write the recording '" + printableText(writer.path) + "': " + std::strerror(writer.failure);
        close(writer.fd);
        writer.fd = -1;
        return false;
    }
    keyTaken = keyTakenTap;
    joystickTaken = joystickTakenTap;
    static bool exitHandler = false;
    if (!exitHandler) {
        std::atexit(finishAtExit);
        catchEndingSignals();
        beforeSuddenEnd = endAtSuddenEnd;
        exitHandler = true;
    }
    return true;
}

void recordBeforePass(long pass) {
    if (writer.fd < 0) return;
    if (pass == 0 && writer.timeTitle) {
        const double seconds = std::chrono::duration<double>(writer.lastKeyAt - writer.keyBeforeAt).count();
        char line[48];
        std::snprintf(line, sizeof line, "title-seconds %.2f", seconds);
        writeLine(line);
    }
    writer.pass = pass;
}

void recordAfterPass(long pass) {
    if (writer.fd < 0) return;
    {
        Busy updating;   // the pass count and its hash change together for an end line written by a signal
        writer.lastHash = flightStateHash();
        writer.passesDone = pass + 1;
    }
    // A comment for the menu's list of flights; the reader skips it.
    if (crashed != 0 && !writer.crashNoted) {
        writer.crashNoted = true;
        writeLine("# crashed @" + std::to_string(pass));
    }
    if (writer.passesDone % checkEvery == 0) {
        writeLine("check @" + std::to_string(pass) + " " + hashText(writer.lastHash));
        flushRecording();
    }
}

bool finishRecording(const char* programName) {
    if (writer.fd < 0) return !writer.failed;
    keyTaken = nullptr;
    joystickTaken = nullptr;
    const std::uint64_t hash = writer.passesDone > 0 ? writer.lastHash : flightStateHash();
    writeLine("end " + std::to_string(writer.passesDone) + " " + hashText(hash));
    flushRecording();
    {
        Busy closing;
        // On the disk before the program reports success (a pipe or a device has nothing to sync).
        if (!writer.failed && !writer.durable && fdatasync(writer.fd) != 0 && errno != EINVAL && errno != EROFS &&
            errno != ENOTSUP && errno != EBADF) {
            writer.failed = true;
            writer.failure = errno;
        }
        if (close(writer.fd) != 0 && !writer.failed) {
            writer.failed = true;
            writer.failure = errno;
        }
        writer.fd = -1;
    }
    if (writer.failed)
        std::fprintf(stderr, "%s: cannot write the recording '%s' completely: %s\n", programName,
                     printableText(writer.path).c_str(),
                     std::strerror(writer.failure));
    return !writer.failed;
}
