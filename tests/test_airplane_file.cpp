// test_airplane_file.cpp -- reading the airplane file: numbers at the start of lines, the joystick
// line, short files, over-long lines, CR LF line ends, the missing-file prompt with
// its escaped name, files that are not regular files and read errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "airplane/airplanefile.h"
#include "support/fixture.h"
#include "flight/state.h"
#include "backends/headless/headless.h"
#include "support/files.h"
#include "support/stdout.h"

namespace {

struct Params {
    double values[7];
};
constexpr Params defaults = {{0.005, 0.01, 0.001, 0.01, 0.2, 0.1, 256}};

struct FileCase {
    const char* what;
    std::string contents;
    Params expected;
    std::int16_t joystick;
};

const std::string sevenLines = "0.004\n0.02\n0.0015\n0.02\n0.3\n0.2\n300\n";
constexpr Params sevenValues = {{0.004, 0.02, 0.0015, 0.02, 0.3, 0.2, 300}};

// A first line of the given length: the number 0.003, then filler, ending in lastChar.
std::string longLine(std::size_t length, char lastChar) {
    std::string line = "0.003";
    line.resize(length - 1, 'x');
    line += lastChar;
    return line;
}

const FileCase fileCases[] = {
    {"comments after numbers",
     "0.005 engine power\n0.02 drag\n  0.0015\tlift\n+2e-2 gravity\n.3 roll\n2E-1 pitch\n300. zoom\nF joystick off\n",
     {{0.005, 0.02, 0.0015, 0.02, 0.3, 0.2, 300}}, 0},
    {"a line of letters keeps its value, the next line is still read",
     "0.004\ndrag\n0.0015\n0.02\n0.3\n0.2\n300\n", {{0.004, 0.01, 0.0015, 0.02, 0.3, 0.2, 300}}, 0},
    {"three lines: the last one is converted again for lines 4 to 7",
     "0.005\n0.01\n0.002\n", {{0.005, 0.01, 0.002, 0.002, 0.002, 0.002, 0.002}}, 0},
    {"a short file whose last line has no number", "0.004\n0.02\nlift\n",
     {{0.004, 0.02, 0.001, 0.01, 0.2, 0.1, 256}}, 0},
    {"seven lines, no eighth: joystick off", sevenLines, sevenValues, 0},
    {"eighth line F: off", sevenLines + "F\n", sevenValues, 0},
    {"eighth line False without a line end: off", sevenLines + "False", sevenValues, 0},
    {"eighth line f: on", sevenLines + "f\n", sevenValues, 1},
    {"eighth line T: on", sevenLines + "T\n", sevenValues, 1},
    {"eighth line 0: on", sevenLines + "0\n", sevenValues, 1},
    {"eighth line blank then F: on", sevenLines + " F\n", sevenValues, 1},
    {"empty eighth line: on", sevenLines + "\n", sevenValues, 1},
    {"a ninth line changes nothing", sevenLines + "F\n0.5\n", sevenValues, 0},
    {"last line without a line end", "0.004\n0.02\n0.0015\n0.02\n0.3\n0.2\n300", sevenValues, 0},
    {"253 characters and the line end fit one read",
     longLine(253, 'x') + "\n0.02\n0.0015\n0.02\n0.3\n0.2\n300\nF\n", {{0.003, 0.02, 0.0015, 0.02, 0.3, 0.2, 300}}, 0},
    {"254 characters: the bare line end is the next line and everything shifts down",
     longLine(254, 'x') + "\n0.02\n0.0015\n0.02\n0.3\n0.2\n300\nF\n", {{0.003, 0.01, 0.02, 0.0015, 0.02, 0.3, 0.2}}, 1},
    {"255 characters: the last one is the next line",
     longLine(255, '7') + "\n0.02\n0.0015\n0.02\n0.3\n0.2\n300\nF\n", {{0.003, 7, 0.02, 0.0015, 0.02, 0.3, 0.2}}, 1},
    {"CR LF line ends", "0.004\r\n0.02\r\n0.0015\r\n0.02\r\n0.3\r\n0.2\r\n300\r\nF\r\n", sevenValues, 0},
    {"CR LF: the CR does not count toward the 254",
     longLine(253, 'x') + "\r\n0.02\r\n0.0015\r\n0.02\r\n0.3\r\n0.2\r\n300\r\nF\r\n",
     {{0.003, 0.02, 0.0015, 0.02, 0.3, 0.2, 300}}, 0},
    {"CR LF empty eighth line: on", "0.004\r\n0.02\r\n0.0015\r\n0.02\r\n0.3\r\n0.2\r\n300\r\n\r\n", sevenValues, 1},
    {"a lone CR is an ordinary character", "0.004\r0.02\n0.0015\n0.02\n0.3\n0.2\n300\nF\n",
     {{0.004, 0.0015, 0.02, 0.3, 0.2, 300, 256}}, 0},
    {"words and bare signs are not numbers", "inf\nnan\n-inf\ninfinity\n.e5\n-\n+-1\n",
     defaults, 0},
    {"a hexadecimal form is the number 0 followed by a comment", "x10\n0x10\n0X1p3\n0.01\n0.2\n0.1\n256\n",
     {{0.005, 0, 0, 0.01, 0.2, 0.1, 256}}, 0},
    {"exponents", "1e\n1e+\n2E3\n-1.5e-2x\n1e999\n-1e999\n1e-999\n",
     {{1, 1, 2000, -0.015, HUGE_VAL, -HUGE_VAL, 0}}, 0},
    // No character at all: no read ever fills the line buffer, so every default stays.
    {"an empty file keeps the defaults", "", defaults, 0},
    {"a file of one empty line keeps the defaults", "\n", defaults, 0},
};

}  // namespace

