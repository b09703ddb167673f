// test_replay_files.cpp -- the replay tool against hostile files and descriptors: writes that fail,
// outputs that are an input, FIFOs, long --png paths, closed standard descriptors, keys the queue
// would drop, script files, and an airplane file whose name begins with '-'.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_replay_run.h"

namespace {

namespace fs = std::filesystem;

const std::string sourceDir = AEROVANT_SOURCE_DIR;
const std::string gliderPlane = sourceDir + "/tests/golden/glider.plane";

// How the tool is started, beyond its arguments.
struct Start {
    std::string tool;             // the tool's binary; empty: the one built
    std::string directory;        // working directory; empty: the scratch directory
    int closedDescriptor = -1;    // 1 or 2: started with that descriptor closed
    long fileSizeLimit = 0;       // > 0: RLIMIT_FSIZE in bytes (writes beyond it fail with EFBIG)
    unsigned timeoutSeconds = 20; // a tool that blocks longer is killed
    std::string standardOutput;   // the file standard output goes to; empty: one in the scratch directory
    bool underTest = false;       // the tool under test (AEROVANT_REPLAY_TOOL, under Node too), not the one built
};

// Runs the tool as runReplay does, with the standard descriptors in the scratch directory, plus what
// Start asks for. status is -1 when the tool was killed for blocking. The file size limit and the
// ignored SIGXFSZ are the parent's for the moment of the spawn, which the child inherits.
ReplayResult runTool(const std::vector<std::string>& args, const ScratchDir& scratch, const Start& start = {}) {
    ReplayResult result;
    const std::string outPath = start.standardOutput.empty() ? scratch / ".stdout" : start.standardOutput;
    const std::string errPath = scratch / ".stderr";
    std::vector<std::string> all = start.underTest ? replayCommand()
                                   : builtProgramCommand(start.tool.empty() ? std::string(AEROVANT_REPLAY) : start.tool);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string directory = start.directory.empty() ? scratch.path().string() : start.directory;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (start.closedDescriptor >= 0) posix_spawn_file_actions_addclose(&actions, start.closedDescriptor);
    rlimit savedLimit{};
    void (*savedHandler)(int) = SIG_DFL;
    if (start.fileSizeLimit > 0) {
        getrlimit(RLIMIT_FSIZE, &savedLimit);
        savedHandler = signal(SIGXFSZ, SIG_IGN);   // a write beyond the limit fails instead of killing
        const rlimit limit{static_cast<rlim_t>(start.fileSizeLimit), savedLimit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    if (start.fileSizeLimit > 0) {
        setrlimit(RLIMIT_FSIZE, &savedLimit);
        signal(SIGXFSZ, savedHandler);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(start.timeoutSeconds);
    pid_t ended = 0;
    while ((ended = waitpid(pid, &wstatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
    } else if (ended == pid && WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    }
    if (start.standardOutput.empty()) result.out = readFile(outPath);   // /dev/full reads without end
    result.err = readFile(errPath);
    return result;
}

// A PNG that reads to its end: no picture cut short.
bool completePicture(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A trace or picture that cannot be written fails the run (status 1) and leaves no partial file
// behind: a device that refuses every write, a file size limit reached after some 64 KiB blocks of
// the trace (a full disk), a picture that cannot be written in the middle of the run, and a disk
// that fills up inside a picture.
TEST(ReplayFiles, AFailedWriteExitsOneAndRemovesThePartialFiles) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
        long fileSizeLimit;
        bool deviceAsPicture;   // pictures/frame-000002.png is a link to /dev/full
    };
    const Case cases[] = {
        {"a device without space", {"--frames", "3", "--trace", "/dev/full"}, 0, false},
        {"the disk fills up mid-run", {"--frames", "3000", "--trace", "trace.csv"}, 200000, false},
        {"a picture cannot be written", {"--frames", "5", "--trace", "trace.csv", "--png", "pictures"}, 0, true},
        {"the disk fills up in a picture", {"--frames", "5", "--trace", "trace.csv", "--png", "pictures"}, 3000,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir scratch;
        fs::create_directory(scratch.path() / "pictures");
        if (c.deviceAsPicture) fs::create_symlink("/dev/full", scratch.path() / "pictures" / "frame-000002.png");
        std::vector<std::string> args = {"--keys", "y"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Start start;
        start.fileSizeLimit = c.fileSizeLimit;
        ReplayResult r = runTool(args, scratch, start);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(contains(r.err, "cannot write")) << r.err;
        EXPECT_FALSE(fs::exists(scratch.path() / "trace.csv")) << "a partial trace is left";
        for (const auto& entry : fs::directory_iterator(scratch.path() / "pictures")) {
            if (!entry.is_symlink()) {
                EXPECT_TRUE(completePicture(entry.path().string())) << entry.path();
            }
        }
    }
    EXPECT_TRUE(fs::exists("/dev/full")) << "the device itself is never removed";
}

// Standard output that cannot be written is a failure too: the usage text and the file prompt.
TEST(ReplayFiles, StandardOutputThatCannotBeWrittenExitsOne) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"--keys", "y", "--frames", "1"}, {gliderPlane, "--describe"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        ScratchDir scratch;
        Start toFullDevice;
        toFullDevice.standardOutput = "/dev/full";
        toFullDevice.underTest = true;   // the Node build too
        const ReplayResult r = runTool(args, scratch, toFullDevice);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(contains(r.err, "cannot write to standard output")) << r.err;
    }
}

// An output that is the same file as an input is refused before anything is opened for writing
// (status 2), told by device and inode: another name, a hard link, a symbolic link, a picture the
// run would write, and the key script's file. The airplane file is left untouched.
TEST(ReplayFiles, AnOutputThatIsAnInputIsAUsageError) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"the same name", {"plane.txt", "--trace", "plane.txt"}},
        {"another path to it", {"plane.txt", "--trace", "./sub/../plane.txt"}},
        {"a hard link", {"plane.txt", "--trace", "hard.txt"}},
        {"a symbolic link", {"plane.txt", "--trace", "soft.txt"}},
        {"the first picture", {"pictures/frame-000000.png", "--png", "pictures", "--frames", "1"}},
        {"the title picture", {"pictures/title.png", "--png", "pictures", "--frames", "1"}},
        {"the key script", {"--keys-file", "plane.txt", "--trace", "hard.txt"}},
        {"the trace is a picture", {"--keys", "y", "--trace", "pictures/title.png", "--png", "pictures"}},
    };
    const std::string plane = readFile(gliderPlane);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir scratch;
        fs::create_directory(scratch.path() / "sub");
        fs::create_directory(scratch.path() / "pictures");
        writeFile(scratch / "plane.txt", plane);
        fs::create_hard_link(scratch.path() / "plane.txt", scratch.path() / "hard.txt");
        fs::create_symlink("plane.txt", scratch.path() / "soft.txt");
        writeFile(scratch / "pictures/frame-000000.png", plane);
        writeFile(scratch / "pictures/title.png", plane);
        ReplayResult r = runTool(c.args, scratch);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(contains(r.err, "is the same file as")) << r.err;
        EXPECT_EQ(readFile(scratch / "plane.txt"), plane);
        EXPECT_EQ(readFile(scratch / "pictures/title.png"), plane);
        EXPECT_EQ(readFile(scratch / "pictures/frame-000000.png"), plane);
    }
    // A trace named as a picture the run will write, in a directory the run makes: refused too.
    {
        ScratchDir scratch;
        ReplayResult r = runTool({"--keys", "y", "--trace", "fresh/frame-000000.png", "--png", "fresh"}, scratch);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(contains(r.err, "is the same file as")) << r.err;
        EXPECT_FALSE(fs::exists(scratch / "fresh/frame-000000.png"));
    }
    // Two outputs naming one file that does not exist yet, by the same name or another.
    for (const std::vector<std::string>& outputs :
         {std::vector<std::string>{"--trace", "x", "--record", "x"}, {"--plot", "y", "--record", "y"},
          {"--trace", "sub/../z", "--plot", "./z"}, {"--record", "sub/w", "--trace", "link/w"}}) {
        SCOPED_TRACE(outputs[1] + " and " + outputs[3]);
        ScratchDir scratch;
        fs::create_directory(scratch.path() / "sub");
        fs::create_directory_symlink("sub", scratch.path() / "link");
        std::vector<std::string> args = {"--keys", "y", "--frames", "2"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        ReplayResult r = runTool(args, scratch);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(contains(r.err, "is the same file as")) << r.err;
        EXPECT_FALSE(fs::exists(scratch.path() / "x") || fs::exists(scratch.path() / "y") ||
                     fs::exists(scratch.path() / "z") || fs::exists(scratch.path() / "sub/w"));
    }
    // Pictures the run does not write do not clash: frame 1 with --every 2.
    ScratchDir scratch;
    fs::create_directory(scratch.path() / "pictures");
    writeFile(scratch / "pictures/frame-000001.png", plane);
    ReplayResult r = runTool({"pictures/frame-000001.png", "--png", "pictures", "--every", "2", "--frames", "3"}, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(scratch / "pictures/frame-000001.png"), plane);
}

// A bare airplane name read from the installed hangar is the input the check guards: a trace
// naming the hangar's file is refused and the shipped airplane stays as it was.
TEST(ReplayFiles, TheHangarsAirplaneIsAnInputToo) {
    ScratchDir scratch;
    fs::create_directories(scratch.path() / "tree/bin");
    fs::create_directories(scratch.path() / "tree/share/aerovant/planes");
    fs::create_directories(scratch.path() / "elsewhere");
    Start start;
    start.tool = scratch / "tree/bin/aerovant-replay";
    start.directory = scratch / "elsewhere";
    fs::copy_file(AEROVANT_REPLAY, start.tool);
    const std::string shipped = scratch / "tree/share/aerovant/planes/glider.txt";
    const std::string plane = readFile(gliderPlane);
    writeFile(shipped, plane);
    ReplayResult r = runTool({"glider", "--frames", "1", "--trace", shipped}, scratch, start);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "is the same file as the airplane file")) << r.err;
    EXPECT_EQ(readFile(shipped), plane);
}

