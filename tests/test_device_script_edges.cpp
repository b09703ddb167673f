// test_device_script_edges.cpp -- the replay tool's device script at its edges: the extreme raw values,
// the most axes and buttons a reading holds and one more, the frames' order, and each refusal's words.
#include <gtest/gtest.h>

#include <string>

#include "shell/devicescript.h"

namespace {

// A script as one line: "init=READING" then "@N=READING" for each change, a reading as its axes, its
// buttons in brackets when it has any, or "off".
std::string reading(const DeviceChange& c) {
    if (!c.present) return "off";
    std::string text;
    for (int a = 0; a < c.raw.axisCount; ++a) {
        if (a > 0) text += ',';
        text += std::to_string(c.raw.axes[a]);
    }
    if (c.raw.buttonCount > 0) {
        text += "[";
        for (int b = 0; b < c.raw.buttonCount; ++b) {
            if (b > 0) text += ',';
            text += c.raw.buttons[b] ? '1' : '0';
        }
        text += "]";
    }
    return text;
}

std::string described(const DeviceScript& s) {
    std::string text = "init=" + reading(s.initial);
    for (const DeviceChange& c : s.changes) text += " @" + std::to_string(c.frame) + "=" + reading(c);
    return text;
}

// n values "v,v,...".
std::string repeated(const std::string& v, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += ',';
        text += v;
    }
    return text;
}

struct ScriptCase {
    std::string text;
    std::string gives;   // described(script), or the error when it starts with "!"
};

TEST(DeviceScriptEdges, ReadingsAtTheirLimitsAreTakenAndOneBeyondIsRefused) {
    const ScriptCase cases[] = {
        {"", "init=off"},
        {"-32768,0,32767", "init=-32768,0,32767"},
        {"5 [1,0,1]", "init=5[1,0,1]"},
        {"5 0,1", "init=5[0,1]"},
        {"off @0 1 @0 off", "init=off @0=1 @0=off"},
        {"@9 1 @3 2 @9 3 @0 off", "init=off @0=off @3=2 @9=1 @9=3"},   // by frame, in order within one
        {"@9223372036854775807 7", "init=off @9223372036854775807=7"},
        {repeated("1", 64) + " " + repeated("1", 64), "init=" + repeated("1", 64) + "[" + repeated("1", 64) + "]"},
        {repeated("1", 65), "!bad device reading '" + repeated("1", 65) +
                                "' before the first @N (want axes A0,A1,... of -32768..32767, at most 64, or off)"},
        {"0 " + repeated("0", 65), "!bad device buttons '" + repeated("0", 65) +
                                       "' before the first @N (want [B0,B1,...] of 1 pressed, 0 released)"},
        {"-32769", "!bad device reading '-32769' before the first @N (want axes A0,A1,... of -32768..32767, at most 64, or off)"},
        {"@4 32768", "!bad device reading '32768' at @4 (want axes A0,A1,... of -32768..32767, at most 64, or off)"},
        {"@4 1,,2", "!bad device reading '1,,2' at @4 (want axes A0,A1,... of -32768..32767, at most 64, or off)"},
        {"0 [2]", "!bad device buttons '[2]' before the first @N (want [B0,B1,...] of 1 pressed, 0 released)"},
        {"0 []", "!bad device buttons '[]' before the first @N (want [B0,B1,...] of 1 pressed, 0 released)"},
        {"0 [1", "!bad device buttons '[1' before the first @N (want [B0,B1,...] of 1 pressed, 0 released)"},
        {"1 [1] 3", "!device reading '3' without its @N"},
        {"@1 1 0 2", "!device reading '2' without its @N"},
        {"@1 1 2", "!bad device buttons '2' at @1 (want [B0,B1,...] of 1 pressed, 0 released)"},
        {"@-1 0", "!bad frame token '@-1' in the device script (want @N)"},
        {"@ 0", "!bad frame token '@' in the device script (want @N)"},
        {"@5", "!the device script has no reading at @5"},
        {"@5 off [1]", "!device reading '[1]' without its @N"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.text);
        DeviceScript script;
        std::string error;
        const bool parsed = parseDeviceScript(c.text, script, error);
        if (c.gives[0] == '!') {
            EXPECT_FALSE(parsed);
            EXPECT_EQ("!" + error, c.gives);
            EXPECT_FALSE(script.given);   // a refused script leaves the old one
        } else {
            EXPECT_TRUE(parsed) << error;
            EXPECT_TRUE(script.given);
            EXPECT_EQ(described(script), c.gives);
        }
    }
}

}  // namespace
