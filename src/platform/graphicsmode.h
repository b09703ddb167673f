// graphicsmode.h -- the graphics mode's state behind graphics.h, for the console, the backends and the
// tests, which look at the pages directly.
#pragma once

#include <cstdint>

// The indices of page 0 or 1 (any other number gives page 0). Drawing goes to the active page.
std::uint8_t* pagePixels(int page);
// True between a successful initgraph and restorecrtmode: the console then reads the display's keys.
bool graphicsModeOpen();
// The display's window has been closed by the user (noted by the console when pumpDeviceKeys says
// so); cleared by the next initgraph. getch then gives Esc for ever and kbhit stays non-zero.
bool displayClosed();
void noteDisplayClosed();
// cleardevice zeroes only the parts of the active page drawn since its last clear (on), or the whole
// page (off, as a reference for the tests and the benchmark). Either way both pages are then taken as
// drawn all over. On at program start.
void setDirtyClear(bool on);
// Back to the program-start state: both pages 0, page 0 active and shown, colour 15, solid fill 15,
// background 0, the widest stores, text left/top, text mode (not open, not closed), graphresult 0. Called
// beside resetHeadless by the replay tool, the icon drawer, the benchmark and every test's
// restoreProgramStart.
void resetGraphicsState();
