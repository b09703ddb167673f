// test_controls_file_edges.cpp -- the controls file at the edges: the last value each setting takes and
// the first it refuses, the longest line and word, the largest file, and reads and writes that fail
// (a file that cannot be read, a full device under the temporary file, a directory in the rename's way).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/controlsfile.h"

namespace {

// The mapping as its file text, so a table can say what a line gives in one string.
std::string settings(const std::string& text, std::vector<std::string>& problems) {
    problems.clear();
    return controlsText(parseControls(text, problems));
}

const std::string header = "# Aerovant controls: one setting a line (docs/controls.md)\n";

// Each line alone: accepted (what the mapping then writes, after the header) or refused (the one problem
// names line 1 and the mapping stays the standard one).
struct EdgeCase {
    const char* line;
    const char* gives;   // nullptr: refused
};

const EdgeCase edgeCases[] = {
    {"aileron 63", "device first\naileron 63\nelevator 1\nthrottle 2\n"},
    {"aileron 0 reversed", "device first\naileron 0 reversed\nelevator 1\nthrottle 2\n"},
    {"ELEVATOR 000063 Reversed", "device first\naileron 0\nelevator 63 reversed\nthrottle 2\n"},
    {"throttle -0", "device first\naileron 0\nelevator 1\nthrottle 0\n"},
    {"throttle 0000001", nullptr},   // seven digits
    {"throttle 64", nullptr},
    {"throttle -", nullptr},
    {"throttle 1-", nullptr},
    {"throttle 1 reversed reversed", nullptr},
    {"mode 1", "device first\naileron 2\nelevator 1\nthrottle 3\n"},
    {"mode 2", "device first\naileron 2\nelevator 3\nthrottle 1\n"},
    {"mode 0", nullptr},
    {"mode 1 2", nullptr},
    {"axis 63 -32768 -32768 32767", "device first\naileron 0\nelevator 1\nthrottle 2\naxis 63 -32768 -32768 32767\n"},
    {"axis 0 5 6 6", "device first\naileron 0\nelevator 1\nthrottle 2\naxis 0 5 6 6\n"},
    {"axis 0 -6 -5 -5", "device first\naileron 0\nelevator 1\nthrottle 2\naxis 0 -6 -5 -5\n"},
    {"axis 0 -32769 0 5", nullptr},
    {"axis 0 0 0 32768", nullptr},
    {"axis 0 0 -32769 5", nullptr},
    {"axis 0 0 6 5", nullptr},   // MIN above MAX
    {"axis 0 5 4 6", nullptr},   // CENTRE below MIN
    {"axis 0 5 7 6", nullptr},   // CENTRE above MAX
    {"axis -1 0 1 2", nullptr},
    {"axis 0 0 1 2 3", nullptr},
    {"zoom in 63", "device first\nzoom in 63\nzoom out 1\n"},
    {"zoom OUT 0", "device first\nzoom in 0\nzoom out 0\n"},
    {"zoom in -1", nullptr},
    {"zoom in 1 2", nullptr},
    {"device first", "device first\n"},
    {"device FIRST", "device first\n"},
    {"device First pad", "device First pad\n"},
    {"device \t My \t Pad  ", "device My Pad\n"},
    {"device a b c d e f g h i j k", "device a b c d e f g h i j k\n"},   // twelve words
    {"device a b c d e f g h i j k l", nullptr},                          // thirteen
    {"  zoom\tin\t5 # five\r", "device first\nzoom in 5\nzoom out 1\n"},
};

TEST(ControlsFileEdges, EachSettingTakesItsLastValueAndRefusesTheNext) {
    std::vector<std::string> problems;
    const std::string standard = settings("", problems);
    EXPECT_EQ(standard, header + "device first\n");
    for (const EdgeCase& c : edgeCases) {
        SCOPED_TRACE(c.line);
        const std::string got = settings(c.line, problems);
        if (c.gives == nullptr) {
            EXPECT_EQ(got, standard);
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].rfind("line 1: '", 0), 0u) << problems[0];
        } else {
            EXPECT_TRUE(problems.empty()) << problems[0];
            EXPECT_EQ(got, header + c.gives);
        }
    }
}

TEST(ControlsFileEdges, ANameLongerThanItsRoomIsCutAndLongWordsAreShortenedInReports) {
    std::vector<std::string> problems;
    const std::string name(400, 'n');
    const JoystickMapping m = parseControls("device " + name, problems);
    EXPECT_EQ(std::string(m.device), name.substr(0, sizeof m.device - 1));

    // A refused line is quoted whole up to 60 characters, beyond that its first 57 and "...".
    std::string sixty = "aileron ";
    sixty.append(52, '9');
    std::string quoted = "line 1: '";
    quoted.append(sixty).append("': ");
    parseControls(sixty, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind(quoted, 0), 0u) << problems[0];
    problems.clear();
    parseControls(sixty + "9", problems);
    quoted = "line 1: '";
    quoted.append(sixty, 0, 57).append("...': ");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind(quoted, 0), 0u) << problems[0];

    // Unknown words are told apart by their first 15 letters.
    problems.clear();
    parseControls("abcdefghijklmnoX 1\nABCDEFGHIJKLMNOy 2\nabcdefghijklmnX 3\n", problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].rfind("line 1: unknown word 'abcdefghijklmnoX'", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1].rfind("line 3: ", 0), 0u) << problems[1];

    // The first 32 unknown words are told once each; past them a word is told at every line.
    problems.clear();
    std::string many;
    for (int w = 0; w < 33; ++w) many += "word" + std::to_string(w) + " 1\n";
    parseControls(many + many, problems);
    ASSERT_EQ(problems.size(), 34u);
    EXPECT_EQ(problems[32].rfind("line 33: unknown word 'word32'", 0), 0u) << problems[32];
    EXPECT_EQ(problems[33].rfind("line 66: unknown word 'word32'", 0), 0u) << problems[33];

    // Line numbers count every line, blank, comment or CRLF.
    problems.clear();
    parseControls("\r\n# c\n\n  \t\nmode 9\r\n", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "line 5: 'mode 9': want 'mode 1' or 'mode 2'");
}

