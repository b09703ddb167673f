// test_controls_file.cpp -- the pilot's controls: the file's settings and its errors by line, and raw
// device readings through a mapping to the joystick service's counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "input/joymapping.h"
#include "shell/controlsfile.h"
#include "shell/pilotcontrols.h"
#include "support/files.h"

namespace {

// Clears the list before parsing, so one vector can serve several parses in a test and each check
// sees only the messages of the latest text.
JoystickMapping parsed(const std::string& text, std::vector<std::string>& problems) {
    problems.clear();
    return parseControls(text, problems);
}

// Builds a reading whose axis and button counts are the lengths of the lists, so a short list
// stands for a device lacking the rest. The copy loops check no bounds: the lists must fit the
// reading's arrays.
RawDeviceReading device(std::vector<int> axes, std::vector<bool> buttons = {}) {
    RawDeviceReading raw;
    raw.axisCount = static_cast<int>(axes.size());
    for (std::size_t i = 0; i < axes.size(); ++i) raw.axes[i] = axes[i];
    raw.buttonCount = static_cast<int>(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) raw.buttons[i] = buttons[i];
    return raw;
}

}  // namespace

TEST(ControlsFile, EverySettingIsReadAndWrittenBackTheSame) {
    std::vector<std::string> problems;
    const std::string text =
        "# my transmitter\r\n"
        "device  Interlink  RC Dongle   # by name\r\n"
        "mode 2\n"
        "Aileron 3 REVERSED\n"
        "\televator 10\n"
        "axis 1 -20000 20000 20000\n"
        "axis 63 -32768 -1 32767\n"
        "zoom in 5\n"
        "zoom out 7";
    const JoystickMapping m = parsed(text + "\nexpo elevator 40\nRATE aileron 70\ntrim elevator -3\ntrim aileron 40\n", problems);
    EXPECT_TRUE(problems.empty()) << problems[0];
    EXPECT_EQ(m.elevatorShape.expo, 40);
    EXPECT_EQ(m.elevatorShape.rate, 100);
    EXPECT_EQ(m.elevatorShape.trim, -3);
    EXPECT_EQ(m.aileronShape.expo, 0);
    EXPECT_EQ(m.aileronShape.rate, 70);
    EXPECT_EQ(m.aileronShape.trim, 40);
    EXPECT_STREQ(m.device, "Interlink RC Dongle");
    EXPECT_TRUE(m.axesGiven);
    EXPECT_EQ(m.aileron.axis, 3);
    EXPECT_TRUE(m.aileron.reversed);
    EXPECT_EQ(m.elevator.axis, 10);
    EXPECT_FALSE(m.elevator.reversed);
    EXPECT_EQ(m.throttle.axis, 1);   // from the mode 2 preset
    EXPECT_TRUE(m.calibration[1].given);
    EXPECT_EQ(m.calibration[1].minimum, -20000);
    EXPECT_EQ(m.calibration[1].centre, 20000);
    EXPECT_EQ(m.calibration[63].centre, -1);
    EXPECT_FALSE(m.calibration[2].given);
    EXPECT_TRUE(m.buttonsGiven);
    EXPECT_EQ(m.zoomIn, 5);
    EXPECT_EQ(m.zoomOut, 7);

    const JoystickMapping again = parsed(controlsText(m), problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(controlsText(again), controlsText(m));
    EXPECT_EQ(again.aileron.axis, 3);
    EXPECT_EQ(again.calibration[1].maximum, 20000);
    EXPECT_EQ(again.elevatorShape.trim, -3);

    // Nothing in it: the standard mapping, which is written without axes or buttons.
    const JoystickMapping none = parsed("# nothing\n\n   \n", problems);
    EXPECT_FALSE(none.axesGiven);
    EXPECT_FALSE(none.buttonsGiven);
    EXPECT_STREQ(none.device, "");
    EXPECT_EQ(controlsText(none).find("aileron"), std::string::npos);
}

TEST(ControlsFile, ModePresetsAndLaterLinesOverride) {
    std::vector<std::string> problems;
    JoystickMapping m = parsed("mode 1\n", problems);
    EXPECT_EQ(m.aileron.axis, 2);
    EXPECT_EQ(m.elevator.axis, 1);
    EXPECT_EQ(m.throttle.axis, 3);
    // Mode 1 gives axes 2, 1, 3 for aileron, elevator and throttle; mode 2 replaces them with 2,
    // 3, 1; the throttle line then moves only the throttle to 5. The word "first" in place of a
    // device name leaves the name empty.
    m = parsed("mode 1\nmode 2\nthrottle 5 reversed\ndevice first\n", problems);
    EXPECT_EQ(m.aileron.axis, 2);
    EXPECT_EQ(m.elevator.axis, 3);
    EXPECT_EQ(m.throttle.axis, 5);
    EXPECT_TRUE(m.throttle.reversed);
    EXPECT_STREQ(m.device, "");
    EXPECT_TRUE(problems.empty());
}

// A bad line is named by its number and changes nothing: its setting keeps what it had.
TEST(ControlsFile, BadLinesAreReportedByLineAndKeepTheirSetting) {
    struct Case { const char* line; };
    const Case bad[] = {
        {"aileron"}, {"aileron x"}, {"aileron 64"}, {"aileron -1"}, {"aileron 3 backwards"}, {"aileron 3 reversed now"},
        {"elevator 1.5"}, {"throttle 99999999999999999999"}, {"mode 3"}, {"mode"}, {"device"},
        {"axis 3 -32768 0"}, {"axis 3 -40000 0 32767"}, {"axis 3 10 0 20"}, {"axis 3 5 5 5"}, {"axis 64 -1 0 1"},
        {"axis 3 - 0 1"}, {"zoom 3"}, {"zoom in"}, {"zoom sideways 2"}, {"zoom out 64"},
        {"expo elevator 101"}, {"expo elevator -1"}, {"expo throttle 20"}, {"expo 20"}, {"expo elevator"},
        {"rate aileron 150"}, {"rate aileron 50 %"}, {"trim elevator 41"}, {"trim elevator -41"}, {"trim aileron 1.5"},
        {"trim rudder 2"},
    };
    for (const Case& k : bad) {
        std::vector<std::string> problems;
        // Line 1 sets what line 3 would change; line 2 is a comment.
        const std::string text = std::string("mode 2\n# the bad one:\n") + k.line + "\nzoom in 4\n";
        const JoystickMapping m = parsed(text, problems);
        ASSERT_EQ(problems.size(), 1u) << k.line;
        EXPECT_EQ(problems[0].rfind("line 3: '", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(k.line), std::string::npos) << problems[0];
        EXPECT_EQ(m.aileron.axis, 2) << k.line;
        EXPECT_FALSE(m.aileron.reversed) << k.line;
        EXPECT_EQ(m.elevator.axis, 3) << k.line;
        EXPECT_EQ(m.throttle.axis, 1) << k.line;
        EXPECT_FALSE(m.calibration[3].given) << k.line;
        EXPECT_EQ(m.zoomIn, 4) << k.line;    // the line after it still counts
        EXPECT_EQ(m.zoomOut, 1) << k.line;
        EXPECT_STREQ(m.device, "") << k.line;
        for (const StickShape& shape : {m.aileronShape, m.elevatorShape}) {
            EXPECT_EQ(shape.expo, 0) << k.line;
            EXPECT_EQ(shape.rate, 100) << k.line;
            EXPECT_EQ(shape.trim, 0) << k.line;
        }
    }
}

TEST(ControlsFile, UnknownWordsAreWarnedOnceEach) {
    std::vector<std::string> problems;
    const JoystickMapping m = parsed("rudder 4\naileron 5\nRudder 6\nflaps 7\nrudder 8\n", problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "line 1: unknown word 'rudder': lines with it are ignored");
    EXPECT_EQ(problems[1], "line 4: unknown word 'flaps': lines with it are ignored");
    EXPECT_EQ(m.aileron.axis, 5);
}

TEST(ControlsFile, AnyBytesAtAllAreReadWithoutHarm) {
    std::string text;
    // 7919 is odd, so every run of 256 steps produces each byte value once, line feeds, NULs and
    // comment signs included; 4096 bytes make 16 such rounds.
    for (int i = 0; i < 4096; ++i) text.push_back(static_cast<char>((i * 7919) % 256));
    // The leading line feed ends whatever line the bytes left open, so the axis setting stands on
    // a line of its own and must still be read.
    text += "\naxis 2 -5 0 5\n";
    std::vector<std::string> problems;
    const JoystickMapping m = parsed(text, problems);
    EXPECT_FALSE(problems.empty());
    EXPECT_TRUE(m.calibration[2].given);
    for (const std::string& p : problems) {
        EXPECT_LT(p.size(), 400u);
        // The cast matters where char is signed: a byte of 128 or more would otherwise compare as
        // negative and fail.
        for (char c : p) EXPECT_GE(static_cast<unsigned char>(c), 32) << p;
    }
    // A control character ends a device name, which then reads back as written (not with a blank or a
    // CR at its end).
    for (const std::string& line : {std::string("device RC interf\t\0e x\n", 20), std::string("device RC interf \x12 x"),
                                    std::string("device RC interf\r\0")}) {
        const JoystickMapping cut = parsed(line, problems);
        EXPECT_STREQ(cut.device, "RC interf");
        // Writing, reading and writing again must give the same text. A name kept with a blank at
        // its end would lose it on reading, and the two texts would differ.
        EXPECT_EQ(controlsText(parsed(controlsText(cut), problems)), controlsText(cut));
    }
    // The explicit length carries the embedded NUL into the string, where a plain literal would
    // stop at it. 16 includes the literal's own terminator.
    EXPECT_STREQ(parsed(std::string("device First\0 2", 16), problems).device, "");   // "first" however it ends
}

TEST(ControlsFile, WrittenWholeAndReadBackAMissingOneIsTheStandardMapping) {
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string folder = scratch.path().string();
    const std::string path = folder + "/deeper/aerovant/controls.txt";
    JoystickMapping m, read;
    std::vector<std::string> problems;
    std::string error;
    EXPECT_TRUE(readControlsFile(path, false, read, problems, error));
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(read.axesGiven);
    EXPECT_FALSE(readControlsFile(path, true, read, problems, error));   // named on the command line
    EXPECT_NE(error.find(path), std::string::npos);

    m.aileron = FunctionAxis{11, true};
    m.axesGiven = true;
    ASSERT_TRUE(writeControlsFile(path, controlsText(m), error)) << error;
    ASSERT_TRUE(readControlsFile(path, true, read, problems, error));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(read.aileron.axis, 11);
    EXPECT_TRUE(read.aileron.reversed);
    // A directory is no controls file: reported, and the standard mapping.
    EXPECT_TRUE(readControlsFile(folder, false, read, problems, error));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("not a regular file"), std::string::npos);
    EXPECT_FALSE(read.axesGiven);
}

// The pilot's controls: the file named, else the one in the configuration folder, else none at all;
// only a named file that cannot be read stops the program.
TEST(ControlsFile, ThePilotsControlsComeFromTheNamedOrTheDefaultFile) {
    const std::string savedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ScratchDir scratch;
    std::filesystem::create_directories(scratch.path() / "config/aerovant");
    writeFile(scratch.path() / "config/aerovant/controls.txt", "aileron 3\n");
    writeFile(scratch.path() / "named.txt", "aileron 4\n");
    const std::string config = (scratch.path() / "config").string(), named = (scratch.path() / "named.txt").string(),
                      missing = (scratch.path() / "missing.txt").string();
    struct Case {
        const char* config;   // XDG_CONFIG_HOME; nullptr: neither it nor HOME is set
        const char* named;
        bool read;
        int aileron;
    } cases[] = {
        {config.c_str(), nullptr, true, 3}, {nullptr, nullptr, true, 0}, {"/nonexistent", nullptr, true, 0},
        {config.c_str(), named.c_str(), true, 4}, {config.c_str(), missing.c_str(), false, 0},
    };
    for (const Case& c : cases) {
        unsetenv("HOME");
        if (c.config != nullptr) setenv("XDG_CONFIG_HOME", c.config, 1);
        else unsetenv("XDG_CONFIG_HOME");
        JoystickMapping m;
        m.aileron.axis = 9;
        testing::internal::CaptureStderr();
        EXPECT_EQ(readPilotControls("aerovant", c.named, m), c.read) << c.config << " " << c.named;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(m.aileron.axis, c.aileron) << c.config << " " << c.named;
    }
    unsetenv("XDG_CONFIG_HOME");
    if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
    if (!savedConfig.empty()) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

TEST(ControlsFile, TheConfigurationDirectoryFollowsXdgConfigHome) {
    const std::string savedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    setenv("HOME", "/home/pilot", 1);
    EXPECT_STREQ(defaultControlsPath(), "/x/config/aerovant/controls.txt");
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_STREQ(defaultControlsPath(), "/home/pilot/.config/aerovant/controls.txt");
    for (const char* relative : {"config", "./x", "../x/config"}) {   // relative: ignored
        setenv("XDG_CONFIG_HOME", relative, 1);
        EXPECT_STREQ(defaultControlsPath(), "/home/pilot/.config/aerovant/controls.txt") << relative;
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_STREQ(defaultControlsPath(), "/home/pilot/.config/aerovant/controls.txt");
    unsetenv("HOME");
    EXPECT_STREQ(defaultControlsPath(), "");
    if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
    if (!savedConfig.empty()) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

TEST(JoystickMapping, TheStandardMappingScalesAsTheDesktopsPlainJoystick) {
    const JoystickMapping standard;
    struct Case { int x, y, lever; std::int16_t ax, bx, dx; };
    // Raw values run from -32768 to 32767. -16384 is a quarter of the way up, which gives 25 of
    // 100 for the stick and 15 of 60 for the lever.
    const Case cases[] = {
        {0, 0, 32767, 50, 50, 60}, {-32768, -32768, -32768, 0, 0, 0}, {32767, 32767, 0, 100, 100, 30},
        {-16384, 16384, -16384, 25, 75, 15},
    };
    for (const Case& k : cases) {
        const JoystickCounts c = mappedCounts(standard, device({k.x, k.y, k.lever}, {false, true}));
        EXPECT_EQ(c.ax, k.ax);
        EXPECT_EQ(c.bx, k.bx);
        EXPECT_EQ(c.cx, 50);
        EXPECT_EQ(c.dx, k.dx);
        // A held button clears its bit among the upper four: 0xF0 with none held, 0xD0 for button
        // 2 and 0xE0 for button 1.
        EXPECT_EQ(c.switches, 0xD0);   // button 2 held
    }
    // Axes and buttons the device lacks: centred, idle and released.
    const JoystickCounts c = mappedCounts(standard, device({-32768}));
    EXPECT_EQ(c.ax, 0);
    EXPECT_EQ(c.bx, 50);
    EXPECT_EQ(c.dx, 60);
    EXPECT_EQ(c.switches, 0xF0);
}

// An uncalibrated axis: the raw travel over 0..100, rounded to the nearest count (a half up).
TEST(JoystickMapping, UncalibratedTravelRoundsToTheNearestCount) {
    const int cases[][2] = {{-32768, 0}, {-32441, 0}, {-32440, 1}, {-16057, 25}, {-1, 50}, {0, 50},
                            {16056, 75}, {32439, 99}, {32440, 100}, {32767, 100}};
    for (const auto& k : cases) EXPECT_EQ(mappedCounts(JoystickMapping{}, device({k[0]})).ax, k[1]) << k[0];
}

// Permuted, reversed, on far axes and with partial travel: full travel is still 0..100 (0..60 for the
// throttle) and the measured centre 50.
TEST(JoystickMapping, CalibratedAxesReachFullTravelAndCentre) {
    std::vector<std::string> problems;
    const JoystickMapping m = parsed(
        "aileron 3 reversed\nelevator 10\nthrottle 1\naxis 3 -30000 -1000 25000\naxis 10 -10000 2000 12000\n"
        "axis 1 -20000 20000 20000\nzoom in 11\nzoom out 0\n", problems);
    ASSERT_TRUE(problems.empty());
    struct Case { int aileronRaw, elevatorRaw, throttleRaw; std::int16_t ax, bx, dx; };
    // Each side of the centre is scaled by itself. Aileron 12000 lies midway between -1000 and
    // 25000, which is 75 and, reversed, 25; elevator 7000 lies midway between 2000 and 12000,
    // which is 75. Throttle 10000 is three quarters of the way from -20000 to 20000, hence 45 of
    // 60.
    const Case cases[] = {
        {-1000, 2000, 20000, 50, 50, 60},      // at rest: centred, idle
        {25000, -10000, -20000, 0, 0, 0},      // reversed: the raw maximum is full left
        {-30000, 12000, 0, 100, 100, 30},
        {32767, -32768, -32768, 0, 0, 0},      // beyond the measured ends: held there
        {12000, 7000, 10000, 25, 75, 45},      // half way on each side
    };
    for (const Case& k : cases) {
        // The unused axes hold 777 instead of 0, so that a function reading the wrong axis is
        // likely to give a wrong count.
        std::vector<int> axes(12, 777);
        axes[3] = k.aileronRaw;
        axes[10] = k.elevatorRaw;
        axes[1] = k.throttleRaw;
        std::vector<bool> buttons(12, false);
        buttons[11] = true;
        const JoystickCounts c = mappedCounts(m, device(axes, buttons));
        EXPECT_EQ(c.ax, k.ax) << k.aileronRaw;
        EXPECT_EQ(c.bx, k.bx) << k.elevatorRaw;
        EXPECT_EQ(c.dx, k.dx) << k.throttleRaw;
        EXPECT_EQ(c.switches, 0xE0);   // zoom in (button 1) held
    }
    // Reversing an uncalibrated axis mirrors its raw value exactly: -1 - v reads as v did.
    JoystickMapping reversed;
    reversed.aileron = FunctionAxis{0, true};
    // -1 - v maps the 16-bit range onto itself, -32768 to 32767 and back. Plain negation would
    // turn -32768 into 32768, which is out of range.
    for (int v : {-32768, -12345, -1, 0, 1, 9999, 32767})
        EXPECT_EQ(mappedCounts(reversed, device({-1 - v})).ax, mappedCounts(JoystickMapping{}, device({v})).ax) << v;
}

TEST(JoystickMapping, DevicesAreChosenByAPartOfTheirName) {
    JoystickMapping m;
    // An empty wanted name matches any device name.
    EXPECT_TRUE(deviceNameMatches(m, "anything"));
    std::strcpy(m.device, "rc dongle");
    EXPECT_TRUE(deviceNameMatches(m, "Interlink RC Dongle v2"));
    EXPECT_TRUE(deviceNameMatches(m, "Interlink  RC\tDongle"));
    // The whole wanted name must occur in the device's name; sharing only its first part is not
    // enough.
    EXPECT_FALSE(deviceNameMatches(m, "Interlink RC"));
    EXPECT_FALSE(deviceNameMatches(m, nullptr));
    // Blanks at the ends are ignored and a run of blanks counts as one, but a blank between words
    // must be there in the device's name, so "InterlinkRC" does not match.
    std::strcpy(m.device, " Interlink   rc ");   // as a name with blanks written to the file
    EXPECT_TRUE(deviceNameMatches(m, "Interlink  RC Dongle"));
    EXPECT_FALSE(deviceNameMatches(m, "InterlinkRC"));
}

// The curve on its fine scale (16384 the full half travel): straight at 0 % expo and 100 % rate, the
// cube at 100 %, the ends and the centre kept by any expo, rate scaling it all; exactly symmetric
// and never turning back, for every deflection.
TEST(JoystickMapping, ExpoAndRateShapeTheCurveExactlyAndSymmetrically) {
    struct Case { int expo, rate; long long u, out; };
    const Case cases[] = {
        {0, 100, 0, 0}, {0, 100, 1, 1}, {0, 100, 8192, 8192}, {0, 100, 16383, 16383}, {0, 100, 16384, 16384},
        {100, 100, 8192, 2048}, {100, 100, 4096, 256}, {100, 100, 16384, 16384}, {100, 100, 1, 0},
        {50, 100, 8192, 5120}, {30, 100, 16384, 16384}, {30, 100, 0, 0},
        {0, 50, 16384, 8192}, {0, 50, 8192, 4096}, {0, 50, 1, 1},   // a half rounds away from the centre
        {100, 50, 8192, 1024}, {40, 0, 16384, 0},
    };
    for (const Case& k : cases) {
        const StickShape shape{k.expo, k.rate, 0};
        EXPECT_EQ(stickCurve(shape, k.u), k.out) << k.expo << " " << k.rate << " " << k.u;
        EXPECT_EQ(stickCurve(shape, -k.u), -k.out) << k.expo << " " << k.rate << " " << k.u;
    }
    for (const StickShape shape : {StickShape{0, 100, 0}, StickShape{35, 100, 0}, StickShape{100, 100, 0},
                                   StickShape{60, 73, 0}, StickShape{0, 1, 0}}) {
        long long last = stickCurve(shape, -curveScale);
        for (long long u = -curveScale; u <= curveScale; ++u) {
            const long long out = stickCurve(shape, u);
            ASSERT_EQ(stickCurve(shape, -u), -out) << shape.expo << " " << shape.rate << " " << u;
            ASSERT_GE(out, last) << shape.expo << " " << shape.rate << " " << u;
            if (shapeNeutral(shape)) ASSERT_EQ(out, u);
            last = out;
        }
    }
}

// Through the mapping, on every raw reading: a neutral shape is the plain count (trim added, held to
// 0..100); any shape mirrors the reading's mirror (v and -1 - v) about the centre, calibrated or not;
// the ends reach the rate's deflection.
TEST(JoystickMapping, ShapesAndTrimGiveTheCountsBeforeTheProgramSeesThem) {
    std::vector<std::string> problems;
    const JoystickMapping plain;
    const JoystickMapping trimmed = parsed("trim elevator 3\ntrim aileron -2\nexpo elevator 0\nrate elevator 100\n", problems);
    const JoystickMapping shaped = parsed("expo aileron 100\nexpo elevator 40\nrate elevator 50\n", problems);
    const JoystickMapping calibrated = parsed("aileron 0\naxis 0 -20000 1000 30000\nexpo aileron 70\nrate aileron 80\n", problems);
    ASSERT_TRUE(problems.empty()) << problems[0];
    for (int v = -32768; v <= 32767; v += 7) {
        const JoystickCounts p = mappedCounts(plain, device({v, v}));
        const JoystickCounts t = mappedCounts(trimmed, device({v, v}));
        ASSERT_EQ(t.bx, std::min(100, p.bx + 3)) << v;
        ASSERT_EQ(t.ax, std::max(0, p.ax - 2)) << v;
        const JoystickCounts s = mappedCounts(shaped, device({v, v})), mirror = mappedCounts(shaped, device({-1 - v, -1 - v}));
        ASSERT_EQ(s.ax + mirror.ax, 100) << v;
        ASSERT_EQ(s.bx + mirror.bx, 100) << v;
        ASSERT_GE(s.bx, 25) << v;
        ASSERT_LE(s.bx, 75) << v;
    }
    const auto ax = [](const JoystickMapping& m, int v) { return mappedCounts(m, device({v, 0})).ax; };
    EXPECT_EQ(ax(shaped, -32768), 0);
    EXPECT_EQ(ax(shaped, 32767), 100);
    EXPECT_EQ(ax(shaped, 16384), 56);   // half way: an eighth of the deflection, 6.25 counts
    EXPECT_EQ(mappedCounts(shaped, device({0, 32767})).bx, 75);
    // Calibrated halves: each its own span, the measured centre at 50, 80 % at the ends.
    EXPECT_EQ(ax(calibrated, 1000), 50);
    EXPECT_EQ(ax(calibrated, -20000), 10);
    EXPECT_EQ(ax(calibrated, 30000), 90);
    EXPECT_EQ(ax(calibrated, 1000 - 10500) + ax(calibrated, 1000 + 14500), 100);
    EXPECT_EQ(shapedStickCount(StickShape{}, 3, 10, 65), 65);   // neutral: the backend's own count
    EXPECT_EQ(shapedStickCount(StickShape{0, 100, 5}, 3, 10, 98), 100);
}
