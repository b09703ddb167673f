// webmain.cpp -- the browser program's entry point: the page's command line, every flight recorded
// in memory as it goes, a recording watched, and the touch controls switching the joystick on.
//
// The page gives the desktop's command line (shell/arguments.h): AIRPLANE --record FLIGHT, FLIGHT a
// file of the in-memory file system that the page saves for the user when asked, or --play FLIGHT.
// The program suspends while it runs, so the browser never sees main return with its status: the
// end is made an exit of its own, which tells the page (Module.onExit) as the program's own exits do.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "flight/state.h"
#include "platform/console.h"
#include "platform/printable.h"
#include "platform/web/webtouch.h"
#include "shell/arguments.h"
#include "shell/session.h"

namespace {

constexpr long calibrationPasses = 3;   // the 'j' typed for a touch is taken within these
long calibratingUntil = -1;             // the touch stick reads centred before this pass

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

}  // namespace

int main(int argc, char** argv) {
    DesktopArguments args;
    std::string error;
    if (!parseDesktopArguments(argc, argv, args, error)) {
        std::fprintf(stderr, "aerovant: %s\n", printableText(error).c_str());
        std::exit(2);
    }
    std::exit(runSession(args, argv[0], SessionOptions{false, touchBeforePass, nullptr}));
}
