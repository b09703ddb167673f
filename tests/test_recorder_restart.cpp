// test_recorder_restart.cpp -- a recording started while another is open: the open one is finished
// first (its end line written), and the new one is a recording of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/recorder.h"

namespace {

TEST(RecorderRestart, StartingAgainFinishesTheOpenRecordingFirst) {
    char pattern[] = "/tmp/aerovant-restart-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string first = std::string(pattern) + "/first.flight", second = std::string(pattern) + "/second.flight";
    std::string error;
    ASSERT_TRUE(startRecording(first.c_str(), nullptr, nullptr, false, false, error)) << error;
    ASSERT_TRUE(startRecording(second.c_str(), nullptr, nullptr, false, false, error)) << error;
    Recording r;
    ASSERT_TRUE(readRecording(first, r, error)) << error;
    EXPECT_TRUE(r.hasEnd) << "the first recording was left without its end line";
    ASSERT_TRUE(finishRecording());
    ASSERT_TRUE(readRecording(second, r, error)) << error;
    EXPECT_TRUE(r.hasEnd);
    EXPECT_TRUE(finishRecording());   // the second time does nothing
    std::filesystem::remove_all(pattern);
}

}  // namespace
