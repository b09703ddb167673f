// test_replay_script.cpp -- the replay tool's parsers: key escapes and @N groups, joystick readings,
// and the command line with its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "shell/inputscript.h"
#include "tools/replayargs.h"

using namespace std::string_literals;

namespace {

// The expected bytes are a std::string, not a C string, because some results contain a zero byte,
// which would end a C string early.
struct KeyTokenCase {
    const char* token;
    std::string bytes;
};

// The doubled backslashes are for the C++ compiler: "\\x41" reaches the decoder as the four
// characters \x41 and becomes the one byte A. The s suffix keeps a zero byte that plain "\0" would
// lose, leaving an empty string. "a\x1b" "b c" is in two pieces because the compiler would
// otherwise take the b as a further hex digit.
const KeyTokenCase keyTokens[] = {
    {"abc", "abc"},
    {"\\e", "\x1b"},
    {"\\0", "\0"s},
    {"\\s", " "},
    {"\\\\", "\\"},
    {"\\x41", "A"},
    {"\\x1B", "\x1b"},
    {"\\xff", "\xff"},
    {"\\x00", "\0"s},
    {"a\\eb\\sc", "a\x1b" "b c"},
    {"\\0H", "\0H"s},            // a key without a character: zero byte, then its scan code
    {"\\\\e", "\\e"},            // an escaped backslash does not start a second escape
    {"+-", "+-"},
};

TEST(ReplayKeyScript, EscapesDecodeToBytes) {
    for (const KeyTokenCase& c : keyTokens) {
        std::string bytes, error;
        EXPECT_TRUE(decodeKeyToken(c.token, bytes, error)) << c.token << ": " << error;
        // Comparing std::string values compares lengths too, so a dropped or extra zero byte fails
        // here.
        EXPECT_EQ(bytes, c.bytes) << c.token;
    }
}

// These go through parseKeyScript because the frame token is part of a script, not an escape.
// Escape letters are case-sensitive (\e decodes, \E does not) and \x takes exactly two hex digits.
// In "\\x4 " the blank ends the token, so it cannot stand in for the second digit. A frame number
// too large to hold is an error and does not fall back to being typed as text.
TEST(ReplayKeyScript, BadEscapesAndFrameTokensAreRejected) {
    const char* bad[] = {"\\", "ab\\", "\\q", "\\E", "\\x", "\\x4", "\\xg1", "\\x4 ",
                         "@99999999999999999999999"};
    for (const char* script : bad) {
        KeyScript keys;
        std::string error;
        EXPECT_FALSE(parseKeyScript(script, keys, error)) << script;
        EXPECT_FALSE(error.empty()) << script;
    }
}

TEST(ReplayKeyScript, OnlyAtSignAndDigitsMarkAFrame) {
    // Every other token is typed, an '@' in it too.
    KeyScript keys;
    std::string error;
    // "@" and "@x" come before the first real frame token, so they are typed before the start.
    // "@3" opens a group, and the three tokens after it, which are not plain digits after the '@',
    // go into that group as keys.
    ASSERT_TRUE(parseKeyScript("@ @x @3 @-1 @1.5 @12a", keys, error)) << error;
    EXPECT_EQ(keys.beforeStart, "@@x");
    // An assertion, not an expectation: the lines below index the vector and must not run when it
    // is shorter.
    ASSERT_EQ(keys.groups.size(), 1u);
    EXPECT_EQ(keys.groups[0].frame, 3);
    EXPECT_EQ(keys.groups[0].bytes, "@-1@1.5@12a");
}

// The limit holds for each moment separately, not for the script as a whole.
TEST(ReplayKeyScript, MoreKeysAtOneMomentThanTheQueueHoldsAreRejected) {
    KeyScript keys;
    std::string error;
    const std::string full(keyQueueCapacity, 'x');
    // Exactly the capacity before the start and the same again at frame 1: twice the capacity in
    // total, yet accepted.
    EXPECT_TRUE(parseKeyScript(full + " @1 " + full, keys, error)) << error;
    EXPECT_FALSE(parseKeyScript(full + "x", keys, error));
    // Frame 2 gets the full capacity from its first group and one more key from its second, with
    // frame 1 between them in the script. The sum must be taken over groups with equal frame
    // numbers, not over each group alone.
    EXPECT_FALSE(parseKeyScript("@2 " + full + " @1 a @2 b", keys, error)) << "two groups of one frame";
    EXPECT_NE(error.find("keys typed at one moment"), std::string::npos) << error;
}

TEST(ReplayKeyScript, KeysBeforeTheFirstFrameAreTypedBeforeTheStart) {
    KeyScript keys;
    std::string error;
    // Blanks, a tab and a newline all separate tokens, so "22" and "2" join into one group of
    // three keys. "@0" is not the same as no frame token: its keys form a group of their own
    // instead of joining beforeStart.
    ASSERT_TRUE(parseKeyScript("  y \\e\t@0 s @40 22\n2 @41", keys, error)) << error;
    EXPECT_EQ(keys.beforeStart, "y\x1b");   // blanks only separate tokens
    ASSERT_EQ(keys.groups.size(), 3u);
    EXPECT_EQ(keys.groups[0].frame, 0);
    EXPECT_EQ(keys.groups[0].bytes, "s");
    EXPECT_EQ(keys.groups[1].frame, 40);
    EXPECT_EQ(keys.groups[1].bytes, "222");
    // A frame token with no keys after it is valid and still makes a group, an empty one.
    EXPECT_EQ(keys.groups[2].frame, 41);
    EXPECT_EQ(keys.groups[2].bytes, "");
}

TEST(ReplayKeyScript, GroupsAreOrderedByFrameKeepingTheScriptOrderWithinAFrame) {
    KeyScript keys;
    std::string error;
    // The frame number is decimal with leading zeros allowed, so @007 is frame 7.
    ASSERT_TRUE(parseKeyScript("@5 a @1 b @5 c @007 d", keys, error)) << error;
    // Four groups, not three: the two for frame 5 are not merged. Sorting by frame has to keep
    // equal frames in script order, or c could be typed before a.
    ASSERT_EQ(keys.groups.size(), 4u);
    EXPECT_EQ(keys.groups[0].frame, 1);
    EXPECT_EQ(keys.groups[0].bytes, "b");
    EXPECT_EQ(keys.groups[1].frame, 5);
    EXPECT_EQ(keys.groups[1].bytes, "a");
    EXPECT_EQ(keys.groups[2].frame, 5);
    EXPECT_EQ(keys.groups[2].bytes, "c");
    EXPECT_EQ(keys.groups[3].frame, 7);
}

TEST(ReplayKeyScript, EmptyScriptTypesNothing) {
    KeyScript keys;
    std::string error;
    ASSERT_TRUE(parseKeyScript(" \t ", keys, error));
    EXPECT_TRUE(keys.beforeStart.empty());
    EXPECT_TRUE(keys.groups.empty());
}

TEST(ReplayJoystickScript, ReadingsAndChanges) {
    JoystickScript joy;
    std::string error;
    // A reading is ax, ay, by, button 1, button 2. The one before any frame token is the initial
    // reading. The axis values at @10 are the ends of the signed 16-bit range, and @15 is written
    // after @20 to show that changes are sorted by frame.
    ASSERT_TRUE(parseJoystickScript("50,50,60,1,1 @10 -32768,32767,0,0,1 @20 off @15 1,2,3,1,0", joy, error))
        << error;
    EXPECT_TRUE(joy.initial.present);
    EXPECT_EQ(joy.initial.ax, 50);
    EXPECT_EQ(joy.initial.ay, 50);
    EXPECT_EQ(joy.initial.by, 60);
    EXPECT_FALSE(joy.initial.button1Held);
    EXPECT_FALSE(joy.initial.button2Held);
    ASSERT_EQ(joy.changes.size(), 3u);
    EXPECT_EQ(joy.changes[0].frame, 10);
    EXPECT_EQ(joy.changes[0].reading.ax, -32768);
    EXPECT_EQ(joy.changes[0].reading.ay, 32767);
    EXPECT_TRUE(joy.changes[0].reading.button1Held);    // 0 is held
    EXPECT_FALSE(joy.changes[0].reading.button2Held);
    EXPECT_EQ(joy.changes[1].frame, 15);
    EXPECT_TRUE(joy.changes[1].reading.button2Held);
    EXPECT_EQ(joy.changes[2].frame, 20);
    EXPECT_FALSE(joy.changes[2].reading.present);
}

TEST(ReplayJoystickScript, NoStartReadingMeansNoJoystickAtTheCalibration) {
    JoystickScript joy;
    std::string error;
    ASSERT_TRUE(parseJoystickScript("@3 50,50,60,1,1", joy, error)) << error;
    EXPECT_FALSE(joy.initial.present);
    ASSERT_EQ(joy.changes.size(), 1u);
    // The same object is parsed into a second time, so the parser must drop the change left from
    // the first script; otherwise the check for no changes below fails.
    ASSERT_TRUE(parseJoystickScript("off", joy, error));
    EXPECT_FALSE(joy.initial.present);
    EXPECT_TRUE(joy.changes.empty());
}

// The axis values here lie one step outside the signed 16-bit range, and a button is 0 or 1 only.
// Each moment takes exactly one reading: "@5" alone has none and "off off" has two. This is
// stricter than a key script, where an empty group is valid and "@x" is simply typed.
TEST(ReplayJoystickScript, BadReadingsAreRejected) {
    const char* bad[] = {"32768,0,0,1,1", "0,-32769,0,1,1", "1,2,3,4", "1,2,3,1,1,1", "1,2,3,1,2",
                         "1,2,3,-1,1", "1,,3,1,1", "a,b,c,d,e", "on", "OFF", "@5", "@5 @6 off",
                         "@5 off off", "off off", "@x off", "50,50,60,1,1 1,1,1,1,1"};
    for (const char* script : bad) {
        JoystickScript joy;
        std::string error;
        EXPECT_FALSE(parseJoystickScript(script, joy, error)) << script;
        EXPECT_FALSE(error.empty()) << script;
    }
}

// Builds an argv as main would get it, with the program name first. The pointers refer to the
// strings in args and are valid only until this function returns. No null pointer closes the
// array, so the count alone marks its end.
bool parseArgs(std::vector<std::string> args, ReplayOptions& options, std::string& error) {
    std::vector<const char*> argv = {"aerovant-replay"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseReplayArguments(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(ReplayArguments, Defaults) {
    ReplayOptions options;
    std::string error;
    ASSERT_TRUE(parseArgs({}, options, error)) << error;
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.hasAirplaneFile);
    EXPECT_EQ(options.frames, 600);
    EXPECT_EQ(options.every, 1);
    EXPECT_FALSE(options.hasTrace);
    EXPECT_FALSE(options.hasPng);
    EXPECT_FALSE(options.hasJoystick);
    EXPECT_FALSE(options.stats);
}

// The one argument that is neither an option nor an option's value is the airplane file, wherever
// it stands. The joystick script is parsed along with the arguments: "off" is the initial reading,
// so only @2 counts as a change.
TEST(ReplayArguments, EveryOptionInAnyOrder) {
    ReplayOptions options;
    std::string error;
    ASSERT_TRUE(parseArgs({"--frames", "12", "plane.txt", "--trace", "t.csv", "--png", ".", "--every",
                           "3", "--stats", "--joystick", "off @2 1,2,3,1,1", "--keys", "-"},
                          options, error))
        << error;
    EXPECT_TRUE(options.hasAirplaneFile);
    EXPECT_EQ(options.airplaneFile, "plane.txt");
    EXPECT_EQ(options.frames, 12);
    EXPECT_EQ(options.traceFile, "t.csv");
    EXPECT_EQ(options.pngDir, ".");
    EXPECT_EQ(options.every, 3);
    EXPECT_TRUE(options.stats);
    EXPECT_TRUE(options.hasJoystick);
    EXPECT_EQ(options.joystick.changes.size(), 1u);
    EXPECT_EQ(options.keys.beforeStart, "-");   // a value may start with '-': the zoom-out key
}

TEST(ReplayArguments, ValueAfterEquals) {
    ReplayOptions options;
    std::string error;
    // The option name ends at the first '='; later ones belong to the value, which is how the
    // trace file comes to be named t=1.csv.
    ASSERT_TRUE(parseArgs({"plane.txt", "--frames=12", "--trace=t=1.csv", "--keys=@0 s"}, options, error)) << error;
    EXPECT_EQ(options.frames, 12);
    EXPECT_EQ(options.traceFile, "t=1.csv");
    EXPECT_EQ(options.keys.groups.size(), 1u);
    ASSERT_TRUE(parseArgs({"--version"}, options, error)) << error;
    EXPECT_TRUE(options.version);
    EXPECT_FALSE(options.help);
}

TEST(ReplayArguments, HelpWins) {
    ReplayOptions options;
    std::string error;
    // The unknown option after --help raises no error, so a user asking for help gets it despite a
    // mistake later on the line.
    ASSERT_TRUE(parseArgs({"--frames", "3", "--help", "--bogus"}, options, error));
    EXPECT_TRUE(options.help);
}

TEST(ReplayArguments, BadArgumentsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        // Only a part of the message, looked up with find, so text before or after it may change
        // without breaking the case.
        const char* inMessage;
    };
    // After "--" every argument is a file name, so "--frames" there counts as a second airplane
    // file. Both spellings of an option count towards "given twice". The --keys-file and
    // --joystick-file conflict cases name a file that exists, so the error cannot come from
    // opening it. /dev/zero never reaches an end, so it has to be refused before it is read.
    const Case cases[] = {
        {{"--frame", "10"}, "unknown option '--frame'; did you mean '--frames'? Try 'aerovant-replay --help'."},
        {{"--frame=10"}, "unknown option '--frame=10'; did you mean '--frames'?"},
        {{"--joystik-file", "j"}, "did you mean '--joystick-file'?"},
        {{"--verison"}, "did you mean '--version'?"},
        {{"--stats=1"}, "option --stats takes no value"},
        {{"--help=1"}, "option --help takes no value"},
        {{"--frames="}, "bad number '' for --frames"},
        {{"--frames=3", "--frames", "4"}, "option --frames given twice"},
        {{"-x"}, "unknown option '-x'"},
        {{"---"}, "unknown option '---'"},
        {{"--", "a.txt", "b.txt"}, "more than one airplane file"},
        {{"a.txt", "--", "--frames"}, "more than one airplane file"},
        {{"--frames"}, "--frames needs a value"},
        {{"--keys"}, "--keys needs a value"},
        {{"--frames", "0"}, "bad number '0'"},
        {{"--frames", "-1"}, "bad number '-1'"},
        {{"--frames", "1e3"}, "bad number '1e3'"},
        {{"--frames", " 5"}, "bad number ' 5'"},
        {{"--every", "0"}, "bad number '0' for --every"},
        {{"--every", "two"}, "bad number 'two' for --every"},
        {{"--png", ""}, "for --png is not a directory"},
        {{"--png", AEROVANT_SOURCE_DIR "/CMakeLists.txt"}, "for --png is not a directory"},
        {{"--every", "2"}, "--every needs --png"},
        {{"--keys", "y", "--keys-file", AEROVANT_SOURCE_DIR "/CMakeLists.txt"}, "--keys or --keys-file"},
        {{"--joystick", "off", "--joystick-file", AEROVANT_SOURCE_DIR "/CMakeLists.txt"},
         "--joystick or --joystick-file"},
        {{"--keys-file", "/no/such/keys.txt"}, "cannot open '/no/such/keys.txt' for --keys-file"},
        {{"--keys-file", AEROVANT_SOURCE_DIR}, "is not a regular file"},
        {{"--joystick-file", "/dev/zero"}, "is not a regular file"},
        {{"--joystick-file", AEROVANT_SOURCE_DIR "/CMakeLists.txt"}, "bad joystick reading"},
        {{"--trace", ""}, "empty file name"},
        {{"--keys", "@1 \\q"}, "bad escape \\q"},
        {{"--keys", "\\x9"}, "bad \\x escape"},
        {{"--keys", "@99999999999999999999"}, "frame number too large"},
        {{"--joystick", "1,2,3"}, "bad joystick reading '1,2,3'"},
        {{"a.txt", "b.txt"}, "more than one airplane file"},
        {{"--stats", "--stats"}, "--stats given twice"},
        {{"--frames", "5", "--frames", "6"}, "--frames given twice"},
    };
    for (const Case& c : cases) {
        // Fresh options for each case, so that nothing set by one command line can affect the
        // next.
        ReplayOptions options;
        std::string error;
        EXPECT_FALSE(parseArgs(c.args, options, error)) << c.args[0];
        EXPECT_NE(error.find(c.inMessage), std::string::npos) << "message: " << error;
    }
}

}  // namespace
