// webwatch.cpp -- watching a recording on the page: the page's keys no longer fly the airplane.
//
// q and Esc stop watching, space (and the page's pause key) asks for a pause and goes on from one;
// F11 and Alt+Enter stay the page's full screen (webdevice.cpp leaves them to it).
//
// The program may suspend only on direct calls (the build ignores indirect calls for asyncify, which
// keeps the page small), and the holds are asked for from the frame hooks and the key tap, which are
// called through pointers. So a hold is only noted here; the display (webdevice.cpp) takes it with
// takeWatchHold in its next showPage and waits it out before that page is shown: the held page stays
// on the screen all the while, as it would, and nothing of the flight differs. This file calls
// nothing of the display: the display calls it.
#include <cstring>

#include "platform/watch.h"
#include "backends/web/webdisplay.h"

namespace {

bool watching = false;
bool stopped = false;
bool pauseAsked = false;
double heldSeconds = 0;   // the hold asked for
long pausedAt = -1;       // the pass a pause was asked after, -1 for none

}  // namespace

bool watchTakesKey(const char* key, const char* code) {
    if (!watching) return false;
    if (std::strcmp(key, "q") == 0 || std::strcmp(key, "Q") == 0 || std::strcmp(code, "Escape") == 0) stopped = true;
    else if (std::strcmp(code, "Space") == 0 || std::strcmp(code, "Pause") == 0) pauseAsked = true;
    return true;
}

void startWatching() {
    watching = true;
    stopped = false;
    pauseAsked = false;
}

bool watchingStopped() { return stopped; }

bool watchPauseAsked() {
    const bool asked = pauseAsked;
    pauseAsked = false;
    return asked;
}

void holdPage(double seconds) { heldSeconds = seconds; }

void pauseWatching(long pass) {
    pauseAsked = false;
    pausedAt = pass;
}

WatchHold takeWatchHold() {
    const WatchHold hold{heldSeconds, pausedAt};
    heldSeconds = 0;
    pausedAt = -1;
    return hold;
}
