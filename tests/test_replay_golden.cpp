// test_replay_golden.cpp -- recorded-flight regression: scripted flights replayed through the real
// aerovant-replay binary and compared, exactly, with the traces committed in tests/golden/.
//
// The flights: the default airplane taking off at full throttle, climbing, zooming, turning, diving
// into the ice, reset with 'i' and quit with q; a glider thrown from the hand that turns, lands, is
// reset and quits with Esc; and a joystick flight (stick, throttle lever, both buttons, a failing
// reading, 'j' off and on). A second set of tests reads rows of the committed traces and checks them
// against values worked out by hand, so the goldens are evidence and not only a snapshot.
//
// To regenerate after a deliberate change of behaviour:
//   AEROVANT_UPDATE_GOLDEN=1 ./aerovant_tests --gtest_filter='ReplayGolden.*'
// then review the diff of tests/golden/*.csv before committing it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "test_replay_run.h"

namespace {

const std::string goldenDir = std::string(AEROVANT_SOURCE_DIR) + "/tests/golden/";

struct GoldenFlight {
    const char* name;                 // tests/golden/NAME.csv
    std::vector<std::string> args;    // the tool's arguments, without --trace
};

const std::vector<GoldenFlight>& goldenFlights() {
    static const std::vector<GoldenFlight> flights = {
        {"default-flight",
         {"--frames", "600", "--keys",
          "y @0 s @100 2222222 @118 88 @150 + @170 - @200 8 @250 44 @256 5 @330 66 @336 5 "
          "@380 x888 @480 8s @500 i @510 s @540 q"}},
        {"glider",
         {goldenDir + "glider.plane", "--frames", "700", "--keys",
          "@0 22 @120 44 @124 5 @150 \\0H A @200 66 @204 5 @260 zzzz @420 x @440 i @441 22 @470 + "
          "@500 \\e"}},
        {"joystick",
         {goldenDir + "joystick.plane", "--frames", "600", "--keys", "@205 8 @480 i @500 j @510 j @530 q",
          "--joystick",
          "50,50,60,1,1 @0 50,50,0,1,1 @100 50,70,0,1,1 @112 50,62,0,1,1 @150 50,62,0,0,1 "
          "@152 50,62,0,1,1 @200 50,58,0,1,1 @250 46,58,0,1,1 @256 50,58,0,1,1 @330 54,58,0,1,1 "
          "@336 50,58,0,1,1 @360 50,58,0,0,0 @361 50,58,0,1,1 @380 50,30,60,1,1 @420 off "
          "@490 50,50,30,1,1 @505 50,50,60,1,1"}},
    };
    return flights;
}

std::string runFlight(const GoldenFlight& flight) {
    ScratchDir scratch;
    std::vector<std::string> args = flight.args;
    args.push_back("--trace");
    args.push_back(scratch / "trace.csv");
    ReplayResult r = runReplay(args, scratch);
    EXPECT_EQ(r.status, 0) << flight.name << ": " << r.err;
    return readFile(scratch / "trace.csv");
}

// Empty when equal; otherwise where the two first differ, by row, frame and column.
std::string firstDifference(const std::string& expectedText, const std::string& actualText) {
    auto expected = csvRows(expectedText), actual = csvRows(actualText);
    const std::vector<std::string> header = expected.empty() ? std::vector<std::string>() : expected[0];
    for (std::size_t row = 0; row < std::min(expected.size(), actual.size()); ++row) {
        const auto &e = expected[row], &a = actual[row];
        for (std::size_t col = 0; col < std::max(e.size(), a.size()); ++col) {
            std::string ev = col < e.size() ? e[col] : "(none)", av = col < a.size() ? a[col] : "(none)";
            if (ev == av) continue;
            std::string column = col < header.size() ? header[col] : std::to_string(col);
            return "line " + std::to_string(row + 1) + " (frame " + (row ? e[0] : std::string("header")) +
                   "), column " + column + ": expected " + ev + ", got " + av;
        }
    }
    if (expected.size() != actual.size())
        return "expected " + std::to_string(expected.size()) + " lines, got " + std::to_string(actual.size());
    return "";
}

TEST(ReplayGolden, FlightsMatchTheCommittedTraces) {
    const char* update = std::getenv("AEROVANT_UPDATE_GOLDEN");
    const bool rewrite = update && std::string(update) == "1";
    for (const GoldenFlight& flight : goldenFlights()) {
        const std::string path = goldenDir + flight.name + ".csv";
        const std::string actual = runFlight(flight);
        ASSERT_GT(actual.size(), 0u) << flight.name;
        if (rewrite) {
            std::ofstream(path, std::ios::binary) << actual;
            std::printf("rewrote %s\n", path.c_str());
            continue;
        }
        const std::string expected = readFile(path);
        ASSERT_FALSE(expected.empty()) << path << " is missing; generate it with AEROVANT_UPDATE_GOLDEN=1";
        EXPECT_EQ(firstDifference(expected, actual), "") << flight.name;
    }
}

// With AEROVANT_REPLAY_REFERENCE naming another build of the tool (the native one, while the tests run
// the WebAssembly build), every golden flight draws the same pictures in both: the title and every
// 20th frame, compared pixel by pixel after decoding (the two builds compress their PNGs differently).
#ifdef AEROVANT_FOREIGN_FPENV
// A library or a parent may leave the process another rounding, flush-to-zero or a shorter x87
// precision before main: the program takes its own environment first, so the flights are the same.
TEST(ReplayGolden, FlightsUnderAForeignFloatingPointEnvironmentMatch) {
    if (std::getenv("AEROVANT_REPLAY_RUNNER")) GTEST_SKIP() << "the tool runs through another program";
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
    setenv("LD_PRELOAD", AEROVANT_FOREIGN_FPENV, 1);
    for (const GoldenFlight& flight : goldenFlights())
        EXPECT_EQ(firstDifference(readFile(goldenDir + flight.name + ".csv"), runFlight(flight)), "")
            << flight.name << " under " << AEROVANT_FOREIGN_FPENV;
    unsetenv("LD_PRELOAD");
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
}
#endif

TEST(ReplayGolden, PicturesMatchTheReferenceBuild) {
    const char* reference = std::getenv("AEROVANT_REPLAY_REFERENCE");
    if (reference == nullptr || *reference == '\0') GTEST_SKIP() << "no AEROVANT_REPLAY_REFERENCE";
    for (const GoldenFlight& flight : goldenFlights()) {
        ScratchDir scratch;
        std::filesystem::create_directory(scratch.path() / "tested");
        std::filesystem::create_directory(scratch.path() / "reference");
        std::vector<std::string> args = flight.args;
        args.insert(args.end(), {"--every", "20", "--png"});
        std::vector<std::string> tested = args, referenced = args;
        tested.push_back(scratch / "tested");
        referenced.push_back(scratch / "reference");
        ReplayResult a = runReplay(tested, scratch);
        ASSERT_EQ(a.status, 0) << flight.name << ": " << a.err;
        ReplayResult b = runCommand({reference}, referenced, scratch);
        ASSERT_EQ(b.status, 0) << flight.name << ": " << b.err;

        int compared = 0;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path() / "reference")) {
            const std::string name = entry.path().filename().string();
            Picture expected, actual;
            ASSERT_TRUE(readPicture(entry.path().string(), expected)) << name;
            ASSERT_TRUE(readPicture(scratch / ("tested/" + name), actual)) << flight.name << ": no " << name;
            EXPECT_EQ(actual.width, expected.width);
            EXPECT_EQ(actual.height, expected.height);
            EXPECT_TRUE(actual.rgb == expected.rgb) << flight.name << ": " << name << " differs";
            ++compared;
        }
        EXPECT_GT(compared, 20) << flight.name;
        const auto count = [](const std::filesystem::path& dir) {
            return std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
        };
        EXPECT_EQ(count(scratch.path() / "tested"), count(scratch.path() / "reference")) << flight.name;
    }
}

