// webdisplay.h -- what the page's watching of a recording (webwatch.cpp) offers the browser display
// (webdevice.cpp), which alone calls it: the display hands it the key events first, and asks it before
// every page whether a hold or a pause is to be waited out.
#pragma once

// Takes a key event while watching (the keys then reach no program); false otherwise. Full screen's
// keys never come here.
bool watchTakesKey(const char* key, const char* code);

// The hold asked for since the last page, cleared by taking it: the page is kept on the screen for
// seconds (0: none) and then, where pausedAt >= 0, until a pause is asked to go on (watchPauseAsked),
// the status line saying it is paused at that pass; either ends when watching stops (watchingStopped).
struct WatchHold {
    double seconds;
    long pausedAt;
};
WatchHold takeWatchHold();
