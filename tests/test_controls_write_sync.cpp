// test_controls_write_sync.cpp -- the controls file is on the disk before it replaces the old one: the
// new file synced before the rename, the folder synced after it. Seen with strace (where it is there) on
// this test binary run again for one write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/controlsfile.h"
#include "support/files.h"

namespace {

TEST(ControlsWriteSync, TheFileIsSyncedBeforeTheRenameAndTheFolderAfter) {
    if (const char* target = std::getenv("AEROVANT_WRITE_CONTROLS_TO")) {   // the traced run: one write
        std::string error;
        ASSERT_TRUE(writeControlsFile(target, "device synced\n", error)) << error;
        return;
    }
#ifdef AEROVANT_EMULATOR
    GTEST_SKIP() << "the test runs under an emulator, which strace would trace instead";
#endif
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is missing";
    ScratchDir scratch;
    const std::string target = (scratch.path() / "controls.txt").string(), log = (scratch.path() / "strace.log").string();
    const std::string command = "AEROVANT_WRITE_CONTROLS_TO=" + target + " ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o " + log +
                                " -e trace=fdatasync,fsync,rename,renameat,renameat2 /proc/" + std::to_string(testProcessId()) +
                                "/exe --gtest_filter=ControlsWriteSync.* >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(target), "device synced\n");
    std::istringstream lines(readFile(log));
    std::string calls, line;
    while (std::getline(lines, line))
        for (const std::string name : {"fdatasync(", "fsync(", "rename"})   // rename, renameat, renameat2
            if (line.find(name) != std::string::npos && line.find(" = 0") != std::string::npos)
                calls += name.substr(0, name.find('(')) + " ";
    EXPECT_EQ(calls, "fdatasync rename fsync ");
}

}  // namespace
