// test_recorder.cpp -- flight recordings: written by aerovant-replay --record, replayed and checked by
// --flight (the same trace, the same file again), hand edits found and named by their first failing
// check, parse errors named by their line, the airplane kept byte for byte, the file written as the
// flight goes, and the desktop program's command line.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "airplane/airplanefile.h"
#include "support/fixture.h"
#include "flight/state.h"
#include "shell/arguments.h"
#include "shell/program.h"
#include "shell/recorder.h"
#include "test_replay_run.h"

namespace {

const std::string sourceDir = AEROVANT_SOURCE_DIR;
const std::string defaultPlane = sourceDir + "/planes/default.txt";
const std::string gliderPlane = sourceDir + "/planes/glider.txt";
const std::string joystickPlane = sourceDir + "/tests/golden/joystick.plane";

// A flight of the default airplane: full throttle, pull up, level off, zoom in, roll, then q.
const char* const sportyKeys = "x @1 s @120 2 @121 2 @122 2 @123 2 @124 2 @125 2 @165 8 @166 8 @200 + @230 4 @260 5 @299 q";

struct RoundTripCase {
    const char* name;
    std::vector<std::string> flight;   // the replay tool's arguments (airplane, scripts, --frames)
};

const RoundTripCase roundTrips[] = {
    {"KeysEndingInQ", {defaultPlane, "--keys", sportyKeys}},
    {"StoppedByTheFrameLimit", {gliderPlane, "--keys", "x @30 2 @31 2 @90 8", "--frames", "200"}},
    // The title takes only the 0 of a two-byte key; the scan code waits for pass 0. Every escape.
    {"TwoByteKeysAndEscapes", {defaultPlane, "--keys", "\\0H @3 \\s @4 \\\\ @5 \\xe9 @6 @ @7 \\x7f @9 \\e", "--frames", "30"}},
    {"NoAirplaneFileThePromptAnswered", {"--keys", "y t @2 s @70 2222", "--frames", "130"}},
    {"JoystickChangesButtonsAndFailures",
     {joystickPlane, "--keys", "t @50 j @52 j @140 +", "--frames", "200", "--joystick",
      "50,50,60,1,1 @10 50,10,0,1,1 @40 off @45 48,60,30,0,1 @51 30,70,20,1,0 @90 50,42,0,0,0"}},
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// A script becomes a recording, which replays to the very same trace and, recorded again, to the very
// same file.
TEST_P(RoundTrip, RecordingReplaysToTheSameTraceAndTheSameRecording) {
    ScratchDir scratch;
    std::vector<std::string> args = GetParam().flight;
    for (const char* extra : {"--trace", "--record"}) {
        args.push_back(extra);
        args.push_back(scratch / (std::string(extra) == "--trace" ? "flown.csv" : "flown.flight"));
    }
    ReplayResult flown = runReplay(args, scratch);
    ASSERT_EQ(flown.status, 0) << flown.err;

    ReplayResult replayed = runReplay({"--flight", scratch / "flown.flight", "--trace", scratch / "replayed.csv",
                                       "--record", scratch / "replayed.flight"},
                                      scratch);
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.err.find("the flight replays exactly"), std::string::npos) << replayed.err;
    const std::string trace = readFile(scratch / "flown.csv");
    EXPECT_GT(trace.size(), 1000u);
    EXPECT_TRUE(trace == readFile(scratch / "replayed.csv")) << "the traces differ";
    EXPECT_EQ(readFile(scratch / "flown.flight"), readFile(scratch / "replayed.flight"));
}

INSTANTIATE_TEST_SUITE_P(Recorder, RoundTrip, testing::ValuesIn(roundTrips),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// Replaces the first match of a pattern in the recording.
std::string edited(const std::string& text, const std::string& pattern, const std::string& replacement) {
    return std::regex_replace(text, std::regex(pattern), replacement, std::regex_constants::format_first_only);
}

struct EditCase {
    bool joystick;             // in the recording of the joystick flight, not of sportyKeys
    const char* what;
    const char* pattern;
    const char* replacement;
    const char* verdict;       // what the replay says on standard error
};

const EditCase edits[] = {
    {false, "one key changed", "keys @122 2", "keys @122 8", "the check after pass 179 failed"},
    {false, "a key that only zooms", "keys @200 \\+", "keys @200 -", "the check after pass 239 failed"},
    {false, "a key moved by one pass", "keys @230 4", "keys @231 4", "the check after pass 239 failed"},
    {false, "a key removed", "keys @1 s\n", "", "the check after pass 59 failed"},
    {false, "an airplane value", "airplane 0.01 ", "airplane 0.02 ", "the check after pass 59 failed"},
    {false, "a quit typed early", "keys @165 8", "keys @165 q", "it ended after pass 165, before the check after pass 179"},
    {false, "the quit removed", "keys @299 q\n", "", "the check after pass 299 failed"},
    {false, "a check value", "(check @119 )[0-9a-f]{16}", "$1abcdef0123456789", "the check after pass 119 failed"},
    {false, "the end value", "(end 300 )[0-9a-f]{16}", "$1abcdef0123456789", "the end state after pass 299 differs"},
    // Taken at a new calibration: only the centre moves with it, which shows from the next reading on.
    {true, "a joystick reading", "joystick @52 30,70,20,1,0", "joystick @52 30,71,20,1,0", "the check after pass 119 failed"},
    {true, "a joystick button", "joystick @90 50,42,0,0,0", "joystick @90 50,42,0,1,0", "the check after pass 119 failed"},
    {true, "the calibration", "joystick 50,50,60,1,1", "joystick 51,50,60,1,1", "the check after pass 59 failed"},
};

// A recording edited by hand is found by its check values; the replay names the first failing pass
// and exits with status 1.
TEST(Recorder, HandEditsAreFoundAndTheFirstFailingPassNamed) {
    ScratchDir scratch;
    ReplayResult flown = runReplay({defaultPlane, "--keys", sportyKeys, "--record", scratch / "flown.flight"}, scratch);
    ASSERT_EQ(flown.status, 0) << flown.err;
    std::vector<std::string> joystickFlight = roundTrips[4].flight;
    joystickFlight.insert(joystickFlight.end(), {"--record", scratch / "joystick.flight"});
    flown = runReplay(joystickFlight, scratch);
    ASSERT_EQ(flown.status, 0) << flown.err;
    const std::string sporty = readFile(scratch / "flown.flight");
    ASSERT_NE(sporty.find("\nend 300 "), std::string::npos) << sporty;
    for (const EditCase& e : edits) {
        const std::string recording = e.joystick ? readFile(scratch / "joystick.flight") : sporty;
        const std::string changed = edited(recording, e.pattern, e.replacement);
        ASSERT_NE(changed, recording) << e.what << ": the pattern is not in the recording";
        writeFile(scratch / "edited.flight", changed);
        ReplayResult r = runReplay({"--flight", scratch / "edited.flight", "--frames", "600"}, scratch);
        EXPECT_EQ(r.status, 1) << e.what << ": " << r.err;
        EXPECT_NE(r.err.find(e.verdict), std::string::npos) << e.what << ": " << r.err;
    }
}

struct ParseErrorCase {
    const char* text;
    const char* error;
};

constexpr const char* header = "aerovant-recording 1\nairplane-file a.txt\nairplane 0.005\n";

const ParseErrorCase parseErrors[] = {
    {"", "line 1: not a flight recording"},
    {"aerovant-recording 2\n", "line 1: not a flight recording"},
    {"# a comment\n\naerovant-recording 1\n", "line 3: no airplane"},
    {"aerovant-recording 1\nairplane 0.005\n", "line 2: an airplane line without 'airplane-file'"},
    {"aerovant-recording 1\nairplane-missing\nairplane-file b\n", "line 3: a second airplane"},
    {"aerovant-recording 1\nairplane-file a\nairplane-last 1\nairplane 2\n", "line 4: an airplane line after"},
    {"aerovant-recording 1\nairplane-file a\nairplane 0.0\\q5\n", "line 3: bad escape"},
    {"aerovant-recording 1\nairplane-file a\nairplane 0.0\\x5\n", "line 3: bad escape"},
    {"aerovant-recording 1\nairplane-file a\nairplanes 1\n", "line 3: unknown line 'airplanes'"},
    {"aerovant-recording 1\nairplane-file a\ntitle-seconds soon\n", "line 3: bad title-seconds"},
    {"aerovant-recording 1\nairplane-file a\n\nkeys @1 8\n\nkeys @2 \\q\nkeys @3 8\n", "line 6: bad escape \\q"},
    {"aerovant-recording 1\nairplane-file a\njoystick 50,50,60,1,1\njoystick @3 50,50\n", "line 4: bad joystick reading"},
    // The reading of an @N may stand on the next line; missing, the line of the @N is named.
    {"aerovant-recording 1\nairplane-file a\njoystick @3\njoystick 1,2,3,1,1\njoystick @4\n", "line 5: joystick @4 has no reading"},
    {"aerovant-recording 1\nairplane-file a\njoystick-later 3 1,2,3,1,1\n", "line 3: bad joystick-later"},
    {"aerovant-recording 1\nairplane-file a\njoystick-later @3 1,2,3\n", "line 3: bad joystick-later"},
    {"aerovant-recording 1\nairplane-file a\njoystick-later @3 off\njoystick-later @3 off\n", "line 4: joystick-later lines out of order"},
    {"aerovant-recording 1\nairplane-file a\ncheck @59 0123\n", "line 3: bad check"},
    {"aerovant-recording 1\nairplane-file a\ncheck 59 0123456789abcdef\n", "line 3: bad check"},
    {"aerovant-recording 1\nairplane-file a\ncheck @59 0123456789abcdeg\n", "line 3: bad check"},
    {"aerovant-recording 1\nairplane-file a\ncheck @59 0123456789abcdef\ncheck @59 0123456789abcdef\n", "line 4: checks out of order"},
    {"aerovant-recording 1\nairplane-file a\ncheck @59 0123456789abcdef\nend 59 0123456789abcdef\n", "line 4: the end before a check"},
    {"aerovant-recording 1\nairplane-file a\nend 5 0123456789abcdef\nkeys @6 q\n", "line 4: a line after the end"},
    {"aerovant-recording 1\nairplane-file a\nend five 0123456789abcdef\n", "line 3: bad end"},
};

TEST(Recorder, ParseErrorsNameTheLine) {
    for (const ParseErrorCase& c : parseErrors) {
        Recording r;
        std::string error;
        EXPECT_FALSE(parseRecording(c.text, r, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nfor: " << c.text;
    }
    // A bad reading deep in a long recording (a stick that moved on every pass of five minutes) is
    // named as quickly as a good recording is read.
    std::string longFlight = header;
    for (int pass = 1; pass < 18000; ++pass)
        longFlight += "joystick @" + std::to_string(pass) + (pass == 15000 ? " 40,50,6x,1,1\n" : " 40,50,60,1,1\n");
    Recording r;
    std::string error;
    EXPECT_FALSE(parseRecording(longFlight, r, error));
    EXPECT_EQ(error.rfind("line 15003: bad joystick reading '40,50,6x,1,1'", 0), 0u) << error;
    EXPECT_TRUE(parseRecording(std::string(header) + "keys y\nkeys @3 8\r\njoystick off\nend 4 0123456789abcdef\n", r, error))
        << error;
    EXPECT_EQ(r.keys.beforeStart, "y");
    ASSERT_EQ(r.keys.groups.size(), 1u);   // a CR LF line end is a line end
    EXPECT_EQ(r.keys.groups[0].bytes, "8");
}

// Pass numbers beyond a day of flight are refused, naming the line: a replay of them would run for
// ever. A day itself is still read.
TEST(Recorder, PassNumbersBeyondADayAreRefusedWithTheirLine) {
    const std::string last = std::to_string(maxRecordedPasses - 1), beyond = std::to_string(maxRecordedPasses);
    const struct {
        std::string line;
        bool read;
    } cases[] = {
        {"end " + beyond + " 0123456789abcdef", true},
        {"end " + std::to_string(maxRecordedPasses + 1) + " 0123456789abcdef", false},
        {"end 999999999999999999 0123456789abcdef", false},
        {"end 99999999999999999999999 0123456789abcdef", false},
        {"keys @" + last + " q", true},
        {"keys @999999999999999999 q", false},
        {"keys @3 a @" + beyond + " q", false},
        {"joystick @" + beyond + " off", false},
        {"joystick-later @" + beyond + " off", false},
        {"check @" + last + " 0123456789abcdef", true},
        {"check @" + beyond + " 0123456789abcdef", false},
    };
    for (const auto& c : cases) {
        Recording r;
        std::string error;
        EXPECT_EQ(parseRecording(std::string(header) + "keys y\n" + c.line + "\n", r, error), c.read) << c.line;
        if (c.read) {
            EXPECT_LE(recordedPasses(r), maxRecordedPasses) << c.line;
        } else {
            EXPECT_EQ(error.rfind("line 5: pass ", 0), 0u) << c.line << ": " << error;
            EXPECT_NE(error.find("24 hours"), std::string::npos) << error;
        }
    }
}

// What a recording holds is bounded as what the writer writes is: an airplane of at most 64 KiB, a
// key script of at most 64 MiB, no line of more than 1 MiB (read from a file).
TEST(Recorder, WhatARecordingHoldsIsBounded) {
    std::string airplane = "aerovant-recording 1\nairplane-file a.txt\n";
    for (int line = 0; line < 1100; ++line) airplane += "airplane " + std::string(60, 'x') + "\n";
    Recording r;
    std::string error;
    EXPECT_FALSE(parseRecording(airplane, r, error));
    EXPECT_NE(error.find("an airplane file longer than 65536 bytes"), std::string::npos) << error;

    ScratchDir scratch;
    writeFile(scratch / "long.flight", std::string(header) + "# " + std::string(maxRecordingLine, 'x') + "\n");
    EXPECT_FALSE(readRecording(scratch / "long.flight", r, error));
    EXPECT_NE(error.find("long.flight:4: a line longer than"), std::string::npos) << error;
}

// A recording cut inside a line (a full disk, a power loss) loses that line only: the line without a
// line end is left out and told, and the flight replays as cut short, as far as it was written.
TEST(Recorder, ALastLineWithoutItsLineEndIsLeftOut) {
    const std::string flight = std::string(header) + "keys y\nkeys @5 8\nkeys @200 5\ncheck @59 0123456789abcdef\n";
    const struct {
        std::string tail;          // what follows the whole lines
        long passes;               // the replay's length
    } cases[] = {
        {"key", 200 + 1},          // a cut word would be an unknown line
        {"keys @20", 200 + 1},     // a cut pass number would be another pass
        {"keys @292 5", 200 + 1},  // a whole line but for its line end is cut too
        {"end 301 0123456789abcdef", 200 + 1},
        {"\r", 200 + 1},
    };
    for (const auto& c : cases) {
        Recording r;
        std::string error;
        ASSERT_TRUE(parseRecording(flight + c.tail, r, error)) << c.tail << ": " << error;
        EXPECT_EQ(r.cutLine, 8) << c.tail;
        EXPECT_FALSE(r.hasEnd);
        ASSERT_EQ(r.keys.groups.size(), 2u) << c.tail;
        EXPECT_EQ(r.keys.groups.back().frame, 200);
        EXPECT_EQ(recordedPasses(r), c.passes);
        EXPECT_NE(cutLineNote(r, "f.flight").find("f.flight:8: the last line has no line end"), std::string::npos)
            << cutLineNote(r, "f.flight");
    }
    Recording whole;
    std::string error;
    ASSERT_TRUE(parseRecording(flight + "end 301 0123456789abcdef\n", whole, error)) << error;
    EXPECT_EQ(whole.cutLine, 0);
    EXPECT_EQ(cutLineNote(whole, "f.flight"), "");
    EXPECT_TRUE(whole.hasEnd);
}

TEST(Recorder, TheToolNamesTheFileAndLineOfABadRecordingAndExitsWithTwo) {
    ScratchDir scratch;
    writeFile(scratch / "bad.flight", std::string(header) + "keys @1 8\nkeys @2 \\q\n");
    ReplayResult r = runReplay({"--flight", scratch / "bad.flight"}, scratch);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(scratch / "bad.flight:5: bad escape"), std::string::npos) << r.err;
    r = runReplay({"--flight", scratch / "none.flight"}, scratch);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read the recording"), std::string::npos) << r.err;
    r = runReplay({defaultPlane, "--keys", "q", "--record", scratch / "no-dir/x.flight"}, scratch);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write the recording"), std::string::npos) << r.err;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{defaultPlane, "--flight", "f"}, {"--flight", "f", "--keys", "q"},
          {"--flight", "f", "--joystick", "off"}}) {
        r = runReplay(args, scratch);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("--flight replays the recording's own"), std::string::npos) << r.err;
    }
}

