// session.cpp -- a flight from the command line's arguments: watched, or flown and perhaps recorded.
#include "shell/session.h"

#include <cstdio>
#include <string>

#include "system/printable.h"
#include "shell/play.h"
#include "shell/program.h"
#include "shell/recorder.h"

namespace {

void (*entryBeforePass)(long pass) = nullptr;
bool recording = false;

void beforePass(long pass) {
    if (recording) recordBeforePass(pass);
    if (entryBeforePass != nullptr) entryBeforePass(pass);
}

}  // namespace

int runSession(DesktopArguments& args, char* programName, const SessionOptions& options) {
    if (args.hasPlay) return playRecording(args.playFile.c_str(), args.pauseAt);

    // Before the display opens: a recording that cannot be written is an error of the command line.
    if (args.hasRecord) {
        std::string error;
        if (!startRecording(args.recordFile.c_str(), args.hasAirplane ? args.airplane.c_str() : nullptr, nullptr,
                            options.durableRecording, true, error)) {
            std::fprintf(stderr, "aerovant: %s\n", printableText(error).c_str());
            return 2;
        }
        recording = true;
    }
    entryBeforePass = options.beforePass;
    if (recording || entryBeforePass != nullptr)
        frameHooks = FrameHooks{beforePass, nullptr, recording ? recordAfterPass : nullptr};

    if (options.beforeFlight != nullptr) options.beforeFlight(args);

    // The program sees its own name and the airplane file only.
    char* programArgv[] = {programName, args.hasAirplane ? args.airplane.data() : nullptr, nullptr};
    const int status = runProgram(args.hasAirplane ? 2 : 1, programArgv);
    if (recording && !finishRecording()) return 1;
    return status;
}
