// play.cpp -- watching a recording: the recording's keys and joystick readings take the place of the
// user's, pass by pass, while the window shows the flight at its steady 60 Hz.
#include "shell/play.h"

#include <cstdio>
#include <string>

#include "flight/state.h"
#include "platform/console.h"
#include "system/printable.h"
#include "platform/watch.h"
#include "shell/program.h"
#include "shell/recorder.h"

namespace {

constexpr double shortestTitle = 1.0;   // seconds: a title recorded headless (or in a hurry) is still seen
constexpr double unknownTitle = 2.0;    // seconds, when the recording does not say
constexpr std::uint8_t escapeKey = 27;

Recording recording;
std::vector<long> pauses;
std::size_t nextPause = 0;
std::size_t nextKeyGroup = 0;
long keysBeforeFlight = 0;        // bytes taken before pass 0
long titleKey = 0;                // which of them the title screen takes
bool loopStarted = false;
long passesDone = 0;
long passesWanted = 0;
bool stoppedEarly = false;

void typeBytes(const std::string& bytes) {
    for (char c : bytes) typeKey(static_cast<std::uint8_t>(c));
}

// The title screen has no pass: it is held when it takes its key, which is already typed.
void keyTakenTap(int) {
    if (loopStarted || keysBeforeFlight++ != titleKey) return;
    const double seconds = recording.titleSeconds < 0 ? unknownTitle : recording.titleSeconds;
    holdPage(seconds > shortestTitle ? seconds : shortestTitle);
}

void beforePass(long pass) {
    loopStarted = true;
    const auto& groups = recording.keys.groups;
    for (; nextKeyGroup < groups.size() && groups[nextKeyGroup].frame <= pass; ++nextKeyGroup)
        typeBytes(groups[nextKeyGroup].bytes);
    playbackBeforePass(pass);
}

void afterDraw(long pass) {
    passesDone = pass + 1;
    checkAfterPass(pass);
    bool pause = watchPauseAsked();
    for (; nextPause < pauses.size() && pauses[nextPause] <= pass; ++nextPause)
        if (pauses[nextPause] == pass) pause = true;
    if (pause && !watchingStopped()) pauseWatching(pass);
    if (watchingStopped()) {
        stoppedEarly = true;
        quitRequested = 1;
    }
    if (passesDone >= passesWanted) quitRequested = 1;   // a recording that ended by a frame limit
}

}  // namespace

int playRecording(const char* path, const std::vector<long>& pauseAt) {
    std::string error, airplane;
    if (!readRecording(path, recording, error) || !airplaneForReplay(recording, airplane, error)) {
        std::fprintf(stderr, "aerovant: %s\n", printableText(error).c_str());
        return 2;
    }
    const std::string cut = cutLineNote(recording, path);
    if (!cut.empty()) std::fprintf(stderr, "aerovant: %s\n", cut.c_str());
    pauses = pauseAt;
    passesWanted = recordedPasses(recording);
    titleKey = recording.airplaneMissing ? 1 : 0;   // after the file prompt's answer

    startWatching();
    typeBytes(recording.keys.beforeStart);
    // A recording cut before its flight started (the program killed on the title screen) holds no key
    // for the title, nor perhaps for the file prompt: each missing key is an Esc, as the replay tool's
    // empty keyboard gives, so that the title is held for its time and the watching ends after a pass.
    if (!recording.hasEnd && passesWanted == 0)
        for (long k = static_cast<long>(recording.keys.beforeStart.size()); k <= titleKey; ++k) typeKey(escapeKey);
    startPlayback(recording);
    keyTaken = keyTakenTap;
    startChecking(recording);
    frameHooks = FrameHooks{beforePass, nullptr, afterDraw};

    char program[] = "aerovant";
    char* programArgv[] = {program, airplane.empty() ? nullptr : airplane.data(), nullptr};
    const int status = runProgram(airplane.empty() ? 1 : 2, programArgv);
    keyTaken = nullptr;
    stopPlayback();
    if (stoppedEarly) std::fprintf(stderr, "aerovant: stopped watching after pass %ld\n", passesDone - 1);
    const bool exact = finishChecking(passesDone, stoppedEarly ? passesDone : -1, "aerovant");
    return exact ? status : 1;
}
