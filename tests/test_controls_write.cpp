// test_controls_write.cpp -- writing the controls file safely: through a symbolic link, never through
// a link planted beside it, keeping its permissions, two writers at once, a folder that cannot be
// made, and the lock another writer holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shell/controlsfile.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own, removed with all its contents when the object goes out of
// scope, also after a failed ASSERT returns early.
struct Scratch {
    std::string dir;
    Scratch() {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/aerovant-write-XXXXXX";
        dir = mkdtemp(pattern) != nullptr ? pattern : "";
    }
    ~Scratch() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string operator/(const std::string& name) const { return dir + "/" + name; }
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// caller's next line.
void writeAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Nothing but the named files in the folder (no temporary file left over).
std::size_t filesIn(const std::string& dir) {
    std::size_t n = 0;
    // The iterator leaves out "." and ".." and does not descend, so a subfolder counts as one
    // entry whatever it holds.
    for (const auto& entry : fs::directory_iterator(dir)) n += entry.path().filename() != "" ? 1 : 0;
    return n;
}

}  // namespace

TEST(ControlsWrite, ALinkIsWrittenThroughToItsTargetAndStays) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    fs::create_directories(s / "dotfiles");
    writeAll(s / "dotfiles/controls.txt", "device old\n");
    // A relative link target is resolved from the folder holding the link, not from the working
    // directory.
    fs::create_symlink("dotfiles/controls.txt", s / "controls.txt");
    std::string error;
    ASSERT_TRUE(writeControlsFile(s / "controls.txt", "device new\n", error)) << error;
    EXPECT_TRUE(fs::is_symlink(s / "controls.txt"));
    EXPECT_EQ(readAll(s / "dotfiles/controls.txt"), "device new\n");
    EXPECT_EQ(filesIn(s.dir), 2u);   // dotfiles/ and the link: the temporary file went to dotfiles/
    EXPECT_EQ(filesIn(s / "dotfiles"), 1u);
    // A link to a link to a file not written yet: the file is made where the last link points.
    fs::create_symlink("second", s / "first");
    fs::create_symlink("dotfiles/later.txt", s / "second");
    ASSERT_TRUE(writeControlsFile(s / "first", "device later\n", error)) << error;
    EXPECT_TRUE(fs::is_symlink(s / "first"));
    EXPECT_EQ(readAll(s / "dotfiles/later.txt"), "device later\n");
}

TEST(ControlsWrite, ALinkPlantedAtATemporaryNameIsNeverFollowed) {
    Scratch s;
    writeAll(s / "victim", "precious\n");
    // Each link already leads to the victim, so opening one of these names for writing in the
    // ordinary way would change the victim's text.
    for (const char* planted : {"controls.txt.new", "controls.txt.tmp", "controls.txt~"})
        fs::create_symlink(s / "victim", s / planted);
    std::string error;
    ASSERT_TRUE(writeControlsFile(s / "controls.txt", "device first\n", error)) << error;
    EXPECT_EQ(readAll(s / "victim"), "precious\n");
    EXPECT_EQ(readAll(s / "controls.txt"), "device first\n");
    EXPECT_FALSE(fs::is_symlink(s / "controls.txt"));
}

TEST(ControlsWrite, TheFileKeepsItsPermissions) {
    Scratch s;
    for (const mode_t mode : {0600, 0640, 0644}) {
        writeAll(s / "controls.txt", "device old\n");
        // chmod sets the exact mode, which the umask would otherwise narrow when the file is
        // created.
        ASSERT_EQ(chmod((s / "controls.txt").c_str(), mode), 0);
        std::string error;
        ASSERT_TRUE(writeControlsFile(s / "controls.txt", "device new\n", error)) << error;
        struct stat info;
        ASSERT_EQ(stat((s / "controls.txt").c_str(), &info), 0);
        // The mask drops the file type bits: a regular file with st_mode 0100640 gives 0640.
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(readAll(s / "controls.txt"), "device new\n");
    }
}

TEST(ControlsWrite, TwoWritersAtOnceBothSucceedAndTheFileIsOneOfThemWhole) {
    Scratch s;
    const std::string path = s / "controls.txt";
    // The lengths differ, 5008 and 7008 bytes, so a mixed or cut file equals neither text and its
    // size in the message hints at what happened.
    const std::string a = "device " + std::string(5000, 'a') + "\n", b = "device " + std::string(7000, 'b') + "\n";
    for (int round = 0; round < 20; ++round) {
        // Each thread has its own error and result, leaving the file as what they contend for;
        // both are joined before anything is read.
        std::string errorA, errorB;
        bool wroteA = false, wroteB = false;
        std::thread first([&] { wroteA = writeControlsFile(path, a, errorA); });
        std::thread second([&] { wroteB = writeControlsFile(path, b, errorB); });
        first.join();
        second.join();
        EXPECT_TRUE(wroteA) << errorA;
        EXPECT_TRUE(wroteB) << errorB;
        const std::string now = readAll(path);
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
    // After 40 writes controls.txt must be the only entry.
    EXPECT_EQ(filesIn(s.dir), 1u);
}

TEST(ControlsWrite, AFolderThatCannotBeMadeIsTheReasonGiven) {
    Scratch s;
    // A file where a folder should be, and (as root or not) a folder the system refuses.
    writeAll(s / "plain", "x");
    std::string error;
    EXPECT_FALSE(writeControlsFile(s / "plain/aerovant/controls.txt", "device first\n", error));
    EXPECT_NE(error.find(std::strerror(ENOTDIR)), std::string::npos) << error;
    std::string readOnly = "/sys/aerovant-test/controls.txt";
    // Root is not held back by permission bits, so mode 0555 would refuse it nothing; it gets a
    // path under /sys instead, where mkdir itself fails.
    if (geteuid() != 0) {
        fs::create_directories(s / "locked");
        chmod((s / "locked").c_str(), 0555);
        readOnly = s / "locked/aerovant/controls.txt";
    }
    EXPECT_FALSE(writeControlsFile(readOnly, "device first\n", error));
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
    // "No such file" would mean the error came from a later step that missed the folder, hiding
    // why it could not be made.
    EXPECT_EQ(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    chmod((s / "locked").c_str(), 0755);
}

TEST(ControlsWrite, AnotherWriterHoldingTheLockIsToldAndTheFileKept) {
    Scratch s;
    writeAll(s / "controls.txt", "device theirs\n");
    const int theirs = open((s / "controls.txt").c_str(), O_RDONLY);
    ASSERT_GE(theirs, 0);
    // A flock lock belongs to the open file description, so this descriptor conflicts with a
    // separate open even within one process. LOCK_NB makes the test fail rather than hang if the
    // lock is taken.
    ASSERT_EQ(flock(theirs, LOCK_EX | LOCK_NB), 0);
    std::string error;
    // The call must return without waiting for the lock, since this same thread releases it
    // further down.
    EXPECT_FALSE(writeControlsFile(s / "controls.txt", "device mine\n", error));
    EXPECT_NE(error.find("another program is writing it"), std::string::npos) << error;
    EXPECT_EQ(readAll(s / "controls.txt"), "device theirs\n");
    // Closing the only descriptor releases the lock, so the same write now succeeds.
    close(theirs);
    EXPECT_TRUE(writeControlsFile(s / "controls.txt", "device mine\n", error)) << error;
    EXPECT_EQ(readAll(s / "controls.txt"), "device mine\n");
    EXPECT_EQ(filesIn(s.dir), 1u);
}
