// main.cpp -- the desktop program's entry point: its arguments, then the program, recorded or played.
#include <signal.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "airplane/airplanefile.h"
#include "system/filecheck.h"
#include "system/printable.h"
#include "system/stdstreams.h"
#include "shell/controlsfile.h"
#include "shell/arguments.h"
#include "shell/controlsetup.h"
#include "shell/hangar.h"
#include "shell/menu.h"
#include "shell/pilotcontrols.h"
#include "shell/session.h"
#include "system/fpenv.h"

namespace {

// No file to read: the program asks whether to fly the default airplane, on a console of its own when
// it has none (a windowed program started from the desktop); standard error tells first which
// airplanes are shipped.
void tellTheHangar(const DesktopArguments& args) {
    std::FILE* const airplane = args.hasAirplane ? openAirplaneFile(args.airplane.c_str()) : nullptr;
    if (airplane != nullptr) {
        std::fclose(airplane);
        return;
    }
    openConsoleForQuestion();
    std::fputs(hangarHint, stderr);
}

}  // namespace

int main(int argc, char** argv) {
    takeFlightFloatingPoint();   // again, after every start-up object (system/fpenv.h)
    openClosedStandardStreams();
    // A recording into a pipe whose reader goes away fails as a write, and the flight goes on.
    signal(SIGPIPE, SIG_IGN);
    DesktopArguments args;
    std::string error;
    bool withUsage = true;
    if (!parseDesktopArguments(argc, argv, args, error, &withUsage)) {
        std::fprintf(stderr, "aerovant: %s\n%s%s", printableText(error).c_str(), withUsage ? "\n" : "",
                     withUsage ? desktopUsage : "");
        return 2;
    }
#ifdef _WIN32
    // Started from Explorer (no console of its own, no argument): the menu; from a console the
    // program asks for its airplane as everywhere.
    if (argc == 1 && GetConsoleWindow() == nullptr) args.menu = true;
#endif
    if (args.help || args.version) {
        if (putStandardOutput(args.help ? desktopUsage : desktopVersion.c_str())) return 0;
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
        // The recording is created empty: it must not be the controls file in use (by any name or
        // link), nor a device of Windows.
        const std::string controlsInUse = args.hasControls ? args.controlsFile : defaultControlsPath();
        if (args.hasRecord) {
            std::vector<FileUse> files = {FileUse{"the recording", args.recordFile, true}};
            if (!controlsInUse.empty()) files.insert(files.begin(), FileUse{"the controls file", controlsInUse, false});
            if (!checkFileUses(files, error)) {
                std::fprintf(stderr, "aerovant: %s\n", printableText(error).c_str());
                return 2;
            }
        }
    }
    if (args.menu) {
        MenuOptions menu;
        if (args.hasControls) menu.controlsFile = args.controlsFile;
        if (args.hasAirplane) menu.airplane = args.airplane;
        return runMenu(menu);
    }
    // `aerovant glider` flies the shipped glider when no file of that name is here.
    if (args.hasAirplane) args.airplane = findInHangar(args.airplane.data());
    return runSession(args, argv[0], SessionOptions{true, nullptr, tellTheHangar});
}
