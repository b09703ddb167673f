// main.cpp -- the desktop program's entry point: its arguments, then the program, recorded or played.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "airplane/airplanefile.h"
#include "platform/printable.h"
#include "platform/stdstreams.h"
#include "platform/controlsfile.h"
#include "shell/arguments.h"
#include "shell/controlsetup.h"
#include "shell/hangar.h"
#include "shell/pilotcontrols.h"
#include "shell/play.h"
#include "shell/program.h"
#include "shell/recorder.h"

int main(int argc, char** argv) {
    openClosedStandardStreams();
    // A recording into a pipe whose reader goes away fails as a write, and the flight goes on.
    signal(SIGPIPE, SIG_IGN);
    DesktopArguments args;
    std::string error;
    if (!parseDesktopArguments(argc, argv, args, error)) {
        std::fprintf(stderr, "aerovant: %s\n\n%s", printableText(error).c_str(), desktopUsage);
        return 2;
    }
    if (args.help || args.version) {
        if (putStandardOutput(args.help ? desktopUsage : desktopVersion)) return 0;
        std::fprintf(stderr, "aerovant: cannot write to standard output\n");
        return 1;
    }
    // The file prompt is the program's output on standard output: a lost prompt is a failed run,
    // on every way out (the prompt declined ends the program from inside).
    std::atexit([] {
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
        std::fprintf(stderr, "aerovant: cannot write to standard output\n");
        std::fflush(stderr);
        std::_Exit(1);
    });
    if (!args.hasPlay) {
        // The controls in force; the set-up starts from the device they name.
        JoystickMapping controls;
        const bool named = args.hasControls && !args.setupControls;   // the set-up's file may be new
        if (!readPilotControls("aerovant", named ? args.controlsFile.c_str() : nullptr, controls)) return 2;
        if (args.setupControls) {
            const std::string path = args.hasControls ? args.controlsFile : defaultControlsPath();
            if (path.empty()) {
                std::fprintf(stderr, "aerovant: no place for the controls file: HOME is not set (give --controls FILE)\n");
                return 2;
            }
            JoystickMapping device;
            std::memcpy(device.device, controls.device, sizeof device.device);
            setJoystickMapping(device);
            return runControlSetup(path.c_str());
        }
        setJoystickMapping(controls);
    }
    // `aerovant glider` flies the shipped glider when no file of that name is here.
    if (args.hasAirplane) args.airplane = findInHangar(args.airplane.data());
    if (args.hasPlay) return playRecording(args.playFile.c_str(), args.pauseAt);

    // Before the window opens: a recording that cannot be written is an error of the command line.
    if (args.hasRecord) {
        if (!startRecording(args.recordFile.c_str(), args.hasAirplane ? args.airplane.c_str() : nullptr, nullptr,
                            true, true, error)) {
            std::fprintf(stderr, "aerovant: %s\n", printableText(error).c_str());
            return 2;
        }
        frameHooks = FrameHooks{recordBeforePass, nullptr, recordAfterPass};
    }

    // No file to read: the program asks whether to fly the default airplane; standard error tells first
    // which airplanes are shipped.
    std::FILE* const airplane = args.hasAirplane ? openAirplaneFile(args.airplane.c_str()) : nullptr;
    if (airplane != nullptr) std::fclose(airplane);
    else std::fputs(hangarHint, stderr);

    // The program sees its own name and the airplane file only.
    char* programArgv[] = {argv[0], args.hasAirplane ? args.airplane.data() : nullptr, nullptr};
    const int status = runProgram(args.hasAirplane ? 2 : 1, programArgv);
    if (args.hasRecord && !finishRecording()) return 1;
    return status;
}
