// test_replay_tool.cpp -- the aerovant-replay binary end to end: usage and argument errors, key
// timing (@N, escapes, the title's key), --frames, the trace, --png with --every, --joystick, --stats,
// and the program's own exits.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_replay_run.h"

namespace {

const std::string sourceDir = AEROVANT_SOURCE_DIR;
const std::string joystickPlane = sourceDir + "/tests/golden/joystick.plane";

// Runs a flight of the default airplane (no file: the prompt takes the first key) and returns its
// trace, header first.
std::vector<std::vector<std::string>> traceOf(const std::string& keys, long frames,
                                              std::vector<std::string> extra = {}) {
    ScratchDir scratch;
    std::vector<std::string> args = {"--keys", keys, "--frames", std::to_string(frames), "--trace",
                                     scratch / "trace.csv"};
    args.insert(args.end(), extra.begin(), extra.end());
    ReplayResult r = runReplay(args, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    return csvRows(readFile(scratch / "trace.csv"));
}

// The value of a column in a trace row.
std::string cell(const std::vector<std::vector<std::string>>& rows, std::size_t row, const char* column) {
    const auto& header = rows.at(0);
    auto at = std::find(header.begin(), header.end(), column);
    if (at == header.end()) return "no column " + std::string(column);
    return rows.at(row).at(static_cast<std::size_t>(at - header.begin()));
}

TEST(ReplayTool, HelpPrintsTheUsage) {
    ScratchDir scratch;
    ReplayResult r = runReplay({"--help"}, scratch);
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--keys SCRIPT", "--frames N", "--trace FILE", "--png DIR", "--every K",
                               "--joystick SCRIPT", "--stats", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_TRUE(r.err.empty());
}

TEST(ReplayTool, BadArgumentsExitWithStatusTwoBeforeTheProgramStarts) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--frames"},
        {"--frames", "ten"},
        {"--frames", "0"},
        {"--every", "-2"},
        {"--keys", "@1 \\q"},
        {"--keys", "\\xZZ"},
        {"--keys", "@99999999999999999999"},
        {"--joystick", "1,2"},
        {"--png", "/dev/null/pictures"},
        {"--every", "2"},
        {"--trace", "/no/such/directory/trace.csv"},
        {"one.txt", "two.txt"},
    };
    for (const auto& args : cases) {
        ScratchDir scratch;
        ReplayResult r = runReplay(args, scratch);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("aerovant-replay: "), std::string::npos) << args[0];
        if (args[0] == "--bogus")   // an unknown option: one line and where to look
            EXPECT_EQ(r.err, "aerovant-replay: unknown option '--bogus'. Try 'aerovant-replay --help'.\n");
        else
            EXPECT_NE(r.err.find("Usage: aerovant-replay"), std::string::npos) << args[0];
        EXPECT_TRUE(r.out.empty()) << args[0] << ": the program must not have started";
    }
}

TEST(ReplayTool, MissingAirplaneFileIsTheProgramsPromptAndItsExitLeavesTraceAndStats) {
    ScratchDir scratch;
    // No key: the prompt reads Esc, which declines, and the program ends by its own exit(0).
    ReplayResult r = runReplay({"/no/such/plane.txt", "--trace", scratch / "t.csv", "--stats"}, scratch);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Could not find file /no/such/plane.txt\nUse default airplane? (y/n): ");
    auto rows = csvRows(readFile(scratch / "t.csv"));
    ASSERT_EQ(rows.size(), 1u) << "the header, flushed at the program's own exit";
    EXPECT_EQ(rows[0].size(), 27u);
    EXPECT_NE(r.err.find("frames: 0,"), std::string::npos) << r.err;
}