// The airplane is kept byte for byte, whatever it holds: a replay flies exactly what was read.
TEST(Recorder, TheAirplaneIsKeptByteForByte) {
    ScratchDir scratch;
    const std::string bytes[] = {
        "",
        "0.005\n0.01\n",
        "0.006 \\ back\\slash \t\n0.01\r\n\r\nF",                   // CR LF, blanks at the end, no last line end
        std::string("0.007\x01\x7f\xff caf\xc3\xa9\n", 16) + "\n\n",  // control and high bytes, empty lines
    };
    for (const std::string& b : bytes) {
        writeFile(scratch / "plane.txt", b);
        std::string error;
        ASSERT_TRUE(startRecording((scratch / "kept.flight").c_str(), (scratch / "plane.txt").c_str(), "my plane.txt",
                                   false, false, error))
            << error;
        ASSERT_TRUE(finishRecording());
        Recording r;
        ASSERT_TRUE(readRecording(scratch / "kept.flight", r, error)) << error;
        EXPECT_FALSE(r.airplaneMissing);
        EXPECT_EQ(r.airplaneName, "my plane.txt");
        EXPECT_EQ(r.airplane, b);
        // The program reads the very bytes, from memory: no file is written for it.
        std::string name;
        ASSERT_TRUE(airplaneForReplay(r, name, error)) << error;
        EXPECT_EQ(name, "my plane.txt");
        std::FILE* const file = openAirplaneFile(name.c_str());
        ASSERT_NE(file, nullptr);
        std::string read(b.size() + 1, '\0');
        read.resize(std::fread(read.data(), 1, read.size(), file));
        std::fclose(file);
        airplaneFromMemory = nullptr;
        EXPECT_EQ(read, b);
    }
    // Only a regular file is an airplane file: a directory or a FIFO (not opened, so nothing of it is
    // read here) count as missing, as for the program.
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    std::string error;
    for (const char* name : {"", "no-such-file", "fifo"}) {
        const std::string missing = *name ? scratch / name : scratch.path().string();
        ASSERT_TRUE(startRecording((scratch / "missing.flight").c_str(), missing.c_str(), nullptr, false, false, error));
        ASSERT_TRUE(finishRecording());
        Recording r;
        ASSERT_TRUE(readRecording(scratch / "missing.flight", r, error)) << error;
        EXPECT_TRUE(r.airplaneMissing);
        EXPECT_EQ(r.airplaneName, missing);
        std::string path = "x";
        ASSERT_TRUE(airplaneForReplay(r, path, error));
        EXPECT_EQ(path, "");
    }
}