// A FIFO never blocks the tool: as the trace (nobody reads it) it is refused at once, as the
// airplane file it takes the missing-file prompt with the reason.
TEST(ReplayFiles, AFifoDoesNotBlock) {
    ScratchDir scratch;
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    Start start;
    start.timeoutSeconds = 10;
    ReplayResult trace = runTool({"--keys", "y", "--frames", "1", "--trace", "fifo"}, scratch, start);
    EXPECT_EQ(trace.status, 2) << trace.err;
    EXPECT_TRUE(contains(trace.err, "cannot write trace file 'fifo'")) << trace.err;

    ReplayResult plot = runTool({"--keys", "y", "--frames", "1", "--plot", "fifo"}, scratch, start);
    EXPECT_EQ(plot.status, 2) << plot.err;
    EXPECT_TRUE(contains(plot.err, "cannot write plot file 'fifo'")) << plot.err;

    ReplayResult plane = runTool({"fifo", "--keys", "y", "--frames", "1"}, scratch, start);
    EXPECT_EQ(plane.status, 0) << plane.err;
    EXPECT_EQ(plane.out, "Could not find file fifo\nUse default airplane? (y/n): ");
    EXPECT_TRUE(contains(plane.err, "fifo: not a regular file")) << plane.err;

    // The recorder keeps a copy of the airplane file by the reader's rules: no wait there either.
    ReplayResult recorded = runTool({"fifo", "--keys", "y", "--frames", "1", "--record", "r.txt"}, scratch, start);
    EXPECT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_TRUE(contains(readFile(scratch / "r.txt"), "airplane-missing fifo")) << readFile(scratch / "r.txt");

    // A recording written to a FIFO nobody reads is refused at once.
    ReplayResult recording = runTool({"--keys", "y", "--frames", "1", "--record", "fifo"}, scratch, start);
    EXPECT_EQ(recording.status, 2) << recording.err;
    EXPECT_TRUE(contains(recording.err, "cannot write the recording 'fifo'")) << recording.err;
}

