// test_hangar.cpp -- the shipped airplanes flown by their scripted pilots through the aerovant-replay
// binary: each takes off or is launched, climbs, turns and lands; the same flights typed
// 40 times by a person (tests/hangar/pilot.h: a reaction before each group, keys 100 to 200 ms apart,
// every press off by up to 150 ms) show that a person can fly them (the count is printed); the
// first-flight recipes of docs/first-flights.md are the same keys; and what a person needs besides:
// the glider glides hands off after the throw, and every airplane's zoom shows its bank where it flies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "airplane/setup.h"
#include "support/fixture.h"
#include "hangar/judge.h"
#include "hangar/pilot.h"
#include "hangar/recipe.h"
#include "flight/ground.h"
#include "flight/state.h"
#include "platform/graphics.h"
#include "test_replay_run.h"

#ifndef AEROVANT_TOLERANCE_TRIALS
#define AEROVANT_TOLERANCE_TRIALS 40
#endif

namespace {

const std::string planesDir = std::string(AEROVANT_SOURCE_DIR) + "/planes/";

struct HangarFlight {
    std::string file;    // in planes/
    long frames;
    std::string keys;    // the replay tool's --keys script
};

// tests/hangar/flights.txt: FILE FRAMES KEYS, '#' lines are comments.
std::vector<HangarFlight> loadFlights() {
    std::vector<HangarFlight> flights;
    std::ifstream in(std::string(AEROVANT_SOURCE_DIR) + "/tests/hangar/flights.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        HangarFlight f;
        fields >> f.file >> f.frames;
        std::getline(fields >> std::ws, f.keys);
        flights.push_back(f);
    }
    return flights;
}

using judge::Row;
using judge::Verdict;

std::vector<Row> replay(const HangarFlight& flight, const std::string& keys) {
    ScratchDir scratch;
    const ReplayResult r = runReplay({planesDir + flight.file, "--frames", std::to_string(flight.frames), "--keys", keys,
                                      "--trace", scratch / "trace.csv"},
                                     scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    return judge::readTrace(readFile(scratch / "trace.csv"));
}

// The airplane whose rate is told but not required: it says in its file that it is hard.
bool rateRequired(const std::string& file) { return file != "dart.txt"; }

// The seed of the person's random timing; each airplane's 40 flights start from it.
constexpr std::uint32_t personSeed = 18;

// Test names and messages show the airplane file, not the bytes of the case.
void PrintTo(const HangarFlight& flight, std::ostream* out) { *out << flight.file; }

class Hangar : public ::testing::TestWithParam<HangarFlight> {};

std::string flightName(const ::testing::TestParamInfo<HangarFlight>& info) {
    return info.param.file.substr(0, info.param.file.find('.'));
}

}  // namespace

TEST_P(Hangar, ScriptedFlightSucceeds) {
    const HangarFlight& flight = GetParam();
    const Verdict v = judge::judge(replay(flight, flight.keys));
    EXPECT_TRUE(v.ok) << flight.file << ": " << v.why;
    std::printf("%s: lift-off pass %ld, highest %.1f units, turned %.0f degrees, touch-down pass %ld at %.1f units "
                "from the pilot\n",
                flight.file.c_str(), v.liftOff, v.maxHeight, v.turned, v.landing, v.landingDistance);
}

TEST_P(Hangar, FliesAtAPersonsPace) {
    const HangarFlight& flight = GetParam();
    KeyScript script;
    std::string error;
    ASSERT_TRUE(parseKeyScript(flight.keys, script, error)) << error;
    std::mt19937 random(personSeed);
    int succeeded = 0;
    std::string failures;
    for (int trial = 0; trial < AEROVANT_TOLERANCE_TRIALS; ++trial) {
        const std::string keys = pilot::asScript(script.beforeStart, pilot::typed(script, random));
        const Verdict v = judge::judge(replay(flight, keys));
        if (v.ok) {
            ++succeeded;
        } else if (failures.size() < 2000) {
            failures += "\n  " + v.why + ": " + keys;
        }
    }
    const double rate = 100.0 * succeeded / AEROVANT_TOLERANCE_TRIALS;
    std::printf("%s: %d of %d flights typed at a person's pace succeed (seed %u)%s\n", flight.file.c_str(), succeeded,
                AEROVANT_TOLERANCE_TRIALS, static_cast<unsigned>(personSeed), rateRequired(flight.file) ? "" : ", told only");
    if (rateRequired(flight.file)) {
        EXPECT_GE(rate, 90.0) << flight.file << failures;
    }
}

// A little early or late does not matter: each step of the recipe moved half a second (30 passes)
// earlier or later, the others as written and the keys in their order, still flies, turns and lands.
TEST_P(Hangar, EveryStepMayComeHalfASecondEarlyOrLate) {
    const HangarFlight& flight = GetParam();
    if (!rateRequired(flight.file)) GTEST_SKIP() << flight.file << " is the hard one";
    KeyScript script;
    std::string error;
    ASSERT_TRUE(parseKeyScript(flight.keys, script, error)) << error;
    for (std::size_t step = 0; step < script.groups.size(); ++step) {
        for (const long shift : {-30L, 30L}) {
            std::string keys = script.beforeStart;
            long previous = 0;
            for (std::size_t g = 0; g < script.groups.size(); ++g) {
                long frame = script.groups[g].frame + (g == step ? shift : 0);
                frame = std::max(frame, g == 0 ? 0L : previous + 1);   // never before the step ahead of it
                previous = frame + static_cast<long>(script.groups[g].bytes.size()) - 1;
                keys += (keys.empty() ? "@" : " @") + std::to_string(frame) + " " + script.groups[g].bytes;
            }
            const Verdict v = judge::judge(replay(flight, keys));
            EXPECT_TRUE(v.ok) << flight.file << ": step " << step + 1 << (shift < 0 ? " 0.5 s early" : " 0.5 s late")
                              << ": " << v.why << "\n  " << keys;
        }
    }
}

// The recipe a person reads is the script the hangar flies.
TEST_P(Hangar, RecipeIsTheScript) {
    const HangarFlight& flight = GetParam();
    std::string keys, error;
    const std::string name = flight.file.substr(0, flight.file.find('.'));
    ASSERT_TRUE(recipe::scriptOfFile(std::string(AEROVANT_SOURCE_DIR) + "/docs/first-flights.md", name, keys, error))
        << error;
    EXPECT_EQ(keys, flight.keys);
}

// The wing on the screen at the flight's median distance from the pilot's eye: wide enough to read
// the bank, narrow enough to leave the scene around it. The default airplane keeps its built-in zoom.
TEST_P(Hangar, BankReadableWhereItFlies) {
    const HangarFlight& flight = GetParam();
    if (flight.file == "default.txt") GTEST_SKIP() << "the built-in zoom";
    const std::vector<Row> rows = replay(flight, flight.keys);
    const Verdict v = judge::judge(rows);
    restoreProgramStart();
    setupSimulation((planesDir + flight.file).c_str());
    restorecrtmode();
    const double pixels = 2 * std::fabs(wingSpan) * rows.back().zoom / v.medianDistance;
    EXPECT_GE(pixels, 20) << flight.file;
    EXPECT_LE(pixels, 320) << flight.file;
}

INSTANTIATE_TEST_SUITE_P(Planes, Hangar, ::testing::ValuesIn(loadFlights()), flightName);

// Every shipped airplane has its scripted flight, and a comment after every number.
TEST(HangarFiles, EveryAirplaneHasAFlightAndComments) {
    const std::vector<HangarFlight> flights = loadFlights();
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(planesDir)) {
        if (entry.path().extension() != ".txt") continue;
        ++count;
        const std::string file = entry.path().filename().string();
        SCOPED_TRACE(file);
        EXPECT_TRUE(std::any_of(flights.begin(), flights.end(), [&](const HangarFlight& f) { return f.file == file; }));
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; n <= 7 && std::getline(in, line); ++n) {
            std::size_t end = line.find_first_of(" \t");
            ASSERT_NE(end, std::string::npos) << "line " << n << " has no comment";
            EXPECT_NE(line.find_first_not_of(" \t", end), std::string::npos) << "line " << n << " has no comment";
        }
    }
    EXPECT_GE(count, 6);
}

