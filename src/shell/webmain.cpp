// webmain.cpp -- the browser program's entry point: the page's command line, every flight recorded
// in memory as it goes, a recording watched, the touch controls switching the joystick on, and the
// panel's numbers handed to the page for its read-out in page text.
//
// The page gives the desktop's command line (shell/arguments.h): AIRPLANE --record FLIGHT, FLIGHT a
// file of the in-memory file system that the page saves for the user when asked, and, when the pilot
// has set up the controls, --controls FILE (the text the page keeps, written into the program's file
// system); or --play FLIGHT.
// The program suspends while it runs, so the browser never sees main return with its status: the
// end is made an exit of its own, which tells the page (Module.onExit) as the program's own exits do.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "flight/state.h"
#include "view/panel.h"
#include "platform/console.h"
#include "shell/controlsfile.h"
#include "backends/web/webtouch.h"
#include "shell/arguments.h"
#include "shell/program.h"
#include "shell/session.h"
#include "system/fpenv.h"

namespace {

constexpr long calibrationPasses = 3;   // the 'j' typed for a touch is taken within these
long calibratingUntil = -1;             // the touch stick reads centred before this pass

// The panel's numbers as the last page shows them (view/panel.h: what drawPanel draws): its speed and
// altitude texts, the throttle bar's length (0..200 pixels) and the stick cross's ticks (-10..10,
// the aileron's right and the elevator's push positive). Handed over after each pass's view update,
// just before its page is drawn and shown with them; the page shows them as text beside it.
EM_JS(void, showPanelNumbers, (const char* speedLine, const char* altitudeLine, int bar, int aileronTick, int elevatorTick), {
    if (Module.aerovant && Module.aerovant.readout)
        Module.aerovant.readout(UTF8ToString(speedLine), UTF8ToString(altitudeLine), bar, aileronTick, elevatorTick);
});

void panelToPage(long) {
    const PanelMarks marks = panelMarks();
    showPanelNumbers(speedText, altitudeText, marks.bar, marks.aileronTick, marks.elevatorTick);
}

// The first touch of the stick or the lever switches the joystick on as 'j' does, the stick
// centred while the key is taken and calibrates.
void touchBeforePass(long pass) {
    if (calibratingUntil >= 0 && (joystickEnabled != 0 || pass >= calibratingUntil)) {
        calibratingUntil = -1;
        holdTouchStickCentred(false);
    }
    if (touchBegan() && joystickEnabled == 0 && calibratingUntil < 0) {
        holdTouchStickCentred(true);
        calibratingUntil = pass + calibrationPasses;
        typeKey('j');
    }
}

// Its problems go to standard error, which the page shows in its controls panel.
void readControls(const char* path) {
    static JoystickMapping controls;
    const ControlsReport tell = [](void* file, const char* problem) {
        std::fprintf(stderr, "aerovant: %s: %s\n", static_cast<const char*>(file), problem);
    };
    readControlsFile(path, true, controls, tell, const_cast<char*>(path));
    setJoystickMapping(controls);
}

// The page's own command line, as it makes it: AIRPLANE --record FLIGHT [--controls FILE], or
// --play FLIGHT. (Not the desktop's parser: its checks and messages are for people typing, and the
// page's program has no room for them.)
DesktopArguments pageArguments(int argc, char** argv) {
    DesktopArguments args;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--play") != 0) {
        args.hasAirplane = true;
        args.airplane = argv[i++];
    }
    for (; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--play") {
            args.hasPlay = true;
            args.playFile = value;
        } else if (option == "--record") {
            args.hasRecord = true;
            args.recordFile = value;
        } else if (option == "--controls") {
            args.hasControls = true;
            args.controlsFile = value;
        }
    }
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    takeFlightFloatingPoint();   // again, after every start-up object (system/fpenv.h)
    DesktopArguments args = pageArguments(argc, argv);
    if (args.hasControls) readControls(args.controlsFile.c_str());
    // The session's hooks are set when the flight begins; the panel's numbers go out after the view.
    const auto beforeFlight = [](const DesktopArguments&) { frameHooks.afterView = panelToPage; };
    std::exit(runSession(args, argv[0], SessionOptions{false, touchBeforePass, beforeFlight}));
}