// Only a regular file is a recording or an airplane file, for the tool under test (the Node build
// too): a FIFO or a device is refused at once, not opened to block or to read for ever.
TEST(ReplayFiles, AFifoOrADeviceIsNoRecording) {
    ScratchDir scratch;
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    Start start;
    start.timeoutSeconds = 10;
    start.underTest = true;
    for (const char* name : {"fifo", "/dev/zero"}) {
        SCOPED_TRACE(name);
        ReplayResult flight = runTool({"--flight", name}, scratch, start);
        EXPECT_EQ(flight.status, 2) << flight.err;
        EXPECT_TRUE(contains(flight.err, "cannot read the recording '" + std::string(name) + "': not a regular file"))
            << flight.err;
        ReplayResult plane = runTool({name, "--keys", "y", "--frames", "1"}, scratch, start);
        EXPECT_EQ(plane.status, 0) << plane.err;
        EXPECT_TRUE(contains(plane.err, std::string(name) + ": not a regular file")) << plane.err;
    }
    ReplayResult trace = runTool({"--keys", "y", "--frames", "1", "--trace", "fifo"}, scratch, start);
    EXPECT_EQ(trace.status, 2) << trace.err;
    EXPECT_TRUE(contains(trace.err, "cannot write trace file 'fifo'")) << trace.err;
}