// Airplanes with one number infinite, so that the state turns NaN at once (the sign of each NaN is
// the x87's in every build): the same trace and the same recording in the reference build, and each
// build's recording replays exactly on the other.
TEST(ReplayGolden, ExtremeAirplanesMatchTheReferenceBuild) {
    const char* reference = std::getenv("AEROVANT_REPLAY_REFERENCE");
    if (reference == nullptr || *reference == '\0') GTEST_SKIP() << "no AEROVANT_REPLAY_REFERENCE";
    for (int line = 0; line < 7; ++line) {
        for (const char* value : {"1e309", "-1e309"}) {
            const std::string name = "line " + std::to_string(line + 1) + " at " + value;
            ScratchDir scratch;
            writeFile(scratch / "extreme.plane", withLine(defaultAirplaneWith(line + 1, value), 8, "J"));
            const std::vector<std::string> flight = {
                scratch / "extreme.plane", "--frames", "200", "--keys",
                "y @0 s @20 2222 @60 44 @80 5 @100 66 @120 i @130 s 22 @150 j @160 j @170 i",
                "--joystick", "50,50,60,1,1 @10 0,100,0,1,1 @40 100,0,60,0,1 @70 off @120 20,80,10,1,1"};
            std::vector<std::string> tested = flight, referenced = flight;
            tested.insert(tested.end(), {"--trace", scratch / "tested.csv", "--record", scratch / "tested.flight"});
            referenced.insert(referenced.end(),
                              {"--trace", scratch / "reference.csv", "--record", scratch / "reference.flight"});
            ASSERT_EQ(runReplay(tested, scratch).status, 0) << name;
            ASSERT_EQ(runCommand({reference}, referenced, scratch).status, 0) << name;
            EXPECT_EQ(firstDifference(readFile(scratch / "reference.csv"), readFile(scratch / "tested.csv")), "")
                << name;
            EXPECT_TRUE(readFile(scratch / "reference.flight") == readFile(scratch / "tested.flight")) << name;
            const ReplayResult there = runReplay({"--flight", scratch / "reference.flight"}, scratch);
            EXPECT_EQ(there.status, 0) << name << ": " << there.err;
            const ReplayResult back = runCommand({reference}, {"--flight", scratch / "tested.flight"}, scratch);
            EXPECT_EQ(back.status, 0) << name << ": " << back.err;
        }
    }
}