TEST(ReplayTool, NoAirplaneFilePromptsWithNullAndYesFliesTheDefault) {
    ScratchDir scratch;
    ReplayResult r = runReplay({"--keys", "y", "--frames", "2", "--trace", scratch / "t.csv"}, scratch);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Could not find file (null)\nUse default airplane? (y/n): ");
    auto rows = csvRows(readFile(scratch / "t.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(cell(rows, 1, "zoom"), "256");
    EXPECT_EQ(cell(rows, 1, "pz"), "-1.79999995");   // the default airplane stands on the ice
}

TEST(ReplayTool, TraceHasTheHeaderAndOneRowPerPass) {
    auto rows = traceOf("y", 4);
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::string> header = {
        "frame", "px", "py", "pz", "vx", "vy", "vz", "speed", "nx", "ny", "nz", "rx", "ry", "rz",
        "ux", "uy", "uz", "throttle", "aileron", "elevator", "zoom", "dragFactor", "crashed",
        "airborne", "horizonY", "viewFromBelow", "noseFarther"};
    EXPECT_EQ(rows[0], header);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), header.size());
        EXPECT_EQ(rows[i][0], std::to_string(i - 1));
    }
}

// Rows of the trace = passes run: q or Esc ends the run after the pass that reads it.
struct FramesCase {
    const char* keys;
    long frames;
    std::size_t passes;
    const char* why;
};
const FramesCase framesCases[] = {
    {"y", 1, 1, "a single pass"},
    {"y", 9, 9, "as many passes as asked"},
    {"y q", 9, 9, "the key after the prompt's is the title's, which throws it away"},
    {"y @0 q", 9, 1, "q read in the first pass"},
    {"y @3 q", 9, 4, "q typed at the start of pass 3 is read in pass 3"},
    {"y @3 \\e", 9, 4, "\\e is Esc"},
    {"y @3 \\x71", 9, 4, "\\x71 is q"},
    {"y @3 \\x1b", 9, 4, "\\x1b is Esc"},
    {"y @3 \\sq", 9, 5, "\\s is a key of its own (a blank), one per pass"},
    {"y @3 \\\\q", 9, 5, "\\\\ is a backslash key"},
    {"y @3 \\0q", 9, 5, "\\0 is a zero byte; the q after it comes as its scan code"},
    {"y @3 Qqq", 9, 5, "upper-case Q is no command; two q's, the first one quits"},
    {"y @4 q @2 \\s\\s\\s", 9, 6, "@N in any order; keys wait in the queue in the order typed"},
    {"y @2 \\s @2 q", 9, 4, "two groups of one pass are typed in the script's order"},
    {"y @20 q", 9, 9, "keys after the last pass are never typed"},
    {"\\e", 9, 0, "Esc at the prompt declines the default airplane"},
};

TEST(ReplayTool, FramesAndKeyTiming) {
    for (const FramesCase& c : framesCases) {
        auto rows = traceOf(c.keys, c.frames);
        ASSERT_GE(rows.size(), 1u) << c.keys;
        EXPECT_EQ(rows.size() - 1, c.passes) << c.keys << ": " << c.why;
    }
}

TEST(ReplayTool, DefaultIsSixHundredPasses) {
    ScratchDir scratch;
    ReplayResult r = runReplay({"--keys", "y", "--trace", scratch / "t.csv", "--stats"}, scratch);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(csvRows(readFile(scratch / "t.csv")).size(), 601u);
    std::smatch m;
    EXPECT_TRUE(std::regex_search(r.err, m,
                                  std::regex("frames: 600, wall time: [0-9.]+ s, frames per second: [0-9.]+")))
        << r.err;
}

TEST(ReplayTool, KeysActInThePassTheyAreTypedAt) {
    // '8' pushes the elevator by 0.1 in the pass that reads it; one key a pass.
    auto rows = traceOf("y @2 88 @6 s", 8);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(cell(rows, 2, "elevator"), "0");
    EXPECT_EQ(cell(rows, 3, "elevator"), "0.10000000000000001");
    EXPECT_EQ(cell(rows, 4, "elevator"), "0.20000000000000001");
    EXPECT_EQ(cell(rows, 6, "throttle"), "0");
    EXPECT_EQ(cell(rows, 7, "throttle"), "1");
}