// Outside text in a message reaches the terminal escaped: no control byte of a name, an argument
// or a script gets through raw (ESC, the UTF-8 C1 CSI, the raw byte 0x9b), in the Node build too.
TEST(ReplayFiles, MessagesShowOutsideTextEscaped) {
    const std::string evil = "e\x1b[2J\xc2\x9b" "1m\x9b" "2m\x7f";
    // Node hands the tool its arguments decoded as UTF-8: the lone 0x9b arrives as U+FFFD.
    const bool underNode = std::getenv("AEROVANT_REPLAY_RUNNER") != nullptr && *std::getenv("AEROVANT_REPLAY_RUNNER");
    const std::string shownEvil = std::string("e\\x1b[2J\\xc2\\x9b1m") + (underNode ? "\xef\xbf\xbd" : "\\x9b") + "2m\\x7f";
    const std::vector<std::vector<std::string>> cases = {
        {"--" + evil},                                       // an unknown option
        {"--keys", "y", "--frames", evil},                   // a bad number
        {"--keys", "\\q" + evil},                            // a key script's bad escape
        {"--flight", evil},                                  // a recording that cannot be read
        {"--keys", "y", "--trace", "no-dir/" + evil},        // a trace that cannot be written
        {"--keys", "y", "--record", "no-dir/" + evil},       // a recording that cannot be written
        {"--keys", "y", "--png", "plane.txt/" + evil},       // pictures into a file
        {evil, "--describe"},                                // the airplane file named
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        ScratchDir scratch;
        writeFile(scratch / "plane.txt", "0.005\n");
        Start start;
        start.underTest = true;
        const ReplayResult r = runTool(args, scratch, start);
        EXPECT_NE(r.status, 0);
        const std::string all = r.out + r.err;
        EXPECT_TRUE(contains(all, shownEvil)) << all;
        EXPECT_EQ(all.find_first_of("\x1b\x7f\x9b"), std::string::npos) << all;
    }
}

// A reader that goes away is a write error, not a silent death by SIGPIPE (status 141): the trace
// into a pipe that head closes ends the run with the error and status 1; a recording into a FIFO
// whose reader left lets the flight run on to its end and then says so, status 1.
TEST(ReplayFiles, AReaderThatGoesAwayIsAWriteError) {
    ScratchDir scratch;
    const std::string tool = builtReplayShellCommand();
    const std::string trace = "set -o pipefail; " + tool + " --keys 'y @2 s' --frames 20000 --trace /dev/stdout 2>'" +
                              scratch / "trace.err" + "' | head -c 1000 >/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(("bash -c \"" + trace + "\"").c_str())), 1);
    EXPECT_TRUE(contains(readFile(scratch / "trace.err"), "aerovant-replay: cannot write the trace '/dev/stdout': Broken pipe"))
        << readFile(scratch / "trace.err");

    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    const std::string record = "head -c 100 '" + scratch / "fifo" + "' >/dev/null & sleep 0.2; " + tool +
                               " --keys 'y @2 s' --frames 3000 --record '" + scratch / "fifo" + "' >/dev/null --trace '" +
                               scratch / "trace.csv" + "' 2>'" + scratch / "record.err" + "'";
    EXPECT_EQ(WEXITSTATUS(std::system(("bash -c \"" + record + "\"").c_str())), 1);
    EXPECT_TRUE(contains(readFile(scratch / "record.err"), "cannot write the recording")) << readFile(scratch / "record.err");
    EXPECT_TRUE(contains(readFile(scratch / "record.err"), "Broken pipe")) << readFile(scratch / "record.err");
    EXPECT_EQ(csvRows(readFile(scratch / "trace.csv")).size(), 3001u) << "the flight ran to its end";
}

// Keys are refused when the keyboard queue could not hold them, counting the keys still waiting
// from earlier passes (one key is taken a pass): 4000 at pass 0 leave 3999 at pass 1, where 97 more
// fit and 98 do not. Refused keys are a usage error naming the pass.
TEST(ReplayFiles, KeysTheQueueWouldDropAreRefused) {
    struct Case {
        std::size_t second;
        int status;
    };
    for (const Case& c : {Case{97, 0}, Case{98, 2}}) {
        SCOPED_TRACE(c.second);
        ScratchDir scratch;
        const std::string keys = "y @0 " + std::string(4000, 'x') + " @1 " + std::string(c.second, 'x');
        ReplayResult r = runTool({"--keys", keys, "--frames", "3", "--trace", "t.csv"}, scratch);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 2) {
            EXPECT_TRUE(contains(r.err, "at pass 1 would be dropped")) << r.err;
            EXPECT_FALSE(fs::exists(scratch / "t.csv"));
        }
    }
}

