// webdisplay.h -- what the browser display (webdevice.cpp) offers the page's watching of a recording
// (webwatch.cpp): the key events first, a line of its own on the page's status line, its animation
// frames and its 60 Hz "retrace".
#pragma once

// webwatch.cpp: takes a key event while watching (the keys then reach no program); false otherwise.
// Full screen's keys never come here.
// webwatch.cpp: waits out a hold or pause asked for since the last page, before the next is shown.
void holdBeforePage();
bool watchTakesKey(const char* key, const char* code);

// webdevice.cpp: the watching's line on the status line in place of the program's; "" gives it back.
void showWatchStatus(const char* text);
// Suspends the program until the browser's next animation frame; returns its timestamp in ms.
double waitForAnimationFrame();
// The next page is shown at once and starts the ticks afresh (after a hold).
void restartDisplayRetraces();