TEST(ReplayTool, PngWritesTheTitleAndEveryKthFrame) {
    ScratchDir scratch;
    std::filesystem::create_directory(scratch.path() / "pictures");
    ReplayResult r = runReplay({"--keys", "y", "--frames", "5", "--png", scratch / "pictures", "--every", "2"},
                               scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path() / "pictures"))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"title.png", "frame-000000.png", "frame-000002.png",
                                            "frame-000004.png"}));

    Picture title, frame;
    ASSERT_TRUE(readPicture(scratch / "pictures/title.png", title));
    ASSERT_TRUE(readPicture(scratch / "pictures/frame-000000.png", frame));
    EXPECT_EQ(title.width, 640u);
    EXPECT_EQ(title.height, 350u);
    EXPECT_EQ(frame.width, 640u);
    EXPECT_EQ(frame.height, 350u);

    // The title as shown while it waits for its key: black outside the two panels, dark grey left,
    // light grey right, the red ellipse behind the title lines.
    auto black = title.at(50, 175), darkGrey = title.at(150, 240), lightGrey = title.at(530, 100),
         red = title.at(192, 80);
    EXPECT_EQ(black, title.at(600, 10));
    EXPECT_NE(black, darkGrey);
    EXPECT_NE(black, lightGrey);
    EXPECT_NE(darkGrey, lightGrey);
    EXPECT_NE(red, lightGrey);
    EXPECT_EQ(black, (std::array<int, 3>{0, 0, 0}));

    // A frame: colour 0 now shows as light grey (sky and ice), the panel is red.
    EXPECT_EQ(frame.at(5, 345), lightGrey);
    EXPECT_EQ(frame.at(630, 5), lightGrey);
    EXPECT_EQ(frame.at(340, 12), red);   // the stick cross's vertical arm
}

TEST(ReplayTool, PngWithoutEveryWritesEachFrame) {
    ScratchDir scratch;
    ReplayResult r = runReplay({"--keys", "y @1 q", "--png", scratch.path().string()}, scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(scratch / "title.png"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "frame-000000.png"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "frame-000001.png"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "frame-000002.png"));
}

TEST(ReplayTool, WithoutTheJoystickOptionNoJoystickCanBeRead) {
    // The airplane file turns the joystick on, but nothing answers: the calibration switches it
    // off and the controls stay the keyboard's.
    ScratchDir scratch;
    ReplayResult r = runReplay({joystickPlane, "--frames", "2", "--trace", scratch / "t.csv"}, scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = csvRows(readFile(scratch / "t.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(cell(rows, 1, "elevator"), "0");
}

TEST(ReplayTool, JoystickReadingsTakeEffectFromTheirPass) {
    ScratchDir scratch;
    // Calibrated at (50, 50): centre X 50, centre Y 42. From pass 2 the stick is 32 counts forward of
    // the calibration point, full throttle, button 1 held; from pass 4 no reading succeeds.
    ReplayResult r = runReplay({joystickPlane, "--frames", "6", "--trace", scratch / "t.csv", "--joystick",
                                "50,50,60,1,1 @2 50,10,0,0,1 @4 off"},
                               scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = csvRows(readFile(scratch / "t.csv"));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(cell(rows, 1, "elevator"), "-0.20000000000000001");   // at rest: (42 - 50) / 40
    EXPECT_EQ(cell(rows, 1, "throttle"), "0");
    EXPECT_EQ(cell(rows, 2, "zoom"), "256");
    EXPECT_EQ(cell(rows, 3, "elevator"), "0.80000000000000004");    // (42 - 10) / 40
    EXPECT_EQ(cell(rows, 3, "throttle"), "1");
    EXPECT_EQ(cell(rows, 3, "zoom"), "384");                        // button 1 held: times 1.5
    EXPECT_EQ(cell(rows, 4, "zoom"), "576");
    EXPECT_EQ(cell(rows, 5, "zoom"), "576");                        // no reading: nothing changes
    EXPECT_EQ(cell(rows, 6, "elevator"), "0.80000000000000004");
}

}  // namespace