TEST(ReplayGolden, ReportsTheFirstDifferingRowAndColumn) {
    const std::string a = "frame,px,py\n0,1,2\n1,3,4\n";
    EXPECT_EQ(firstDifference(a, a), "");
    EXPECT_EQ(firstDifference(a, "frame,px,py\n0,1,2\n1,3,5\n"), "line 3 (frame 1), column py: expected 4, got 5");
    EXPECT_EQ(firstDifference(a, "frame,px,py\n0,1,2\n"), "expected 3 lines, got 2");
    EXPECT_EQ(firstDifference(a, "frame,px\n"), "line 1 (frame header), column py: expected py, got (none)");
}

// A committed trace, read for the hand checks: one map from column to text per row.
class Trace {
public:
    explicit Trace(const std::string& name) : rows_(csvRows(readFile(goldenDir + name + ".csv"))) {}
    std::size_t passes() const { return rows_.empty() ? 0 : rows_.size() - 1; }
    const std::string& text(std::size_t frame, const std::string& column) const {
        const auto& header = rows_.at(0);
        for (std::size_t c = 0; c < header.size(); ++c)
            if (header[c] == column) return rows_.at(frame + 1).at(c);
        static const std::string none = "no such column";
        return none;
    }
    double num(std::size_t frame, const std::string& column) const { return std::stod(text(frame, column)); }
    // The first frame from `from` on where column has this text; passes() when there is none.
    std::size_t find(std::size_t from, const std::string& column, const std::string& value) const {
        for (std::size_t f = from; f < passes(); ++f)
            if (text(f, column) == value) return f;
        return passes();
    }

private:
    std::vector<std::vector<std::string>> rows_;
};

