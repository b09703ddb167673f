// test_replay_describe.cpp -- aerovant-replay --describe on hostile airplane files, --plot's picture,
// and the hangar lookup of a bare airplane name by an installed (here: copied) tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_replay_run.h"

namespace {

const std::string planesDir = std::string(AEROVANT_SOURCE_DIR) + "/planes/";

struct DescribeCase {
    const char* what;
    std::string contents;
    int status;
    std::vector<std::string> says;   // each appears in the output
};


const DescribeCase describeCases[] = {
    {"the default airplane flies", defaultAirplaneText(), 0,
     {"start: on the ice", "wing span: 0.6", "zoom: 256", "joystick: off", "flies: no warnings"}},
    {"a decimal comma reads as the whole part", defaultAirplaneWith(1, "0,005 engine"), 1,
     {"line 1 (engine power): \"0,005 engine\" -> 0", "\"0,005\" reads as 0", "decimal comma"}},
    {"a decimal comma in the zoom line", "0.005\n0.01\n0.001\n0.01\n0.2\n0.1\n2,56\nF\n", 1,
     {"\"2,56\" reads as 2"}},
    {"negative gravity", "0.005\n0.01\n0.001\n-0.01\n0.2\n0.1\n256\n", 1,
     {"gravity is negative (-0.01): the airplane falls upwards"}},
    {"an engine of 1e30 overflows the read-outs", defaultAirplaneWith(1, "1e30"), 1,
     {"too large for the panel's read-out"}},
    {"a value beyond the double range", "0.005\n1e999\n0.001\n0.01\n0.2\n0.1\n256\n", 1, {"drag is inf"}},
    {"a zoom of 0", "0.005\n0.01\n0.001\n0.01\n0.2\n0.1\n0\n", 1, {"zoom 0 is not above 0"}},
    {"a negative zoom", "0.005\n0.01\n0.001\n0.01\n0.2\n0.1\n-256\n", 1, {"zoom -256 is not above 0"}},
    {"a thrown airplane never uses its zoom", "0.0004\n0.006\n0.002\n0.0003\n1.5\n0.02\n0\n", 0,
     {"start: thrown from the hand", "zoom: 1024"}},
    {"a ground start too weak to leave the ice", defaultAirplaneWith(1, "0.0021"), 1, {"never leaves the ice"}},
    {"heavy: crashes on its own at the start", "0.005\n0.01\n0.001\n0.04\n0.2\n0.1\n256\n", 1,
     {"crashes on its own in pass 0"}},
    // Lines 4 to 7 all become 0.0015: a pitch rate that small cannot lift it.
    {"a line without a number and a short file", "0.005\ndrag\n0.0015\n", 1,
     {"line 2 (drag): \"drag\" -> no number: keeps the default 0.01", "line 4 (gravity): no line: line 3 is read again -> 0.0015",
      "line 8 (joystick): no line -> off", "never leaves the ice"}},
    {"the joystick line", defaultAirplaneWith(8, "T"), 0, {"line 8 (joystick): \"T\" -> on"}},
};

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    return text;
}

}  // namespace

TEST(ReplayDescribe, HostileFilesAreExplained) {
    for (const DescribeCase& c : describeCases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const std::string path = scratch / "plane.txt";
        {
            std::ofstream out(path, std::ios::binary);
            out << c.contents;
        }
        const ReplayResult r = runReplay({path, "--describe"}, scratch);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        for (const std::string& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << "missing: " << s << "\n" << r.out;
    }
}

TEST(ReplayDescribe, EveryShippedAirplaneFlies) {
    for (const auto& entry : std::filesystem::directory_iterator(planesDir)) {
        ScratchDir scratch;
        const ReplayResult r = runReplay({entry.path().string(), "--describe"}, scratch);
        EXPECT_EQ(r.status, 0) << entry.path() << "\n" << r.out;
    }
}

TEST(ReplayDescribe, MissingFileOrNoFile) {
    ScratchDir scratch;
    const ReplayResult missing = runReplay({scratch / "none.txt", "--describe"}, scratch);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("cannot be opened"), std::string::npos);
    const ReplayResult none = runReplay({"--describe"}, scratch);
    EXPECT_EQ(none.status, 2);
}

