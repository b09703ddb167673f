// webpacing.h -- the browser display's steady 60 Hz "retrace" over the animation frames it offers.
//
// The browser calls back once per refresh of the screen (60, 120, 144 Hz or anything else) with a
// timestamp in milliseconds. A page, painted as soon as it is drawn, holds the program until the
// first animation frame from a quarter period before the next tick on, in whose callback the next
// pass runs; the ticks follow one another every 1/60 s: on a faster screen frames are passed over, so
// the program still steps 60 times a second. A frame more than half a period after the tick is late:
// the ticks it passed are counted as missed and start afresh from it.
// Pure arithmetic, shared by the browser device and its tests; and the picture's conversion, row by
// row, of what changed.
#pragma once

#include <cstdint>

#include "platform/device.h"
#include "raster/screen.h"

constexpr double retracePeriodMs = 1000.0 / 60.0;

struct RetracePacer {
    bool fresh = true;      // no page is due yet: the next frame takes the next page at once
    double nextDue = 0;     // time of the tick the next page is due at
    long pages = 0;         // pages shown
    long missedTicks = 0;   // ticks passed without a page
};

// Whether the animation frame of time now (ms) is the retrace the shown page waits for: its callback
// then runs the next pass. When it is, the pacer moves on to the next tick.
bool takeRetrace(RetracePacer& pacer, double now);
// After a wait for a key: the next page is shown at once and starts the ticks afresh.
void restartRetraces(RetracePacer& pacer);

// The canvas picture in RGBA (red in the low byte) and the page and palette it was converted from.
struct CanvasPicture {
    std::uint32_t rgba[pageSize];
    std::uint8_t indices[pageSize];
    Rgb palette[16];
    bool valid = false;   // false: the next page is converted whole
};
// Converts into the picture the rows of the page that differ from those it was converted from (all of
// them for another palette or an invalid picture), and takes the page on. Returns the changed rows as
// first .. first + count - 1 (count 0: the picture is as it was).
struct ChangedRows {
    int first, count;
};
ChangedRows convertChangedRows(CanvasPicture& picture, const std::uint8_t* indices, const Rgb palette[16]);