TEST(ReplayGolden, DefaultFlightAgreesWithHandWorkedValues) {
    Trace t("default-flight");
    ASSERT_EQ(t.passes(), 541u) << "q typed at pass 540 ends the run after that pass";

    // Pass 0: full throttle from the ground start. The start height is the float nearest -1.8; gravity
    // takes the airplane below it, so the first step is a contact: held there, drag 0.03, on the ground.
    EXPECT_EQ(t.text(0, "pz"), "-1.79999995");
    EXPECT_EQ(t.text(0, "dragFactor"), "0.029999999999999999");
    EXPECT_EQ(t.text(0, "airborne"), "0");
    EXPECT_EQ(t.text(0, "throttle"), "1");
    EXPECT_EQ(t.text(0, "px"), "4.5");
    EXPECT_EQ(t.text(0, "speed"), "0.0099999997764825821");   // the float 0.01 of the reset velocity
    // vy = 0.01f + thrust 0.005 - drag 0.01 * 0.01 (the flight drag still in force), as a float.
    EXPECT_EQ(t.text(0, "vy"), "0.0148999998");
    EXPECT_EQ(t.text(0, "vz"), "0");
    EXPECT_EQ(t.text(0, "zoom"), "256");
    EXPECT_EQ(t.text(0, "viewFromBelow"), "0");
    EXPECT_EQ(t.text(0, "noseFarther"), "0");
    // The ground-start pose gives horizonY 53; after one step of 0.015 the row is about the same.
    EXPECT_NEAR(t.num(0, "horizonY"), 53, 1);

    // Rolling on the ice the nose stays level and the drag is the ground's.
    EXPECT_EQ(t.text(99, "vz"), "0");
    EXPECT_EQ(t.text(99, "nz"), "0");
    EXPECT_EQ(t.text(99, "dragFactor"), "0.029999999999999999");

    // Lift-off: the first row in the air is above the resting height with the flight drag back.
    std::size_t liftOff = t.find(0, "airborne", "1");
    ASSERT_LT(liftOff, t.passes());
    EXPECT_GT(liftOff, 100u);
    EXPECT_GE(t.num(liftOff, "pz"), -1.8);
    EXPECT_EQ(t.text(liftOff, "dragFactor"), "0.01");
    EXPECT_LE(t.num(liftOff, "elevator"), -0.6);   // pulled back by seven presses of '2'

    // The zoom keys: '+' at 150 times 1.5, '-' at 170 back.
    EXPECT_EQ(t.text(149, "zoom"), "256");
    EXPECT_EQ(t.text(150, "zoom"), "384");
    EXPECT_EQ(t.text(170, "zoom"), "256");

    // The crash: sinking faster than 0.03 at the contact. Drag times 10, controls frozen, and the
    // vertical velocity is kept in the crash step.
    std::size_t crash = t.find(0, "crashed", "1");
    ASSERT_LT(crash, t.passes());
    EXPECT_GT(crash, 380u);
    EXPECT_EQ(t.text(crash, "dragFactor"), "0.10000000000000001");
    EXPECT_EQ(t.text(crash, "aileron"), "1");
    EXPECT_EQ(t.text(crash, "elevator"), "0");
    EXPECT_EQ(t.text(crash, "airborne"), "0");
    EXPECT_EQ(t.text(crash, "pz"), "-1.79999995");
    EXPECT_LT(t.num(crash, "vz"), -0.03);
    EXPECT_EQ(t.text(crash - 1, "crashed"), "0");
    EXPECT_EQ(t.text(crash - 1, "throttle"), "0");   // 'x' at 380 had already cut the engine
    // Frozen controls: '8' and 's' at 480 are ignored while crashed.
    EXPECT_EQ(t.text(481, "elevator"), "0");
    EXPECT_EQ(t.text(481, "throttle"), "0");
    // After the crash the velocity settles near gravity / (10 * drag) = 0.1 straight down.
    EXPECT_NEAR(t.num(499, "speed"), 0.1, 0.002);
    EXPECT_NEAR(t.num(499, "vz"), -0.1, 0.002);

    // 'i' at 500: the ground start again within the same pass, drag back and at once on the ice.
    EXPECT_EQ(t.text(500, "crashed"), "0");
    EXPECT_EQ(t.text(500, "px"), "4.5");
    EXPECT_EQ(t.text(500, "pz"), "-1.79999995");
    EXPECT_EQ(t.text(500, "throttle"), "0");
    EXPECT_EQ(t.text(500, "aileron"), "0");
    EXPECT_EQ(t.text(500, "zoom"), "256");
    EXPECT_EQ(t.text(500, "dragFactor"), "0.029999999999999999");
    // The reset velocity (0, 0.01, 0) after one idle step on the ice: 0.01 - 0.01 * 0.01 as a float.
    EXPECT_EQ(t.text(500, "vy"), "0.00989999995");
    EXPECT_EQ(t.text(510, "throttle"), "1");
}