// A recording edited by hand may write its escapes' hex digits in capitals: the same bytes.
TEST(Recorder, EscapesReadInEitherCase) {
    ScratchDir scratch;
    const std::string bytes = std::string("0.007\x01\x7f\xff\xc3\xa9\x1b\n", 11);
    writeFile(scratch / "plane.txt", bytes);
    std::string error;
    ASSERT_TRUE(startRecording((scratch / "kept.flight").c_str(), (scratch / "plane.txt").c_str(), "plane.txt",
                               false, false, error))
        << error;
    ASSERT_TRUE(finishRecording());
    const std::string lower = readFile(scratch / "kept.flight");
    std::string upper = lower;
    for (std::size_t at = upper.find("\\x"); at != std::string::npos; at = upper.find("\\x", at + 1))
        for (std::size_t k = at + 2; k < at + 4; ++k) upper[k] = static_cast<char>(std::toupper(upper[k]));
    ASSERT_NE(upper, lower);
    writeFile(scratch / "upper.flight", upper);
    Recording r;
    ASSERT_TRUE(readRecording(scratch / "upper.flight", r, error)) << error;
    EXPECT_EQ(r.airplane, bytes);
}

// A recording is never written over the airplane file it is to keep, by the same name or another.
TEST(Recorder, TheRecordingIsNotWrittenOverTheAirplaneFile) {
    ScratchDir scratch;
    const std::string plane = scratch / "plane.txt", link = scratch / "link.txt";
    writeFile(plane, "0.005\n");
    ASSERT_EQ(symlink(plane.c_str(), link.c_str()), 0);
    for (const std::string& recording : {plane, link, (scratch.path() / "." / "plane.txt").string()}) {
        std::string error;
        EXPECT_FALSE(startRecording(recording.c_str(), plane.c_str(), nullptr, false, false, error)) << recording;
        EXPECT_NE(error.find("is the airplane file"), std::string::npos) << error;
        EXPECT_EQ(readFile(plane), "0.005\n");
    }
}