// A --png directory path of any length: the pictures are written under their full names, or the run
// is refused with a message. Never a silently cut name that every frame overwrites.
TEST(ReplayFiles, LongPngPathsAreWrittenInFullOrRefused) {
    for (std::size_t length : {3000u, 4075u, 4090u, 5000u}) {
        SCOPED_TRACE(length);
        ScratchDir scratch;
        std::string dir = scratch.path().string();
        while (dir.size() + 2 <= length) dir += "/.";   // the same directory, a longer name
        ReplayResult r = runTool({"--keys", "y", "--frames", "2", "--png", dir}, scratch);
        if (r.status == 0) {
            EXPECT_TRUE(fs::exists(scratch / "frame-000000.png"));
            EXPECT_TRUE(fs::exists(scratch / "frame-000001.png"));
            EXPECT_TRUE(fs::exists(scratch / "title.png"));
        } else {
            EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
            EXPECT_TRUE(contains(r.err, "File name too long")) << r.err.substr(0, 200);
        }
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(scratch.path()))
            if (entry.path().filename().string()[0] != '.') ++files;
        EXPECT_TRUE(files == 0 || files == 3) << files << " files: names were cut";
    }
}

// Started with standard output or error closed, the trace must not become descriptor 1 or 2, where
// the prompt or a message would be written into it.
TEST(ReplayFiles, ClosedStandardDescriptorsDoNotLeakIntoTheTrace) {
    struct Case {
        int closed;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {1, {"--keys", "y", "--frames", "2", "--trace", "t.csv"}},                 // the prompt
        {2, {"sub", "--keys", "y", "--frames", "2", "--trace", "t.csv"}},          // "not a regular file"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closed);
        ScratchDir scratch;
        fs::create_directory(scratch.path() / "sub");
        Start start;
        start.closedDescriptor = c.closed;
        ReplayResult r = runTool(c.args, scratch, start);
        EXPECT_EQ(r.status, 0);
        const std::string trace = readFile(scratch / "t.csv");
        EXPECT_EQ(trace.rfind("frame,px,", 0), 0u) << trace.substr(0, 80);
        EXPECT_FALSE(contains(trace, "Could not")) << trace.substr(0, 120);
        EXPECT_FALSE(contains(trace, "regular")) << trace.substr(0, 120);
        EXPECT_EQ(csvRows(trace).size(), 3u);
    }
}

// Scripts from files, beyond the kernel's 128 KiB limit for one argument; they fly exactly as the
// same scripts given on the command line.
TEST(ReplayFiles, ScriptFilesTakeScriptsOfAnyLength) {
    ScratchDir scratch;
    std::string keys = "y @0 8 @1 8";
    for (int pass = 10; pass < 30000; ++pass) keys += " @" + std::to_string(pass) + " 5";
    ASSERT_GT(keys.size(), 128u * 1024u);
    writeFile(scratch / "keys.txt", keys);
    writeFile(scratch / "stick.txt", "50,50,60,1,1\n@2 50,10,0,0,1\n@4 off\n");
    ReplayResult fromFiles = runTool({gliderPlane, "--keys-file", "keys.txt", "--joystick-file", "stick.txt",
                                      "--frames", "6", "--trace", "a.csv"},
                                     scratch);
    ASSERT_EQ(fromFiles.status, 0) << fromFiles.err;
    ReplayResult inline_ = runTool({gliderPlane, "--keys", "y @0 8 @1 8", "--joystick",
                                    "50,50,60,1,1 @2 50,10,0,0,1 @4 off", "--frames", "6", "--trace", "b.csv"},
                                   scratch);
    ASSERT_EQ(inline_.status, 0) << inline_.err;
    EXPECT_EQ(readFile(scratch / "a.csv"), readFile(scratch / "b.csv"));
    EXPECT_EQ(csvRows(readFile(scratch / "a.csv")).size(), 7u);
}

// "--" ends the options: an airplane file named "-x" is flown, not taken as an option.
TEST(ReplayFiles, DoubleDashEndsTheOptions) {
    ScratchDir scratch;
    writeFile(scratch / "-x", "0.005\n0.01\n0.001\n0.01\n0.2\n0.1\n700\nF\n");
    ReplayResult r = runTool({"--frames", "1", "--trace", "t.csv", "--", "-x"}, scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = csvRows(readFile(scratch / "t.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][20], "700") << "the zoom of the file named -x";
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// --png makes its directory, with the parents, when it does not exist.
TEST(ReplayFiles, PngCreatesItsDirectory) {
    ScratchDir scratch;
    ReplayResult r = runTool({"--keys", "y", "--frames", "1", "--png", "new/pictures"}, scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(scratch / "new/pictures/title.png"));
    EXPECT_TRUE(fs::exists(scratch / "new/pictures/frame-000000.png"));
}

}  // namespace
