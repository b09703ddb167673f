// test_hangar.cpp -- the shipped airplanes flown by their scripted pilots through the aerovant-replay
// binary: each takes off or is launched, climbs, circles at least once, comes back and lands; the
// same flights with every key group shifted by up to a quarter second show how forgiving each
// airplane is (the rate is printed); and what a person needs besides: the glider glides hands off
// after the throw, and every airplane's zoom shows its bank where it flies.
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
#include "fixture.h"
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

// One trace row: the columns the judge needs.
struct Row {
    double x, y, z, vx, vy, vz, zoom;
    int crashed, airborne;
};

std::vector<Row> readTrace(const std::string& text) {
    std::vector<Row> rows;
    const auto csv = csvRows(text);
    for (std::size_t i = 1; i < csv.size(); ++i) {
        const auto& c = csv[i];
        if (c.size() < 24) continue;
        auto num = [&](int k) { return std::strtod(c[static_cast<std::size_t>(k)].c_str(), nullptr); };
        rows.push_back({num(1), num(2), num(3), num(4), num(5), num(6), num(20), std::atoi(c[22].c_str()),
                        std::atoi(c[23].c_str())});
    }
    return rows;
}

constexpr double climbHeight = 3;        // units above the ice that count as a climb
constexpr double turnHeight = 1;         // turning is counted above this height only
constexpr double comeBackDistance = 60;  // the landing point's distance from the pilot, at most
constexpr double stoppedSpeed = 0.005;   // per pass, at the end

struct Verdict {
    bool ok = false;
    std::string why;            // what failed, for the message
    double turned = 0;          // degrees, while above turnHeight
    long liftOff = -1;          // first pass above 0.3 units
    long landing = -1;          // the touch-down after the circle
    double landingDistance = 0; // from the pilot
    double medianDistance = 0;  // from the pilot's eye, in flight
    double maxHeight = 0;
};

double heightOf(const Row& r) { return r.z - restingHeight; }

// Takes off or is launched, climbs, turns at least 360 degrees, comes back, touches down without a crash
// and stands still at the end.
Verdict judge(const std::vector<Row>& rows) {
    Verdict v;
    double previousHeading = NAN;
    std::vector<double> distances;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const double h = heightOf(r);
        v.maxHeight = std::max(v.maxHeight, h);
        if (v.liftOff < 0 && r.airborne && h > 0.3) v.liftOff = static_cast<long>(i);
        const double level = std::hypot(r.vx, r.vy), total = std::hypot(level, r.vz);
        const double heading = std::atan2(r.vy, r.vx);
        // Steep parts (a loop) turn the heading without a turn: only fairly level flight counts.
        if (r.airborne && h > turnHeight && level > 0.7 * total && !std::isnan(previousHeading)) {
            double d = heading - previousHeading;
            while (d > M_PI) d -= 2 * M_PI;
            while (d < -M_PI) d += 2 * M_PI;
            v.turned += d * 180 / M_PI;
        }
        previousHeading = level > 1e-4 ? heading : NAN;
        if (v.liftOff >= 0) distances.push_back(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z));
        if (i > 0 && rows[i - 1].airborne && !r.airborne && !r.crashed && v.landing < 0 && std::fabs(v.turned) >= 360) {
            v.landing = static_cast<long>(i);
            v.landingDistance = std::hypot(r.x, r.y);
        }
        if (r.crashed && v.why.empty()) v.why = "crashed in pass " + std::to_string(i);
    }
    if (!distances.empty()) {
        std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
        v.medianDistance = distances[distances.size() / 2];
    }
    if (!v.why.empty()) return v;
    const Row& last = rows.back();
    const double lastSpeed = std::sqrt(last.vx * last.vx + last.vy * last.vy + last.vz * last.vz);
    if (v.liftOff < 0) v.why = "never left the ice";
    else if (v.maxHeight < climbHeight) v.why = "never climbed to " + std::to_string(climbHeight) + " units";
    else if (std::fabs(v.turned) < 360) v.why = "turned only " + std::to_string(v.turned) + " degrees";
    else if (v.landing < 0) v.why = "no touch-down after the circle";
    else if (v.landingDistance > comeBackDistance) v.why = "touched down " + std::to_string(v.landingDistance) + " units away";
    else if (last.airborne) v.why = "in the air at the end";
    else if (lastSpeed > stoppedSpeed) v.why = "still rolling at the end";
    else v.ok = true;
    return v;
}