TEST(ReplayGolden, GliderAgreesWithHandWorkedValues) {
    Trace t("glider");
    ASSERT_EQ(t.passes(), 501u) << "Esc typed at pass 500 ends the run after that pass";

    // A hand launch: thrown at full throttle with zoom 1024 whatever the file says; its first step is
    // above the ice, which counts as lifting off with the file's drag.
    EXPECT_EQ(t.text(0, "zoom"), "1024");
    EXPECT_EQ(t.text(0, "throttle"), "1");
    EXPECT_EQ(t.text(0, "airborne"), "1");
    EXPECT_EQ(t.text(0, "dragFactor"), "0.02");
    EXPECT_EQ(t.text(0, "elevator"), "-0.10000000000000001");
    // vx = 0.1f + thrust 0.002 * nose x 0 - drag along the nose (0, 1, 0): unchanged, as the nose
    // still points along y in the first step; the new nose then turns into the velocity.
    EXPECT_EQ(t.text(0, "vx"), "0.100000001");
    EXPECT_NEAR(t.num(0, "nx"), 0.995, 0.001);
    // speed = |(0.1f, 0.01f, 0)|; vz = lift 0.0015 speed + elevator 0.1 * speed * 0.15 - 0.003, each
    // force component a float: worked out in double arithmetic, the same to the last bit.
    EXPECT_EQ(t.text(0, "speed"), "0.10049875767168905");
    EXPECT_EQ(t.text(0, "vz"), "-0.00134177052");

    // The ignored keys at 150 (a zero byte with its scan code, then a capital A) change nothing.
    for (const char* column : {"throttle", "aileron", "elevator", "zoom"})
        EXPECT_EQ(t.text(149, column), t.text(153, column)) << column;

    // The landing: the first contact after the climb sinks slower than 0.03, so the vertical velocity
    // is zeroed and the ground drag takes over without a crash.
    std::size_t landing = t.find(1, "airborne", "0");
    ASSERT_LT(landing, 440u);
    EXPECT_EQ(t.text(landing, "crashed"), "0");
    EXPECT_EQ(t.text(landing, "vz"), "0");
    EXPECT_EQ(t.text(landing, "pz"), "-1.79999995");
    EXPECT_EQ(t.text(landing, "dragFactor"), "0.029999999999999999");
    EXPECT_GE(t.num(landing - 1, "vz"), -0.03);
    EXPECT_EQ(t.find(0, "crashed", "1"), t.passes()) << "the glider never crashes";

    // 'i' at 440: thrown again from (4.5, 0, -1.2) at 0.1 along x, zoom 1024; '+' at 470 gives 1536.
    EXPECT_NEAR(t.num(440, "px"), 4.6, 0.001);
    EXPECT_NEAR(t.num(440, "py"), 0.01, 0.001);
    EXPECT_NEAR(t.num(440, "pz"), -1.2, 0.01);
    EXPECT_EQ(t.text(440, "airborne"), "1");
    EXPECT_EQ(t.text(440, "throttle"), "1");
    EXPECT_EQ(t.text(469, "zoom"), "1024");
    EXPECT_EQ(t.text(470, "zoom"), "1536");
}

