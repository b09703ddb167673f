// test_system_files.cpp -- the operating system's services as the outputs use them: a new output file
// gets the permissions every other program's new file gets (read and write for all, less the umask).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>

#include "support/files.h"
#include "system/outputfile.h"

namespace {

TEST(OutputFile, ANewFileHasTheUsualPermissionsLessTheUmask) {
    ScratchDir scratch;
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{0}}) {
        const std::string path = (scratch.path() / ("new-" + std::to_string(mask))).string();
        const mode_t before = umask(mask);
        bool regular = false;
        std::FILE* const file = openOutputFile(path.c_str(), &regular);
        umask(before);
        ASSERT_NE(file, nullptr) << path;
        std::fclose(file);
        EXPECT_TRUE(regular);
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << "umask " << mask;
    }
}

}  // namespace
#endif