// Written as the flight goes: after each second of passes the checks so far are in the file, so a
// crash loses at most the last second.
TEST(Recorder, TheFileHoldsEachSecondOfTheFlightAsItGoes) {
    restoreProgramStart();
    ScratchDir scratch;
    static std::string path;
    static std::string seenAt130;
    path = scratch / "live.flight";
    seenAt130.clear();
    std::string error;
    ASSERT_TRUE(startRecording(path.c_str(), defaultPlane.c_str(), nullptr, false, false, error)) << error;
    frameHooks = FrameHooks{recordBeforePass, nullptr, [](long pass) {
                                recordAfterPass(pass);
                                if (pass == 130) seenAt130 = readFile(path);
                                if (pass == 150) quitRequested = 1;
                            }};
    typeKeys("t");
    char program[] = "aerovant";
    std::string plane = defaultPlane;
    char* argv[] = {program, plane.data(), nullptr};
    EXPECT_EQ(runProgram(2, argv), 0);
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};
    EXPECT_TRUE(finishRecording());
    EXPECT_NE(seenAt130.find("\ncheck @59 "), std::string::npos) << seenAt130;
    EXPECT_NE(seenAt130.find("\ncheck @119 "), std::string::npos) << seenAt130;
    EXPECT_EQ(seenAt130.find("\nend "), std::string::npos) << seenAt130;
    EXPECT_NE(readFile(path).find("\nend 151 "), std::string::npos);
}