// A scratch folder, removed with what it holds.
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        char pattern[] = "/tmp/aerovant-edges-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ControlsFileEdges, AFileOfOneMebibyteIsReadAndOneByteMoreIsNot) {
    Scratch scratch;
    const std::string path = scratch / "controls.txt";
    std::string text = "zoom in 7\n";
    text.resize(std::size_t{1} << 20, '\n');   // 1 MiB, written out: the bound itself is what is checked
    writeFile(path, text);
    JoystickMapping m;
    std::vector<std::string> problems;
    std::string error;
    ASSERT_TRUE(readControlsFile(path, true, m, problems, error));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(m.zoomIn, 7);

    writeFile(path, text + "\n");
    ASSERT_TRUE(readControlsFile(path, true, m, problems, error));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "the controls file '" + path + "' is larger than 1 MiB (the standard controls are used)");
    EXPECT_FALSE(m.buttonsGiven);
}

TEST(ControlsFileEdges, AFileThatFailsToReadIsOneProblemAndTheStandardMapping) {
    // /proc/self/mem is a regular file of size 0 whose first page is never mapped: read fails (EIO).
    JoystickMapping m;
    m.zoomIn = 9;
    std::vector<std::string> problems;
    std::string error;
    ASSERT_TRUE(readControlsFile("/proc/self/mem", true, m, problems, error));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "the controls file '/proc/self/mem' cannot be read (the standard controls are used)");
    EXPECT_EQ(m.zoomIn, JoystickMapping{}.zoomIn);

    // A path that cannot be opened at all (a file in place of a folder): told, or the end when required.
    Scratch scratch;
    writeFile(scratch / "file", "");
    const std::string under = scratch / "file/controls.txt";
    problems.clear();
    EXPECT_TRUE(readControlsFile(under, false, m, problems, error));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "cannot read the controls file '" + under + "': " + std::strerror(ENOTDIR) +
                               " (the standard controls are used)");
    // A path too long for the message is cut at its room (600 bytes with the end), not overflowed.
    const std::string longUnder = scratch / ("file/" + std::string(700, 'p'));
    problems.clear();
    EXPECT_TRUE(readControlsFile(longUnder, false, m, problems, error));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], ("cannot read the controls file '" + longUnder).substr(0, 599));
    problems.clear();
    EXPECT_FALSE(readControlsFile(under, true, m, problems, error));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(error, "cannot read the controls file '" + under + "': " + std::strerror(ENOTDIR));
}

// No temporary of a write (controls.txt.new-...) is left beside the file.
bool temporaryLeft(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".new") != std::string::npos) return true;
    return false;
}

TEST(ControlsFileEdges, AFailedWriteOrRenameLeavesTheOldFileAndNoTemporary) {
    Scratch scratch;
    const std::string path = scratch / "controls.txt";
    writeFile(path, "zoom in 3\n");
    std::string error;

    // The temporary cannot be written whole (a file size limit, as on a full disk): nothing is renamed,
    // the temporary goes, and the reason is the system's.
    {
        struct rlimit was;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        struct rlimit tiny = was;
        tiny.rlim_cur = 4;
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        const bool written = writeControlsFile(path, "zoom in 4\n", error);
        setrlimit(RLIMIT_FSIZE, &was);
        signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(error, "cannot write the controls file '" + path + "': " + std::strerror(EFBIG));
    EXPECT_EQ(readFile(path), "zoom in 3\n");
    EXPECT_FALSE(temporaryLeft(scratch.path.string()));

    // A folder with something in it where the file should be: the rename fails.
    const std::string taken = scratch / "taken";
    std::filesystem::create_directories(taken + "/inside");
    error.clear();
    EXPECT_FALSE(writeControlsFile(taken, "zoom in 4\n", error));
    EXPECT_EQ(error.rfind("cannot write the controls file '" + taken + "': ", 0), 0u) << error;
    EXPECT_FALSE(temporaryLeft(scratch.path.string()));
    EXPECT_TRUE(std::filesystem::is_directory(taken + "/inside"));

    // A file where a folder of the path should be: the temporary cannot be made, and that is the reason.
    const std::string under = scratch / "controls.txt/deeper/controls.txt";
    error.clear();
    EXPECT_FALSE(writeControlsFile(under, "zoom in 4\n", error));
    EXPECT_EQ(error.rfind("cannot write the controls file '" + under + "': ", 0), 0u) << error;
    EXPECT_NE(error.find(std::strerror(ENOTDIR)), std::string::npos) << error;

    // And a write that works replaces the file whole, missing folders made on the way.
    const std::string fresh = scratch / "a/b/controls.txt";
    ASSERT_TRUE(writeControlsFile(fresh, "zoom in 4\n", error)) << error;
    EXPECT_EQ(readFile(fresh), "zoom in 4\n");
    ASSERT_TRUE(writeControlsFile(path, "", error)) << error;
    EXPECT_EQ(readFile(path), "");
    EXPECT_FALSE(temporaryLeft(scratch.path.string()));
}

}  // namespace
