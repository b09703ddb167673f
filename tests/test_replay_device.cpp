// test_replay_device.cpp -- the replay tool's --device: raw device readings through the controls'
// mapping fly exactly as the same stick moves read as counts; a bad controls file is reported by line
// and still flies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "test_replay_run.h"

namespace {

const std::string goldenDir = std::string(AEROVANT_SOURCE_DIR) + "/tests/golden/";

// The pilot's moves: from pass frame on, the sticks' and the lever's raw values as a plain device
// (axes 0, 1, 2 over the whole range) reports them, and the two buttons.
struct Move {
    long frame;
    int aileron, elevator, throttle;
    bool zoomIn, zoomOut;
};

// Values at which a measured travel of the whole range reads as the plain scale does.
const std::vector<Move> moves = {
    {0, 0, 0, 32767, false, false},          // at rest, idle: the start-up calibration
    {1, 0, 0, -32768, false, false},         // full power
    {90, 0, 7864, -32768, false, false},     // a little back: lift off
    {150, 0, 7864, -32768, true, false},
    {152, 0, 7864, 0, false, false},         // half power
    {200, -16384, 0, 0, false, false},
    {230, 32767, -32768, -16384, false, true},
    {232, 16384, 32767, -16384, false, false},
    {260, -32768, 16384, 32767, true, true},
    {262, 0, 0, 0, false, false},
};

std::string plainScript() {
    std::string s;
    for (const Move& m : moves)
        s += (m.frame == 0 ? std::string() : " @" + std::to_string(m.frame) + " ") + std::to_string(m.aileron) + "," +
             std::to_string(m.elevator) + "," + std::to_string(m.throttle) + " [" + (m.zoomIn ? "1," : "0,") +
             (m.zoomOut ? "1]" : "0]");
    return s;
}

// The same moves on a transmitter interface: aileron on axis 3 reversed, elevator on axis 10, the
// throttle on axis 1 with only -20000..20000 of travel, zoom on buttons 5 and 7; other axes and
// buttons busy with things that must not count.
std::string permutedScript() {
    std::string s;
    for (const Move& m : moves) {
        std::vector<int> axes = {-32768, 0, 4000, 0, 32767, 0, 0, 0, 0, -7, 0, 12345};
        axes[3] = -1 - m.aileron;
        axes[10] = m.elevator;
        axes[1] = static_cast<int>((static_cast<long>(m.throttle) + 32768) * 40000 / 65535 - 20000);
        std::string reading;
        for (int a : axes) {
            if (!reading.empty()) reading += ',';
            reading += std::to_string(a);
        }
        const std::string buttons = std::string("[1,1,0,0,0,") + (m.zoomIn ? "1" : "0") + ",1," + (m.zoomOut ? "1" : "0") + "]";
        s += (m.frame == 0 ? std::string() : " @" + std::to_string(m.frame) + " ") + reading + " " + buttons;
    }
    return s;
}

const char* const permutedControls =
    "# a transmitter interface\n"
    "aileron 3 reversed\n"
    "elevator 10\n"
    "throttle 1\n"
    "axis 3 -32768 -1 32767\n"
    "axis 10 -32768 0 32767\n"
    "axis 1 -20000 20000 20000\n"
    "zoom in 5\n"
    "zoom out 7\n";

std::string flown(const ScratchDir& scratch, const std::string& name, std::vector<std::string> args, std::string* err = nullptr) {
    const std::vector<std::string> common = {goldenDir + "joystick.plane", "--frames", "320", "--keys", "@300 q",
                                             "--trace", scratch / (name + ".csv")};
    args.insert(args.begin(), common.begin(), common.end());
    const ReplayResult r = runReplay(args, scratch);
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    if (err != nullptr) *err = r.err;
    return readFile(scratch / (name + ".csv"));
}

}  // namespace

TEST(ReplayDevice, APermutedReversedDeviceThroughItsMappingFliesAsThePlainOne) {
    ScratchDir scratch;
    writeFile(scratch / "permuted.txt", permutedControls);
    const std::string plain = flown(scratch, "plain", {"--device", plainScript()});
    const std::string permuted = flown(scratch, "permuted", {"--device", permutedScript(), "--controls", scratch / "permuted.txt"});
    ASSERT_GT(plain.size(), 10000u);
    EXPECT_TRUE(plain == permuted) << "the permuted device's trace differs";
    // The permuted device without its mapping flies otherwise: the mapping is what made it the same.
    EXPECT_FALSE(flown(scratch, "unmapped", {"--device", permutedScript()}) == plain);

    // The plain device reads the counts the desktop scales it to: the same flight as those counts given
    // directly, computed here as the desktop does (0..100, the throttle 0..60).
    std::string counts;
    for (const Move& m : moves) {
        const auto scale = [](int v, long span) { return std::to_string(((v + 32768L) * span + 32767) / 65535); };
        counts += (m.frame == 0 ? std::string() : " @" + std::to_string(m.frame) + " ") + scale(m.aileron, 100) + "," +
                  scale(m.elevator, 100) + "," + scale(m.throttle, 60) + "," + (m.zoomIn ? "0," : "1,") + (m.zoomOut ? "0" : "1");
    }
    EXPECT_TRUE(flown(scratch, "counts", {"--joystick", counts}) == plain) << counts;
}