// The pass whose 'j' switches the joystick on reads it twice (the calibration, then the stick). When
// the stick moved in between, the later reading is recorded too, and a replay gives each in its turn.
namespace twoReadings {
long pass = -1;
int readsInPass = 0;
double elevatorAt40 = 0;
JoystickReading reading() {
    const bool moved = pass == 40 && readsInPass++ > 0;   // after the calibration of pass 40
    JoystickReading r;
    r.present = true;
    r.ax = 50;
    r.ay = moved ? 30 : 50;
    r.by = moved ? 0 : 60;
    return r;
}
}  // namespace twoReadings

TEST(Recorder, AStickMovedBetweenTheTwoReadingsOfAPassReplaysExactly) {
    restoreProgramStart();
    ScratchDir scratch;
    const std::string path = scratch / "two.flight";
    std::string error;
    ASSERT_TRUE(startRecording(path.c_str(), joystickPlane.c_str(), nullptr, false, false, error)) << error;
    joystickPlayed = twoReadings::reading;
    frameHooks = FrameHooks{[](long pass) {
                                twoReadings::pass = pass;
                                twoReadings::readsInPass = 0;
                                if (pass == 30 || pass == 40) typeKeys("j");   // off, and on again
                                recordBeforePass(pass);
                            },
                            nullptr, [](long pass) {
                                recordAfterPass(pass);
                                if (pass == 40) twoReadings::elevatorAt40 = elevator;
                                if (pass == 99) quitRequested = 1;
                            }};
    typeKeys("t");
    char program[] = "aerovant";
    std::string plane = joystickPlane;
    char* argv[] = {program, plane.data(), nullptr};
    EXPECT_EQ(runProgram(2, argv), 0);
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};
    joystickPlayed = nullptr;
    EXPECT_TRUE(finishRecording());
    EXPECT_DOUBLE_EQ(twoReadings::elevatorAt40, 0.3);   // centre 50 - 8, stick at 30: (42 - 30) / 40

    const std::string text = readFile(path);
    EXPECT_NE(text.find("\nkeys @40 j\njoystick-later @40 50,30,0,1,1\n"), std::string::npos) << text;
    ReplayResult r = runReplay({"--flight", path, "--record", scratch / "again.flight"}, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the flight replays exactly"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(scratch / "again.flight"), text);
}