std::vector<Row> replay(const HangarFlight& flight, const std::string& keys) {
    ScratchDir scratch;
    const ReplayResult r = runReplay({planesDir + flight.file, "--frames", std::to_string(flight.frames), "--keys", keys,
                                      "--trace", scratch / "trace.csv"},
                                     scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    return readTrace(readWholeFile(scratch / "trace.csv"));
}

// The script with every @N group moved by its own random amount of -15 to +15 frames (not before 0);
// groups that pass each other are typed in their new order, as a person's late key would be.
std::string shifted(const std::string& keys, std::mt19937& random) {
    KeyScript script;
    std::string error;
    EXPECT_TRUE(parseKeyScript(keys, script, error)) << error;
    std::uniform_int_distribution<int> shift(-15, 15);
    for (KeyGroup& g : script.groups) g.frame = std::max(0L, g.frame + shift(random));
    std::stable_sort(script.groups.begin(), script.groups.end(),
                     [](const KeyGroup& a, const KeyGroup& b) { return a.frame < b.frame; });
    std::string out = script.beforeStart;   // plain keys only in the hangar's scripts
    for (const KeyGroup& g : script.groups) out += " @" + std::to_string(g.frame) + " " + g.bytes;
    return out;
}

// Airplanes whose rate is told but not required: the default's numbers are fixed, and the hard one
// says in its file that it is hard.
bool rateRequired(const std::string& file) { return file != "default.txt" && file != "dart.txt"; }

// Test names and messages show the airplane file, not the bytes of the case.
void PrintTo(const HangarFlight& flight, std::ostream* out) { *out << flight.file; }

class Hangar : public ::testing::TestWithParam<HangarFlight> {};

std::string flightName(const ::testing::TestParamInfo<HangarFlight>& info) {
    return info.param.file.substr(0, info.param.file.find('.'));
}

}  // namespace

TEST_P(Hangar, ScriptedFlightSucceeds) {
    const HangarFlight& flight = GetParam();
    const Verdict v = judge(replay(flight, flight.keys));
    EXPECT_TRUE(v.ok) << flight.file << ": " << v.why;
    std::printf("%s: lift-off pass %ld, highest %.1f units, turned %.0f degrees, touch-down pass %ld at %.1f units "
                "from the pilot\n",
                flight.file.c_str(), v.liftOff, v.maxHeight, v.turned, v.landing, v.landingDistance);
}

TEST_P(Hangar, ToleratesHumanTiming) {
    const HangarFlight& flight = GetParam();
    std::mt19937 random(12);
    int succeeded = 0;
    std::string failures;
    for (int trial = 0; trial < AEROVANT_TOLERANCE_TRIALS; ++trial) {
        const std::string keys = shifted(flight.keys, random);
        const Verdict v = judge(replay(flight, keys));
        if (v.ok) {
            ++succeeded;
        } else if (failures.size() < 2000) {
            failures += "\n  " + v.why + ": " + keys;
        }
    }
    const double rate = 100.0 * succeeded / AEROVANT_TOLERANCE_TRIALS;
    std::printf("%s: %d of %d timing-shifted flights succeed (%.0f %%)%s\n", flight.file.c_str(), succeeded,
                AEROVANT_TOLERANCE_TRIALS, rate, rateRequired(flight.file) ? "" : ", told only");
    if (rateRequired(flight.file)) {
        EXPECT_GE(rate, 90.0) << flight.file << failures;
    }
}

// The wing on the screen at the flight's median distance from the pilot's eye: wide enough to read
// the bank, narrow enough to leave the scene around it. The default airplane keeps its built-in zoom.
TEST_P(Hangar, BankReadableWhereItFlies) {
    const HangarFlight& flight = GetParam();
    if (flight.file == "default.txt") GTEST_SKIP() << "the built-in zoom";
    const std::vector<Row> rows = replay(flight, flight.keys);
    const Verdict v = judge(rows);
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