// A script too long for a command line (Windows takes at most 32,767 characters) comes from a file: the
// same flight as on the command line.
TEST(ReplayDevice, TheDeviceScriptFromAFileFliesAsOnTheCommandLine) {
    ScratchDir scratch;
    writeFile(scratch / "permuted.txt", permutedControls);
    writeFile(scratch / "device.txt", permutedScript());
    const std::vector<std::string> controls = {"--controls", scratch / "permuted.txt"};
    std::vector<std::string> inline_ = {"--device", permutedScript()}, fromFile = {"--device-file", scratch / "device.txt"};
    inline_.insert(inline_.end(), controls.begin(), controls.end());
    fromFile.insert(fromFile.end(), controls.begin(), controls.end());
    const std::string given = flown(scratch, "inline", inline_);
    ASSERT_GT(given.size(), 10000u);
    EXPECT_TRUE(given == flown(scratch, "file", fromFile)) << "the device script from a file flies otherwise";
}

TEST(ReplayDevice, ABadControlsFileIsReportedByLineAndStillFlies) {
    ScratchDir scratch;
    writeFile(scratch / "controls.txt",
              std::string(permutedControls) + "rudder 4\nelevator ten\nrudder 5\n\x1b[2J\xc2\x9b" "2J 4\n");
    std::string err;
    const std::string permuted =
        flown(scratch, "bad", {"--device", permutedScript(), "--controls", scratch / "controls.txt"}, &err);
    const std::string file = scratch / "controls.txt";
    EXPECT_EQ(err, "aerovant-replay: " + file + ": line 10: unknown word 'rudder': lines with it are ignored\n" +
                       "aerovant-replay: " + file + ": line 11: 'elevator ten': want 'elevator AXIS' or 'elevator " +
                       "AXIS reversed' with AXIS 0..63; elevator keeps its axis\n" +
                       // Nothing a terminal would obey: C0 controls as '?', C1 controls escaped.
                       "aerovant-replay: " + file + ": line 13: unknown word '?[2J\\xc2\\x9b2J': lines with it are ignored\n");
    EXPECT_TRUE(permuted == flown(scratch, "plain", {"--device", plainScript()}));
}

TEST(ReplayDevice, BadDeviceOptionsAreUsageErrors) {
    ScratchDir scratch;
    struct Case { std::vector<std::string> args; const char* says; };
    const Case cases[] = {
        {{"--device", "0,0,x"}, "bad device reading '0,0,x'"},
        {{"--device", "0,0,0 [1,2]"}, "bad device buttons '[1,2]'"},
        {{"--device", "0,40000"}, "bad device reading"},
        {{"--device", "@5"}, "no reading at @5"},
        {{"--device", "0 1 2"}, "without its @N"},
        {{"--device", "0", "--joystick", "50,50,60,1,1"}, "not both"},
        {{"--device-file", scratch / "none.txt"}, "cannot open"},
        {{"--device", "0", "--device-file", scratch / "none.txt"}, "give --device or --device-file, not both"},
        {{"--device-file", scratch.path().string()}, "is not a regular file"},
        {{"--controls", scratch / "none.txt"}, "cannot read the controls file"},
    };
    for (const Case& k : cases) {
        const ReplayResult r = runReplay(k.args, scratch);
        EXPECT_EQ(r.status, 2) << k.says;
        EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
    }
}

// Expo, rate and trim shape the counts before they are read: a --device flight through them is the
// same flight as their counts given directly, its recording holds those counts, and it replays
// exactly with the settings or without them.
TEST(ReplayDevice, ExpoRateAndTrimShapeTheCountsAndTheRecordingReplaysWithOrWithoutThem) {
    ScratchDir scratch;
    writeFile(scratch / "shaped.txt", "expo elevator 60\nrate aileron 70\ntrim elevator 2\nexpo aileron 30\n");
    const std::string shapedFlight = flown(scratch, "shaped", {"--device", plainScript(), "--controls", scratch / "shaped.txt",
                                                                "--record", scratch / "shaped.flight"});
    EXPECT_FALSE(shapedFlight == flown(scratch, "plain", {"--device", plainScript()})) << "the settings changed nothing";

    // The counts as the curve gives them, computed here from the raw values on the plain scale.
    const auto stick = [](int v, double expo, double rate, int trim) {
        const double x = (2.0 * v + 1) / 65535, shaped = rate * ((1 - expo) * x + expo * x * x * x) * 50;
        const long away = static_cast<long>(std::floor(std::fabs(shaped) + 0.5));
        return std::to_string(std::min(100L, std::max(0L, 50 + (shaped < 0 ? -away : away) + trim)));
    };
    std::string counts;
    for (const Move& m : moves)
        counts += (m.frame == 0 ? std::string() : " @" + std::to_string(m.frame) + " ") + stick(m.aileron, 0.3, 0.7, 0) + "," +
                  stick(m.elevator, 0.6, 1, 2) + "," + std::to_string(((m.throttle + 32768L) * 60 + 32767) / 65535) + "," +
                  (m.zoomIn ? "0," : "1,") + (m.zoomOut ? "0" : "1");
    EXPECT_TRUE(flown(scratch, "counts", {"--joystick", counts}) == shapedFlight) << counts;
    const std::string recording = readFile(scratch / "shaped.flight");
    EXPECT_NE(recording.find("\njoystick @90 50,57,0,1,1\n"), std::string::npos) << recording;

    for (const bool withSettings : {false, true}) {
        std::vector<std::string> args = {"--flight", scratch / "shaped.flight", "--trace", scratch / "replayed.csv"};
        if (withSettings) args.insert(args.end(), {"--controls", scratch / "shaped.txt"});
        const ReplayResult r = runReplay(args, scratch);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("the flight replays exactly"), std::string::npos) << r.err;
        EXPECT_TRUE(readFile(scratch / "replayed.csv") == shapedFlight) << withSettings;
    }
}