TEST(AirplaneFile, LinesToParameters) {
    int index = 0;
    for (const FileCase& c : fileCases) {
        SCOPED_TRACE(c.what);
        restoreProgramStart();
        const std::string path = testfiles::writeFile("case" + std::to_string(index++) + ".txt", c.contents);
        readAirplaneFile(path.c_str());
        const double actual[7] = {enginePower, dragFactor, liftFactor, gravity, rollRate, pitchRate, zoom};
        for (int line = 0; line < 7; ++line) {
            EXPECT_EQ(actual[line], c.expected.values[line]) << "line " << line + 1;
            EXPECT_EQ(std::signbit(actual[line]), std::signbit(c.expected.values[line])) << "line " << line + 1;
        }
        EXPECT_EQ(joystickEnabled, c.joystick);
    }
}

// The joystick line only switches when it is there: without one the flag keeps what it had.
TEST(AirplaneFile, NoEighthLineLeavesJoystickAlone) {
    restoreProgramStart();
    joystickEnabled = 1;
    readAirplaneFile(testfiles::writeFile("seven.txt", sevenLines).c_str());
    EXPECT_EQ(joystickEnabled, 1);
}

namespace {

std::string promptFor(const std::string& name) {
    return "Could not find file " + name + "\nUse default airplane? (y/n): ";
}

}  // namespace

// 'y' flies the default airplane with the joystick off; the whole question was printed first and
// nothing after the key.
TEST(AirplaneFile, MissingFileAnsweredYes) {
    // A directory cannot be opened as an airplane file either.
    const std::string cases[] = {testfiles::missingPath("nowhere.txt"), testfiles::directory()};
    for (const char* name : {cases[0].c_str(), cases[1].c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name != nullptr ? name : "no name");
        restoreProgramStart();
        typeKeys("y");
        testfiles::CapturedStdout output(testfiles::directory() + "/prompt.txt");
        readAirplaneFile(name);
        EXPECT_EQ(output.finish(), promptFor(name != nullptr ? name : "(null)"));
        const double actual[7] = {enginePower, dragFactor, liftFactor, gravity, rollRate, pitchRate, zoom};
        for (int line = 0; line < 7; ++line) EXPECT_EQ(actual[line], defaults.values[line]);
        EXPECT_EQ(joystickEnabled, 0);
    }
}

// A file that cannot be opened takes the prompt; why goes to standard error, except for a file that
// simply is not there.
TEST(AirplaneFile, AFileThatCannotBeOpenedSaysWhyUnlessItIsMissing) {
    const std::string plain = testfiles::writeFile("plain.txt", "0.005\n");
    const std::string loop = testfiles::missingPath("loop.txt");
    std::filesystem::create_symlink(loop, loop);
    const std::string cases[][2] = {
        {testfiles::missingPath("nowhere.txt"), ""},
        {plain + "/inside.txt", plain + "/inside.txt: Not a directory\n"},
        {loop, loop + ": Too many levels of symbolic links\n"},
    };
    for (const auto& c : cases) {
        restoreProgramStart();
        typeKeys("y");
        testfiles::CapturedStdout output(testfiles::directory() + "/prompt.txt");
        testing::internal::CaptureStderr();
        readAirplaneFile(c[0].c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c[1]);
        EXPECT_EQ(output.finish(), promptFor(c[0]));
    }
    std::filesystem::remove(loop);
}

