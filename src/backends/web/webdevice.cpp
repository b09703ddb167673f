// webdevice.cpp -- the browser display: pages painted to the page's canvas at the display's
// animation frames, keys from the page's key events, the text console on the page.
//
// The program's blocking calls stay blocking: built with asyncify, a wait for the next animation
// frame or for a key suspends the program and lets the browser run until the frame or the key comes.
// A shown page is converted through its palette and painted at once (the rows that changed), and then waits for the
// animation frame of the next tick (webpacing.h): the program resumes in that frame's callback, so the
// next pass reads its keys, runs and paints within the one frame, and the picture appears at the
// browser's "retrace" right after the keys that made it. The page's script
// (page.js) owns the canvas and the text console; this file calls it through Module.aerovant.
//
// Keys are taken from the display element (#display) of the page, whether graphics or text is shown;
// they go into the type-ahead buffer of 15 keystrokes as they come (webkeymap.h, input/typeahead.h),
// and a wait for a key ends. F11 and Alt+Enter are left to the page, which switches full screen.
// While the program waits for a key in graphics mode (the title screen) the page is told, so that a
// tap on the picture can be that key.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/device.h"
#include "platform/graphics.h"
#include "raster/screen.h"
#include "platform/status.h"
#include "platform/watch.h"
#include "input/typeahead.h"
#include "backends/web/webdisplay.h"
#include "backends/web/webkeymap.h"
#include "backends/web/webpacing.h"

namespace {

// The page in RGBA, as the canvas takes it.
CanvasPicture picture;
RetracePacer pacer;
bool keyboardStarted = false;
bool deviceOpen = false;
bool paused = false;
std::string programStatus;   // what the program last said about the flight (status.h)
std::string watchStatus;     // watching's own line while it lasts (webwatch.cpp)

// The browser's next animation frame's timestamp in ms, the program suspended until it comes.
EM_ASYNC_JS(double, nextAnimationFrame, (), {
    return await new Promise(resolve => requestAnimationFrame(resolve));
});

// Suspends the program until a key has been queued (the key callback resolves the promise).
EM_ASYNC_JS(void, nextKey, (), {
    await new Promise(resolve => { Module.aerovantKeyWaiter = resolve; });
});

EM_JS(void, wakeKeyWaiter, (), {
    const resolve = Module.aerovantKeyWaiter;
    Module.aerovantKeyWaiter = null;
    if (resolve) resolve();
});

EM_JS(void, paintPicture, (const std::uint32_t* rgba, int width, int height, int pages, int missed, int top, int rows), {
    Module.aerovant.paint(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, pages, missed, top, rows);
});

EM_JS(void, setStatusLine, (const char* text), {
    Module.aerovant.status(UTF8ToString(text));
});

EM_JS(void, setAwaitingKey, (int on), {
    Module.aerovant.awaitingKey(on !== 0);
});

// The page's status line: the pause or the watching's line while it lasts, else the program's status.
void showStatusLine() {
    setStatusLine(paused ? "paused: press a key" : !watchStatus.empty() ? watchStatus.c_str() : programStatus.c_str());
}

EM_JS(void, showGraphics, (int on), {
    Module.aerovant.graphics(on !== 0);
});

// Pause holds the program at its next page until another key comes, which is swallowed.
EM_BOOL keyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    const WebKeyBytes mapped = mapWebKey({event->key, event->code, event->shiftKey != 0, event->ctrlKey != 0,
                                          event->altKey != 0, event->metaKey != 0});
    if (mapped.action == WebKeyAction::none || mapped.action == WebKeyAction::fullScreen) return EM_FALSE;
    if (watchTakesKey(event->key, event->code)) {
        wakeKeyWaiter();
        return EM_TRUE;
    }
    if (paused) {
        paused = false;
        showStatusLine();
    } else if (mapped.action == WebKeyAction::pause) {
        paused = true;
        showStatusLine();
    } else {
        typeKeystroke(mapped.bytes, static_cast<std::uint8_t>(mapped.count));
    }
    wakeKeyWaiter();
    return mapped.suppressDefault ? EM_TRUE : EM_FALSE;
}

// Waits out a hold or pause the watching of a recording asked for since the last page (webwatch.cpp).
void holdBeforePage() {
    const WatchHold hold = takeWatchHold();
    if (hold.seconds > 0) {
        const double until = nextAnimationFrame() + hold.seconds * 1000;
        while (!watchingStopped() && nextAnimationFrame() < until) {
        }
        restartRetraces(pacer);
    }
    if (hold.pausedAt >= 0) {
        watchStatus = "paused at pass " + std::to_string(hold.pausedAt) + ": space goes on";
        showStatusLine();
        while (!watchingStopped() && !watchPauseAsked()) nextAnimationFrame();
        watchPauseAsked();   // a pause asked for as watching stopped is forgotten
        watchStatus.clear();
        showStatusLine();
        restartRetraces(pacer);
    }
}

void startKeyboard() {
    if (keyboardStarted) return;
    keyboardStarted = true;
    emscripten_set_keydown_callback("#display", nullptr, EM_TRUE, keyDown);
}

void waitForKey() {
    startKeyboard();
    handOverKeystroke();
    while (!keyQueued()) {
        nextKey();
        handOverKeystroke();
    }
}

}  // namespace

bool openDevice() {
    startKeyboard();
    showGraphics(1);
    picture.valid = false;
    deviceOpen = true;
    restartRetraces(pacer);
    return true;
}

// The canvas keeps the last picture: the page shows it with the word that the flight is over.
void closeDevice() {
    deviceOpen = false;
}

void showPage(const std::uint8_t* indices, const Rgb palette[16]) {
    if (!deviceOpen) return;
    holdBeforePage();   // a hold asked for while the page before is on the screen
    // Only the rows that differ from the picture painted before are converted and painted.
    const ChangedRows rows = convertChangedRows(picture, indices, palette);
    // This page counts among the pages shown: it takes its retrace right after.
    paintPicture(picture.rgba, screenWidth, screenHeight, static_cast<int>(pacer.pages + 1), static_cast<int>(pacer.missedTicks),
                 rows.first, rows.count);
    while (!takeRetrace(pacer, nextAnimationFrame())) {
    }
    if (paused) {
        while (paused) nextKey();
        restartRetraces(pacer);
    }
}

// The next keystroke typed ahead goes to the console's queue once the program has taken the last; a
// wait lasts until one is there (the page can always give more).
bool pumpDeviceKeys(bool wait) {
    handOverKeystroke();
    if (wait && !keyQueued()) {
        setAwaitingKey(1);
        waitForKey();
        setAwaitingKey(0);
        restartRetraces(pacer);
    }
    return true;
}

void showStatus(const char* text) {
    programStatus = text != nullptr ? text : "";
    showStatusLine();
}

bool textKeyWaiting() {
    startKeyboard();
    handOverKeystroke();
    return keyQueued();
}

// Shows what was printed so far (a prompt has no line end) before waiting.
std::uint8_t readTextKey() {
    std::fflush(stdout);
    waitForKey();
    return takeQueuedKey();
}