// The program's own exits close the recording too: the prompt declined ends it after no pass.
TEST(Recorder, TheProgramsOwnExitEndsTheRecording) {
    ScratchDir scratch;
    ReplayResult r = runReplay({"--keys", "n", "--record", scratch / "declined.flight"}, scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = readFile(scratch / "declined.flight");
    EXPECT_NE(text.find("\nairplane-missing\nkeys n\nend 0 "), std::string::npos) << text;
    r = runReplay({"--flight", scratch / "declined.flight"}, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the flight replays exactly"), std::string::npos) << r.err;
}

// A replay writes no file for the recorded airplane: nothing is left in the temporary directory,
// however the replay ends (here by SIGTERM in the middle).
TEST(Recorder, AReplayLeavesNoTemporaryFile) {
    ScratchDir scratch, temporary;
    // A day of flight, far longer than the moment the replay is given.
    const std::string flight = scratch / "long.flight";
    writeFile(flight, std::string(header) + "keys t\nkeys @2 s\nend " + std::to_string(maxRecordedPasses) + " 0123456789abcdef\n");
    // The replays started here have the scratch directory as their temporary directory.
    struct TemporaryDirectory {
        std::string saved;
        bool had;
        explicit TemporaryDirectory(const std::string& path) : had(std::getenv("TMPDIR") != nullptr) {
            if (had) saved = std::getenv("TMPDIR");
            setenv("TMPDIR", path.c_str(), 1);
        }
        ~TemporaryDirectory() {
            if (had) setenv("TMPDIR", saved.c_str(), 1);
            else unsetenv("TMPDIR");
        }
    } inScratch(temporary.path().string());
    const pid_t pid = startReplay({"--flight", flight});
    ASSERT_GT(pid, 0);
    usleep(300000);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the replay ran to its end before the signal: " << status;
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
    ReplayResult part = runReplay({"--flight", flight, "--frames", "10"}, scratch);
    EXPECT_EQ(part.status, 0) << part.err;
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

// Every way the program can be ended from outside that leaves it a chance closes the recording: the
// lines so far and the end line are written, and the recording replays exactly as far as it went.
TEST(Recorder, ASignalThatEndsTheProgramClosesTheRecording) {
    for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchDir scratch;
        const std::string flight = scratch / "killed.flight";
        const pid_t pid = startReplay({defaultPlane, "--keys", "t @2 s @40 2222 @90 4", "--frames", "5000000", "--record", flight});
        ASSERT_GT(pid, 0);
        // Well into the flight: some seconds of passes are written.
        for (int wait = 0; wait < 1500 && readFile(flight).find("\ncheck @299 ") == std::string::npos; ++wait)
            usleep(20000);
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        const std::string text = readFile(flight);
        EXPECT_TRUE(std::regex_search(text, std::regex("\ncheck @[0-9]+ [0-9a-f]{16}\n(keys @[0-9]+ .*\n)*end [0-9]+ [0-9a-f]{16}\n$")))
            << text.substr(text.size() > 300 ? text.size() - 300 : 0);
        ReplayResult r = runReplay({"--flight", flight}, scratch);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("the flight replays exactly"), std::string::npos) << r.err;
    }
}

// The recorder writes whole lines: each write to the recording ends with a line end, so that a write
// cut short (a full disk) or a crash cuts at most the last line. Seen with strace, where it is there.
TEST(Recorder, EveryWriteEndsWithALineEnd) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is missing";
    ScratchDir scratch;
    // A long airplane file and many keys: more than a stdio buffer between two writes.
    std::string plane = readFile(defaultPlane);
    for (int line = 0; line < 400; ++line) plane += "a comment line of the airplane file, number " + std::to_string(line) + "\n";
    writeFile(scratch / "long.txt", plane);
    std::string keys = "t @2 s";
    for (int pass = 3; pass < 600; ++pass) keys += " @" + std::to_string(pass) + (pass % 2 ? " 2" : " 8");
    writeFile(scratch / "keys.txt", keys);
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=write -s 1000000 -xx -o " + scratch / "strace.log" + " " +
                                builtReplayShellCommand() + " " + scratch / "long.txt" + " --keys-file " +
                                scratch / "keys.txt" + " --frames 600 --record " + scratch / "whole.flight";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_NE(readFile(scratch / "whole.flight").find("\nend 600 "), std::string::npos);
    // The recording's descriptor: the one its first line goes to.
    std::istringstream log(readFile(scratch / "strace.log"));
    const std::string first = "\\x61\\x65\\x72\\x6f\\x76\\x61\\x6e\\x74\\x2d\\x72\\x65\\x63";   // "aerovant-rec"
    std::string line, fd;
    int writes = 0;
    while (std::getline(log, line)) {
        const std::size_t open = line.find("write(");
        if (open == std::string::npos) continue;
        const std::string thisFd = line.substr(open + 6, line.find(',', open) - open - 6);
        if (fd.empty() && line.find("\"" + first) != std::string::npos) fd = thisFd;
        if (thisFd != fd) continue;
        ++writes;
        EXPECT_NE(line.find("\\x0a\", "), std::string::npos) << line.substr(0, 200);
    }
    EXPECT_GE(writes, 3);
}