// Any other answer ends the program at once with status 0: capital Y, n, Esc (what an empty key
// queue gives), Enter.
TEST(AirplaneFileDeathTest, MissingFileAnsweredOtherwiseExits) {
    const std::string path = testfiles::missingPath("nowhere.txt");
    const std::string outPath = testfiles::directory() + "/declined.txt";
    for (const char* keys : {"Y", "n", "", "\r"}) {
        SCOPED_TRACE(testing::Message() << "keys \"" << keys << "\"");
        restoreProgramStart();
        typeKeys(keys);
        EXPECT_EXIT(
            {
                testfiles::sendStdoutTo(outPath);
                readAirplaneFile(path.c_str());
                std::printf("returned");
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(readFile(outPath), promptFor(path));
    }
}

// No command-line argument: the name prints as "(null)".
TEST(AirplaneFileDeathTest, NullNamePromptsWithNull) {
    restoreProgramStart();
    const std::string outPath = testfiles::directory() + "/null.txt";
    typeKeys("n");
    EXPECT_EXIT(
        {
            testfiles::sendStdoutTo(outPath);
            readAirplaneFile(nullptr);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(outPath), "Could not find file (null)\nUse default airplane? (y/n): ");
}

// The prompt shows a name's control bytes as \xHH: a name cannot clear the screen, move the cursor
// or send the terminal a command (C1 controls too, as terminals take them in UTF-8). Letters of
// other scripts, which share the byte values 0x80 to 0x9f as second bytes, are shown as they are.
TEST(AirplaneFile, PromptShowsControlBytesOfTheNameEscaped) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"red\x1b[31m", "red\\x1b[31m"},
        {"a\x1b]0;title\x07z", "a\\x1b]0;title\\x07z"},
        {"line\nbreak\r", "line\\x0abreak\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},
        {"caf\xc3\xa9-\xc5\x9b", "caf\xc3\xa9-\xc5\x9b"},   // é and ś stay as they are
        {"plain name.txt", "plain name.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        restoreProgramStart();
        typeKeys("y");
        const std::string path = testfiles::missingPath(c.name);
        testfiles::CapturedStdout output(testfiles::directory() + "/prompt.txt");
        readAirplaneFile(path.c_str());
        EXPECT_EQ(output.finish(), promptFor(testfiles::directory() + "/" + c.shown));
    }
}

// Only a regular file is an airplane file. A FIFO blocked the open for ever, a directory read as an
// empty file and a device as endless lines: each now takes the missing-file prompt, with the reason
// on standard error. The child dies by its alarm where the open would block.
TEST(AirplaneFileDeathTest, OnlyARegularFileIsRead) {
    const std::string fifo = testfiles::missingPath("plane.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string outPath = testfiles::directory() + "/special.txt";
    const std::string errPath = testfiles::directory() + "/special-err.txt";
    for (const std::string& name : {fifo, testfiles::directory(), std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        restoreProgramStart();
        typeKeys("y");
        EXPECT_EXIT(
            {
                alarm(10);
                testfiles::sendStdoutTo(outPath);
                std::freopen(errPath.c_str(), "w", stderr);
                readAirplaneFile(name.c_str());
                std::exit(enginePower == defaults.values[0] && joystickEnabled == 0 ? 0 : 3);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(readFile(outPath), promptFor(name));
        EXPECT_EQ(readFile(errPath), name + ": not a regular file\n");
    }
}

// A read that fails is no end of file: it is reported and nothing is flown (status 1). Reading the
// first page of the process's own memory fails with EIO.
TEST(AirplaneFileDeathTest, ReadErrorIsReportedNotFlown) {
    const char* const name = "/proc/self/mem";
    if (access(name, R_OK) != 0) GTEST_SKIP() << name << " cannot be read here";
    restoreProgramStart();
    EXPECT_EXIT(
        {
            readAirplaneFile(name);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "Could not read file /proc/self/mem: Input/output error");
}

// The description for --describe reads every case exactly as the reader does: the same values, the
// same joystick flag, and a number wherever the reader took one.
TEST(AirplaneFile, DescriptionAgreesWithTheReader) {
    int index = 0;
    for (const FileCase& c : fileCases) {
        SCOPED_TRACE(c.what);
        restoreProgramStart();
        const std::string path = testfiles::writeFile("described" + std::to_string(index++) + ".txt", c.contents);
        AirplaneFileReading reading;
        describeAirplaneFile(path.c_str(), defaults.values, 0, reading);
        ASSERT_TRUE(reading.opened);
        readAirplaneFile(path.c_str());
        const double actual[7] = {enginePower, dragFactor, liftFactor, gravity, rollRate, pitchRate, zoom};
        for (int line = 0; line < 7; ++line) {
            EXPECT_EQ(std::memcmp(&reading.values[line], &actual[line], sizeof(double)), 0) << "line " << line + 1;
            if (reading.lines[line].hasNumber) {
                EXPECT_EQ(reading.lines[line].value, reading.values[line]);
            }
        }
        EXPECT_EQ(reading.joystickEnabled, joystickEnabled);
    }
    AirplaneFileReading missing;
    describeAirplaneFile(testfiles::missingPath("nothing.txt").c_str(), defaults.values, 0, missing);
    EXPECT_FALSE(missing.opened);
}