// The picture holds both halves and marks every event of the trace: each landing in green (a landing
// that bounces along the ice once), each crash in red; it is headed with the airplane file as named.
TEST(ReplayPlot, MarksTouchDownsAndCrashes) {
    struct PlotCase {
        const char* what;
        std::vector<std::string> args;
        int leastIceContacts, touchDowns, crashes;   // in the trace; marked in the picture
    };
    const PlotCase cases[] = {
        {"the default airplane loops into the ice", {planesDir + "default.txt", "--keys", "@0 s222222", "--frames", "600"}, 0, 0, 1},
        {"the trainer lands at throttle 0.6 and hops along the ice, is reset, hops up and lands again",
         {planesDir + "trainer.txt", "--frames", "3000", "--keys",
          "@0 s2222 @60 zz @300 44445 @900 66665 @1080 zz @2400 i @2401 s2222 @2460 zzzz"},
         20, 2, 0},
        {"no flight at all", {planesDir + "default.txt", "--frames", "1"}, 0, 0, 0},
    };
    for (const PlotCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        std::vector<std::string> args = c.args;
        for (const std::string& a : {std::string("--plot"), scratch / "flight.svg", std::string("--trace"), scratch / "t.csv"})
            args.push_back(a);
        const ReplayResult r = runReplay(args, scratch);
        ASSERT_EQ(r.status, 0) << r.err;
        int contacts = 0;
        const auto rows = csvRows(readFile(scratch / "t.csv"));
        for (std::size_t i = 2; i < rows.size(); ++i) contacts += rows[i - 1][23] == "1" && rows[i][23] == "0";
        EXPECT_GE(contacts, c.leastIceContacts);
        const std::string svg = readFile(scratch / "flight.svg");
        ASSERT_EQ(svg.rfind("<svg", 0), 0u);
        EXPECT_NE(svg.find("</svg>"), std::string::npos);
        auto count = [&](const std::string& needle) {
            int n = 0;
            for (std::size_t at = svg.find(needle); at != std::string::npos; at = svg.find(needle, at + 1)) ++n;
            return n;
        };
        // The legend holds one of each; every event adds its mark on the map.
        EXPECT_EQ(count("stroke=\"#109010\" stroke-width=\"2\"/>"), c.touchDowns + 1) << joined(c.args);
        EXPECT_EQ(count("stroke=\"#d00000\" stroke-width=\"2.5\"/>"), c.crashes + 1) << joined(c.args);
        EXPECT_EQ(count("fill=\"#555\"/>"), 4 + 1);   // the four poles and the legend's
        EXPECT_NE(svg.find("font-size=\"15\">" + c.args[0] + "</text>"), std::string::npos);
        EXPECT_NE(svg.find("the panel's alt"), std::string::npos);
    }
    ScratchDir scratch;
    const ReplayResult bad = runReplay({planesDir + "default.txt", "--plot", scratch / "no/such/dir/x.svg"}, scratch);
    EXPECT_EQ(bad.status, 2);
}

// From a recording the plot is headed with the airplane file the recording names, not the temporary
// copy the replay reads; the scale is the panel's: "alt" 20 is 4 units, "speed" 10 is 0.1 a pass.
TEST(ReplayPlot, HeadedWithTheRecordedNameInThePanelsUnits) {
    ScratchDir scratch;
    const std::string file = planesDir + "trainer.txt";
    ASSERT_EQ(runReplay({file, "--frames", "1200", "--keys", "@0 s2222 @60 zz", "--record", scratch / "f.flight"}, scratch).status, 0);
    const ReplayResult r = runReplay({"--flight", scratch / "f.flight", "--plot", scratch / "f.svg"}, scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = readFile(scratch / "f.svg");
    EXPECT_NE(svg.find("font-size=\"15\">" + file + "</text>"), std::string::npos) << svg.substr(0, 600);
    // Height ticks: the panel's number, the world units beside it.
    EXPECT_NE(svg.find(">20 <tspan font-size=\"10\" fill=\"#6b8fd0\">(4)</tspan>"), std::string::npos);
    // Speed ticks: the panel's number (100 a unit a pass).
    EXPECT_NE(svg.find(">10 <tspan font-size=\"10\" fill=\"#d98880\">(0.1)</tspan>"), std::string::npos);
}

namespace {

// Runs a copy of the tool from cwd (through the emulator in a cross build), its output collected in
// the scratch directory.
ReplayResult runCopiedTool(const std::string& tool, const std::vector<std::string>& args, const std::string& cwd,
                           const ScratchDir& scratch) {
    return runCommand(builtProgramCommand(tool), args, scratch, cwd);
}

}  // namespace

// An installed tree moved anywhere: PREFIX/bin/aerovant-replay finds PREFIX/share/aerovant/planes/NAME
// or NAME.txt for a bare name that is no file from the current directory; everything else is as before.
TEST(HangarLookup, BareNameFromTheInstalledHangar) {
    ScratchDir scratch;
    namespace fs = std::filesystem;
    fs::create_directories(scratch.path() / "tree/bin");
    fs::create_directories(scratch.path() / "tree/share/aerovant/planes");
    fs::create_directories(scratch.path() / "elsewhere");
    const std::string tool = scratch / "tree/bin/aerovant-replay";
    fs::copy_file(AEROVANT_REPLAY, tool);
    writeFile(scratch / "tree/share/aerovant/planes/glider.txt", "0.0004\n0.0061 the hangar's\n");
    const std::string elsewhere = scratch / "elsewhere";
    writeFile(elsewhere + "/here", "0.0004\n0.0062 the current directory's\n");
    writeFile(elsewhere + "/glider", "0.0004\n0.0063 a file named glider here\n");

    struct LookupCase {
        const char* name;
        const char* reads;   // the drag line it shows, or the prompt's name
    };
    const LookupCase cases[] = {
        {"glider.txt", "-> 0.0061"},            // no such file here: the hangar's
        {"glider", "-> 0.0063"},                // a file of that name here wins
        {"here", "-> 0.0062"},
        {"nosuch", "cannot be opened"},
        {"share/aerovant/planes/glider.txt", "cannot be opened"},   // a path is never looked up
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplayResult r = runCopiedTool(tool, {c.name, "--describe"}, elsewhere, scratch);
        EXPECT_NE(r.out.find(c.reads), std::string::npos) << r.out << r.err;
    }
    // Flying, a name found nowhere still gets the prompt with the name as typed.
    const ReplayResult prompt = runCopiedTool(tool, {"nosuch.txt", "--frames", "1"}, elsewhere, scratch);
    EXPECT_EQ(prompt.status, 0);
    EXPECT_EQ(prompt.out, "Could not find file nosuch.txt\nUse default airplane? (y/n): ");
    fs::remove(elsewhere + "/glider");
    const ReplayResult found = runCopiedTool(tool, {"glider", "--describe"}, elsewhere, scratch);
    EXPECT_NE(found.out.find("-> 0.0061"), std::string::npos) << found.out;
}