// Thrown and left alone, the glider stays off the ice for more than a second.
TEST(HangarFiles, GliderGlidesHandsOffAfterTheThrow) {
    const HangarFlight glider{"glider.txt", 61, ""};
    const std::vector<Row> rows = replay(glider, "");
    ASSERT_EQ(rows.size(), 61u);
    for (const Row& r : rows) {
        EXPECT_EQ(r.airborne, 1);
        EXPECT_GT(r.z, restingHeight);
    }
}

// The person types every key of the script, in its order, a reaction after each moment, at a person's
// pace and never faster than one key in 4 passes, whatever the seed.
TEST(HangarPilot, TypesEveryKeyAtAPersonsPace) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(parseKeyScript("@0 s222222 @180 zzzzz @190 4 @3000 x", script, error)) << error;
    for (std::uint32_t seed : {1u, 2u, 18u, 4000000000u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const std::vector<pilot::Press> presses = pilot::typed(script, random);
        std::string keys;
        for (const pilot::Press& p : presses) keys += p.bytes;
        EXPECT_EQ(keys, "s222222zzzzz4x");
        for (std::size_t i = 1; i < presses.size(); ++i) EXPECT_GE(presses[i].frame - presses[i - 1].frame, 4);
        // Reaction 250 ms less 150 ms of jitter: 6 passes at the earliest; 400 ms at the latest.
        EXPECT_GE(presses[0].frame, 6);
        EXPECT_LE(presses[0].frame, 24);
        EXPECT_GE(presses[7].frame, 186);
        EXPECT_LE(presses[7].frame, 180 + 24);
        // Seven keys after the first: 0.7 to 1.4 s, give or take the jitter of the first and the last.
        EXPECT_GE(presses[6].frame - presses[0].frame, 42 - 18);
        EXPECT_LE(presses[6].frame - presses[0].frame, 84 + 18);
        EXPECT_GE(presses[13].frame, 3000 + 6);
    }
    std::mt19937 a(7), b(7);
    EXPECT_EQ(pilot::asScript("", pilot::typed(script, a)), pilot::asScript("", pilot::typed(script, b)));
}

// A recipe's steps read as keys; words that are not keys, counts or joints are refused.
TEST(HangarRecipe, ReadsStepsAndRefusesOtherWords) {
    const std::string page = "# First flights\n\n## The trainer: `aerovant trainer`\n\nSome words.\n\n"
                             "1. **At once**: `s`, then `2` four times. It rolls.\n"
                             "   More words about `x`.\n"
                             "2. **At 1 s** (count to one): `z` twice. Slower.\n"
                             "3. **At 2.5 s**: `4` three times and `5`\n\n"
                             "## The glider: `aerovant glider`\n\n1. **At once**: `2` twice, slowly. Up.\n";
    std::string keys, error;
    ASSERT_TRUE(recipe::scriptOf(page, "trainer", keys, error)) << error;
    EXPECT_EQ(keys, "@0 s2222 @60 zz @150 4445");
    EXPECT_FALSE(recipe::scriptOf(page, "glider", keys, error));
    EXPECT_NE(error.find("slowly"), std::string::npos) << error;
    EXPECT_FALSE(recipe::scriptOf(page, "sport", keys, error));
    EXPECT_FALSE(recipe::scriptOf("## `aerovant x`\n1. **At two**: `a`.\n", "x", keys, error));
}