TEST(ReplayGolden, JoystickFlightAgreesWithHandWorkedValues) {
    Trace t("joystick");
    ASSERT_EQ(t.passes(), 531u) << "q typed at pass 530 ends the run after that pass";

    // Calibrated at (50, 50): centre X 50, centre Y 42. At rest the elevator is (42 - 50) / 40.
    EXPECT_EQ(t.text(0, "elevator"), "-0.20000000000000001");
    EXPECT_EQ(t.text(0, "aileron"), "0");
    EXPECT_EQ(t.text(0, "throttle"), "1");                     // lever at 0: (60 - 0) / 60
    EXPECT_EQ(t.text(100, "elevator"), "-0.69999999999999996");  // (42 - 70) / 40
    EXPECT_EQ(t.text(112, "elevator"), "-0.5");                 // (42 - 62) / 40
    // Button 1 held for two passes: 256 * 1.5 * 1.5; both held: back to 256.
    EXPECT_EQ(t.text(150, "zoom"), "384");
    EXPECT_EQ(t.text(151, "zoom"), "576");
    EXPECT_EQ(t.text(152, "zoom"), "576");
    EXPECT_EQ(t.text(360, "zoom"), "256");
    // The keyboard's '8' at 205 is overwritten by the stick in the same pass.
    EXPECT_EQ(t.text(205, "elevator"), "-0.40000000000000002");  // (42 - 58) / 40
    EXPECT_EQ(t.text(250, "aileron"), "0.10000000000000001");    // (50 - 46) / 40
    EXPECT_EQ(t.text(330, "aileron"), "-0.10000000000000001");

    // The dive from 380 ends in a crash; after it the stick is not read.
    std::size_t crash = t.find(380, "crashed", "1");
    ASSERT_LT(crash, 480u);
    EXPECT_EQ(t.text(crash + 1, "aileron"), "1");
    EXPECT_EQ(t.text(crash + 1, "throttle"), "0");

    // 'i' at 480 while no reading succeeds (from 420): the reset's controls stand.
    EXPECT_EQ(t.text(480, "crashed"), "0");
    EXPECT_EQ(t.text(480, "elevator"), "0");
    EXPECT_EQ(t.text(480, "throttle"), "0");
    // Readings again from 490: lever at 30 gives half throttle, stick at rest.
    EXPECT_EQ(t.text(490, "throttle"), "0.5");
    EXPECT_EQ(t.text(490, "elevator"), "-0.20000000000000001");
    // 'j' at 500 switches the joystick off: the lever moved to idle at 505 is not read, until 'j' at
    // 510 switches it on again, calibrates and reads it in the same pass.
    EXPECT_EQ(t.text(509, "throttle"), "0.5");
    EXPECT_EQ(t.text(510, "throttle"), "0");
}

// Invariants that every row of every committed flight must keep (the flight model's own promises):
// unit axes, the nose along the velocity, the up axis perpendicular to the nose and the right wing.
TEST(ReplayGolden, EveryRowKeepsTheBodyFrameInvariants) {
    for (const GoldenFlight& flight : goldenFlights()) {
        Trace t(flight.name);
        ASSERT_GT(t.passes(), 0u) << flight.name;
        for (std::size_t f = 0; f < t.passes(); ++f) {
            double n[3] = {t.num(f, "nx"), t.num(f, "ny"), t.num(f, "nz")};
            double r[3] = {t.num(f, "rx"), t.num(f, "ry"), t.num(f, "rz")};
            double u[3] = {t.num(f, "ux"), t.num(f, "uy"), t.num(f, "uz")};
            double v[3] = {t.num(f, "vx"), t.num(f, "vy"), t.num(f, "vz")};
            auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
            double vlen = std::sqrt(dot(v, v));
            SCOPED_TRACE(std::string(flight.name) + " frame " + std::to_string(f));
            EXPECT_NEAR(dot(n, n), 1, 1e-6);
            EXPECT_NEAR(dot(r, r), 1, 1e-6);
            EXPECT_NEAR(dot(u, u), 1, 1e-6);
            EXPECT_NEAR(dot(u, n), 0, 1e-6);
            EXPECT_NEAR(dot(u, r), 0, 1e-6);
            if (vlen > 0) {
                EXPECT_NEAR(dot(n, v) / vlen, 1, 1e-6);
            }
            EXPECT_GE(t.num(f, "pz"), -1.8 - 1e-6) << "never below the resting height";
        }
    }
}

}  // namespace