// The example in docs/ was flown in the window with the keyboard; it keeps replaying exactly.
TEST(Recorder, TheExampleRecordingReplaysExactly) {
    ScratchDir scratch;
    ReplayResult r = runReplay({"--flight", sourceDir + "/docs/example.flight"}, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the flight replays exactly"), std::string::npos) << r.err;
}

struct ArgumentsCase {
    std::vector<const char*> args;   // after the program's name
    const char* error;               // empty: accepted
    const char* airplane;            // when accepted: the airplane file ("" none)
    const char* record;
    const char* play;
    const char* controls = "";       // --controls FILE ("" none)
    bool setup = false;              // --setup-controls
};

const ArgumentsCase argumentCases[] = {
    {{}, "", "", "", ""},
    {{"plane.txt"}, "", "plane.txt", "", ""},
    {{"plane.txt", "--record", "f.flight"}, "", "plane.txt", "f.flight", ""},
    {{"--record", "f.flight"}, "", "", "f.flight", ""},
    {{"--play", "f.flight"}, "", "", "", "f.flight"},
    {{"--play", "f.flight", "--pause-at", "90", "--pause-at", "30"}, "", "", "", "f.flight"},
    {{"./--help"}, "", "./--help", "", ""},
    {{"-"}, "", "-", "", ""},
    {{"plane.txt", "other.txt"}, "unexpected argument 'other.txt'", "", "", ""},
    {{"plane.txt", "--bogus"}, "unknown option '--bogus'", "", "", ""},
    {{"-x"}, "unknown option '-x'", "", "", ""},
    {{"plane.txt", "--record"}, "option --record needs a value", "", "", ""},
    {{"plane.txt", "--record", ""}, "option --record needs a value", "", "", ""},
    {{"plane.txt", "--record", "a", "--record", "b"}, "option --record given twice", "", "", ""},
    {{"plane.txt", "--play", "f"}, "--play flies the recording's own airplane", "", "", ""},
    {{"--play", "f", "--record", "g"}, "--play flies the recording's own airplane", "", "", ""},
    {{"--play", "f", "--pause-at", "-1"}, "bad pass '-1' for --pause-at", "", "", ""},
    {{"plane.txt", "--pause-at", "5"}, "--pause-at is for --play", "", "", ""},
    {{"--help", "plane.txt"}, "--help is given alone", "", "", ""},
    {{"plane.txt", "--version"}, "--version is given alone", "", "", ""},
    {{"plane.txt", "--controls", "c.txt", "--record", "f"}, "", "plane.txt", "f", "", "c.txt"},
    {{"--controls", "c.txt"}, "", "", "", "", "c.txt"},
    {{"--setup-controls"}, "", "", "", "", "", true},
    {{"--setup-controls", "--controls", "c.txt"}, "", "", "", "", "c.txt", true},
    {{"--setup-controls", "plane.txt"}, "unexpected argument 'plane.txt': --setup-controls takes no airplane", "", "", ""},
    {{"plane.txt", "--setup-controls"}, "--setup-controls comes first", "", "", ""},
    {{"--setup-controls", "--record", "f"}, "--setup-controls takes only --controls", "", "", ""},
    {{"--play", "f", "--controls", "c.txt"}, "not with --controls", "", "", ""},
    {{"plane.txt", "--controls", "a", "--controls", "b"}, "option --controls given twice", "", "", ""},
    // A value after '=', the same as the next argument; '=' only splits an option.
    {{"plane.txt", "--record=f.flight", "--controls=c=d.txt"}, "", "plane.txt", "f.flight", "", "c=d.txt"},
    {{"--play=f.flight"}, "", "", "", "f.flight"},
    {{"a=b.txt"}, "", "a=b.txt", "", ""},
    {{"plane.txt", "--record="}, "option --record needs a value", "", "", ""},
    {{"--setup-controls=x"}, "option --setup-controls takes no value", "", "", ""},
    {{"plane.txt", "--version=2"}, "option --version takes no value", "", "", ""},
    // An unknown option: one line, the nearest option when it is a slip, and where to look.
    {{"plane.txt", "--hlep"}, "unknown option '--hlep'; did you mean '--help'? Try 'aerovant --help'.", "", "", ""},
    {{"plane.txt", "--recrod=f"}, "unknown option '--recrod=f'; did you mean '--record'? Try", "", "", ""},
    {{"plane.txt", "--plya", "f"}, "did you mean '--play'?", "", "", ""},
    {{"plane.txt", "--setup-control"}, "did you mean '--setup-controls'?", "", "", ""},
    {{"plane.txt", "--zoom"}, "unknown option '--zoom'. Try 'aerovant --help'.", "", "", ""},
    {{"-x"}, "unknown option '-x'. Try 'aerovant --help'.", "", "", ""},
};

TEST(DesktopArguments, AirplaneFirstThenOptions) {
    for (const ArgumentsCase& c : argumentCases) {
        std::vector<const char*> argv = {"aerovant"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        DesktopArguments a;
        std::string error;
        const bool ok = parseDesktopArguments(static_cast<int>(argv.size()), argv.data(), a, error);
        std::string line;
        for (const char* s : c.args) line += std::string(s) + " ";
        if (*c.error != '\0') {
            EXPECT_FALSE(ok) << line;
            EXPECT_NE(error.find(c.error), std::string::npos) << line << ": " << error;
            continue;
        }
        ASSERT_TRUE(ok) << line << ": " << error;
        EXPECT_EQ(a.hasAirplane ? a.airplane : "", c.airplane) << line;
        EXPECT_EQ(a.hasRecord ? a.recordFile : "", c.record) << line;
        EXPECT_EQ(a.hasPlay ? a.playFile : "", c.play) << line;
        EXPECT_EQ(a.hasControls ? a.controlsFile : "", c.controls) << line;
        EXPECT_EQ(a.setupControls, c.setup) << line;
        EXPECT_FALSE(a.help || a.version) << line;
    }
    DesktopArguments a;
    std::string error;
    const char* pauses[] = {"aerovant", "--play", "f", "--pause-at", "90", "--pause-at", "30"};
    ASSERT_TRUE(parseDesktopArguments(7, pauses, a, error));
    EXPECT_EQ(a.pauseAt, (std::vector<long>{30, 90}));
    for (const char* alone : {"--help", "-h", "--version"}) {
        const char* argv[] = {"aerovant", alone};
        ASSERT_TRUE(parseDesktopArguments(2, argv, a, error));
        EXPECT_EQ(a.help, std::string(alone) != "--version");
        EXPECT_EQ(a.version, std::string(alone) == "--version");
    }
}

}  // namespace
