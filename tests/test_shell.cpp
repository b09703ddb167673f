// test_shell.cpp -- the start-up sequence and the frame loop, run whole on the headless backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/files.h"
#include "flight/state.h"
#include "backends/headless/headless.h"
#include "shell/program.h"
#include "view/frame.h"

namespace {

long passesRun = 0;
void countPass(long) { ++passesRun; }

// Runs the program with the given arguments after typing keys; returns the number of passes.
long runWith(const char* keys, std::initializer_list<const char*> args) {
    restoreProgramStart();
    passesRun = 0;
    frameHooks = FrameHooks{countPass, nullptr, nullptr};
    typeKeys(keys);
    char* argv[8] = {};
    int argc = 0;
    static std::string storage[8];
    for (const char* a : args) {
        storage[argc] = a;
        argv[argc] = storage[argc].data();
        ++argc;
    }
    EXPECT_EQ(runProgram(argc, argv), 0);
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};
    return passesRun;
}

std::string writeAirplane(const char* name, const char* text) { return testfiles::writeFile(name, text); }

}  // namespace

TEST(Program, QuitAtTheFirstOpportunityStillRunsOneWholePass) {
    // 'y' takes the default airplane, the blank passes the title, 'q' quits in the first pass.
    EXPECT_EQ(runWith("y q", {"aerovant"}), 1);
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(frameCount, 1);              // the pass was drawn and shown
    EXPECT_EQ(shownPageCount(), 3);        // title: page 1, then page 0; the one frame
    EXPECT_NE(speed, 0.0);                 // and stepped
}

TEST(Program, EscapeQuitsAfterTheKeysBeforeIt) {
    // Three keys act in three passes; Esc in the fourth ends the loop after that pass.
    EXPECT_EQ(runWith("y aaa\x1b", {"aerovant"}), 4);
    EXPECT_DOUBLE_EQ(throttle, 0.30000000000000004);
}

TEST(Program, OnlyTheFirstArgumentNamesTheAirplane) {
    const std::string glider = writeAirplane("shell-glider.txt", "0.001\n0.01\n0.0015\n0.01\n0.2\n0.1\n300\n");
    runWith(" q", {"aerovant", glider.c_str(), "no-such-file", "--other"});
    std::remove(glider.c_str());
    EXPECT_DOUBLE_EQ(enginePower, 0.001);
    EXPECT_DOUBLE_EQ(zoom, 1024);   // a hand launch
    EXPECT_DOUBLE_EQ(throttle, 1);
}

TEST(Program, ResetKeyRestartsTheFlightWithinThePass) {
    // Full throttle for a while, then 'i': the pass that reads it steps from the start position.
    restoreProgramStart();
    typeKeys("y s");
    long resetPass = -1;
    static long* seen = &resetPass;
    frameHooks = FrameHooks{[](long pass) { if (pass == 30) typeKeys("i"); if (pass == 31) typeKeys("q"); },
                            [](long pass) { if (pass == 30) *seen = pass; }, nullptr};
    char name[] = "aerovant";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(runProgram(1, argv), 0);
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};
    EXPECT_EQ(resetPass, 30);
    // After the reset in pass 30 and one more step in pass 31 the airplane is back near its start.
    EXPECT_FLOAT_EQ(position.x, 4.5f);
    EXPECT_LT(position.y, -3.9f);
    EXPECT_DOUBLE_EQ(throttle, 0);
}

namespace {

// What the status line was told, pass by pass: the pass, the text, and the number of calls so far.
struct StatusSeen {
    long pass;
    std::string text;
    int calls;
};
std::vector<StatusSeen> statusSeen;
struct TimedFlightKeys {
    long pass;
    const char* keys;
};
int statusCallsBefore = 0;

// A climb, a turn and a dive into the ice (it crashes in pass 382), a reset in pass 400, the same
// flight once more from pass 401, and a quit.
void typeCrashAndReset(long pass) {
    const TimedFlightKeys flight[] = {{0, "s"},   {100, "2222222"}, {118, "88"}, {200, "8"},
                                      {250, "44"}, {256, "5"},       {310, "x888"}};
    for (const TimedFlightKeys& k : flight) {
        if (pass == k.pass || pass == 401 + k.pass) typeKeys(k.keys);
    }
    if (pass == 400) typeKeys("i");
    if (pass == 900) typeKeys("q");
}

void noteStatus(long pass) {
    if (shownStatusCount() != statusCallsBefore) statusSeen.push_back({pass, shownStatus(), shownStatusCount()});
    statusCallsBefore = shownStatusCount();
}

}  // namespace

TEST(Program, StatusLineSaysCrashedUntilTheReset) {
    restoreProgramStart();
    statusSeen.clear();
    statusCallsBefore = 0;
    typeKeys("y ");
    // A pass's status is reported at its end: the hook before the next pass sees it.
    frameHooks = FrameHooks{[](long pass) { noteStatus(pass - 1); typeCrashAndReset(pass); }, nullptr, nullptr};
    char name[] = "aerovant";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(runProgram(1, argv), 0);
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};
    // Told only on each change: crashed, reset, crashed again.
    ASSERT_EQ(statusSeen.size(), 3u);
    EXPECT_EQ(statusSeen[0].pass, 382);
    EXPECT_EQ(statusSeen[0].text, "crashed: press i to reset");
    EXPECT_EQ(statusSeen[1].pass, 400);
    EXPECT_EQ(statusSeen[1].text, "");
    EXPECT_EQ(statusSeen[2].pass, 401 + 382);
    EXPECT_EQ(statusSeen[2].text, "crashed: press i to reset");
    EXPECT_EQ(statusSeen[2].calls, 3);
}
