// airplanefile.cpp -- reads the airplane file: seven numbers, one at the start of each line, and an
// optional eighth line that switches the joystick off ("F") or on (anything else).
//
// Only the start of each line matters; text after a number is a comment. No value is range-checked,
// and a missing or unreadable line never stops the program.
#include "airplane/airplanefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "flight/state.h"
#include "platform/console.h"
#include "system/printable.h"

const std::string* airplaneFromMemory = nullptr;

namespace {

constexpr int lineBufferSize = 256;
constexpr int readLimit = 255;   // a read takes at most readLimit - 1 = 254 characters

// Reads one line into buffer the way fgets(buffer, readLimit, file) reads a text stream whose CR LF
// line ends are turned into LF: it stops after the line end (kept in the buffer) or after 254
// characters, whichever comes first; the rest of a longer line is left for the next read. A CR right
// before an LF is part of the line end and takes no place of its own; any other CR is an ordinary
// character. A read that meets the end of the file (or a read error) before any character returns
// false and leaves the buffer exactly as it was.
bool readLine(std::FILE* file, char* buffer) {
    int count = 0;
    while (count < readLimit - 1) {
        int c = std::getc(file);
        if (c == EOF) break;
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        buffer[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (count == 0) return false;
    buffer[count] = '\0';
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of text, after white space: an optional sign, decimal digits with an
// optional point (at least one digit in all), and an optional exponent (e or E, optional sign, at
// least one digit; without a digit the number ends before the e). Words such as "inf" or "nan" and
// hexadecimal forms are not numbers here. The matched characters are converted with correct rounding;
// a value beyond the double range becomes infinity (or 0 when too small). False when text does not
// begin with a number; value is then untouched. end, when given, receives where the number stops.
bool scanNumber(const char* text, double& value, const char** end = nullptr) {
    const char* p = text;
    while (isBlank(*p)) ++p;
    const char* const start = p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    for (; isDigit(*p); ++p) ++digits;
    if (*p == '.') {
        for (++p; isDigit(*p); ++p) ++digits;
    }
    if (digits == 0) return false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (isDigit(*q)) {
            while (isDigit(*q)) ++q;
            p = q;
        }
    }
    // The text comes from one line buffer, so the number is shorter than it.
    char number[lineBufferSize];
    const std::size_t length = static_cast<std::size_t>(p - start);
    std::memcpy(number, start, length);
    number[length] = '\0';
    value = std::strtod(number, nullptr);
    if (end != nullptr) *end = p;
    return true;
}

std::string printableName(const char* name) { return printableText(name); }

// The file cannot be opened (or no name was given): offer the default airplane. 'y' (lower case
// only) returns with the defaults untouched and the joystick off; any other key ends the program.
void offerDefaultAirplane(const char* name) {
    const std::string shown = name != nullptr ? printableName(name) : "(null)";
    std::printf("Could not find file %s\nUse default airplane? (y/n): ", shown.c_str());
    std::fflush(stdout);   // the whole question is on the screen before the key wait
    if (getch() != 'y') std::exit(0);
}

// Opens name for reading if it is a regular file. Anything else is no airplane file and counts as
// a file that cannot be opened: a directory would read as empty and fly the defaults without asking,
// a FIFO or a terminal would block before the first line (hence the open that does not wait), a
// device could give endless lines. With report, the reason goes to standard error; a file that
// simply does not exist needs none beyond the prompt.
std::FILE* openRegularFile(const char* name, bool report) {
    if (airplaneFromMemory != nullptr) {
        // fmemopen takes no empty buffer everywhere: an empty airplane reads as /dev/null.
        const std::string& bytes = *airplaneFromMemory;
#ifdef _WIN32
        constexpr const char* emptyFile = "NUL";
#else
        constexpr const char* emptyFile = "/dev/null";
#endif
        return bytes.empty() ? std::fopen(emptyFile, "r")
                             : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    }
    // A FIFO is told apart before the open too, where an open does not honour O_NONBLOCK.
    struct stat before;
    if (stat(name, &before) == 0 && !S_ISREG(before.st_mode)) {
        if (report) std::fprintf(stderr, "%s: not a regular file\n", printableName(name).c_str());
        return nullptr;
    }
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (report && errno != ENOENT)
            std::fprintf(stderr, "%s: %s\n", printableName(name).c_str(), std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (report) std::fprintf(stderr, "%s: not a regular file\n", printableName(name).c_str());
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* const file = fdopen(fd, "r");
    if (file == nullptr) close(fd);
    return file;
}

// A read that failed (not the end of the file) would fly whatever was read so far as if the file
// ended there: it is reported and the program ends with status 1 instead.
void checkRead(std::FILE* file, const char* name) {
    if (!std::ferror(file)) return;
    const int error = errno;
    std::fprintf(stderr, "Could not read file %s: %s\n", printableName(name).c_str(), std::strerror(error));
    std::fclose(file);
    std::exit(1);
}

}  // namespace

std::FILE* openAirplaneFile(const char* name) {
    return name != nullptr ? openRegularFile(name, false) : nullptr;
}

void readAirplaneFile(const char* name) {
    std::FILE* const file = name != nullptr ? openRegularFile(name, true) : nullptr;
    if (file == nullptr) {
        offerDefaultAirplane(name);
        return;
    }

    // Starts empty: a file without a single character converts nothing and keeps every default.
    char line[lineBufferSize] = {};
    double* const numericLines[7] = {&enginePower, &dragFactor, &liftFactor, &gravity,
                                     &rollRate,    &pitchRate,  &zoom};
    for (double* const target : numericLines) {
        // The read's result is not looked at: past the end of a short file the buffer still holds
        // the last line read, and its number is taken once more.
        readLine(file, line);
        checkRead(file, name);
        double value;
        if (scanNumber(line, value)) *target = value;
    }
    // Only a line that is really there switches the joystick; an empty line (its first character
    // the line end) switches it on.
    const bool haveEighthLine = readLine(file, line);
    checkRead(file, name);
    if (haveEighthLine) joystickEnabled = line[0] == 'F' ? 0 : 1;
    std::fclose(file);
}

void describeAirplaneFile(const char* name, const double start[7], std::int16_t startJoystick,
                          AirplaneFileReading& out) {
    out = AirplaneFileReading{};
    for (int i = 0; i < 7; ++i) out.values[i] = start[i];
    out.joystickEnabled = startJoystick;
    std::FILE* const file = openAirplaneFile(name);   // the files the reader reads, and no others
    out.opened = file != nullptr;
    if (file == nullptr) return;

    // The same steps as readAirplaneFile, into the description instead of the parameters.
    char line[lineBufferSize] = {};
    for (int i = 0; i < 7; ++i) {
        AirplaneLineReading& reading = out.lines[i];
        reading.present = readLine(file, line);
        std::memcpy(reading.text, line, sizeof reading.text);
        double value;
        const char* end = nullptr;
        reading.hasNumber = scanNumber(line, value, &end);
        if (reading.hasNumber) {
            reading.value = value;
            reading.numberEnd = static_cast<int>(end - line);
            out.values[i] = value;
        }
    }
    AirplaneLineReading& joystickLine = out.lines[7];
    joystickLine.present = readLine(file, line);
    if (joystickLine.present) {
        std::memcpy(joystickLine.text, line, sizeof joystickLine.text);
        out.joystickEnabled = line[0] == 'F' ? 0 : 1;
    }
    std::fclose(file);
}
