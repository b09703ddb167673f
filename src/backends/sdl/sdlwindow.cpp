// sdlwindow.cpp -- the desktop window "Aerovant": opens and closes the display and shows each page at
// the next tick of a steady 60 Hz retrace.
//
// Pacing belongs to the display, as with a monitor's retrace: the frame loop has no timer. A page is
// shown as soon as it is drawn, and the tick after it is waited for when the keys are read next
// (pumpDeviceKeys), so that a pass reads its keys right after the tick and shows what they did a few
// microseconds later; a page that comes before any key read waits for that tick itself. The ticks
// come from the performance counter, one period after the other, not from the monitor's vertical
// sync (which may run at 62.5 Hz under a virtual X server or 144 Hz on a fast monitor). A page that
// comes late is shown at once and the ticks that passed without a page are counted as missed; far
// behind (more than two periods), the ticks start afresh from now.
//
// The window opens at the largest whole multiple of the page's 350 rows (4:3 wide) that fits the
// desktop, at least 640 x 480, and is never larger than maximumWindowSide on a side. Its title is
// "Aerovant", followed by the program's status or the backend's own (paused, Caps Lock on); in full
// screen the same text stands beside the picture.
// SDL is shut down by closeDevice only: a display that is lost ends the program at once, with a
// message and status 1, without running any teardown on the dead connection.
//
// The events are taken here alone (pumpDeviceKeys, and waitForWindowEvents for the watching of a
// recording): the window's own events are handled here, key and text events go to the key
// translation (sdlkeys.cpp, translateKeyEvent), which queues the keys' bytes and returns what the
// window must do (switch full screen). Closing the window is a request to quit: from then on
// pumpDeviceKeys reports that no key will come any more. While the keyboard is paused (the Pause key)
// or the window minimised, pumpDeviceKeys waits.
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/graphics.h"
#include "backends/sdl/sdlbackend.h"
#include "backends/sdl/windowicon.h"
#include "input/typeahead.h"
#include "platform/suddenend.h"
#include "platform/status.h"

namespace {

SDL_Window* window = nullptr;
bool accelerated = false;
bool fullScreen = false;
bool minimised = false;
bool windowClosed = false;   // the window's close or a quit request since openDevice

// The title's parts: the program's status and the backend's own states it was last set from.
std::string programStatus;
std::string shownStatus;   // the status last shown, without "Aerovant - "
bool titleStale = true;
bool titlePaused = false;
bool titleCapsLock = false;

// Whether a page has been shown (the presenter keeps it, for showing it again after an expose or a
// resize), and whether the window has lost it since.
bool havePage = false;
bool damaged = false;

// Pacing, in performance-counter units.
Uint64 counterHz = 1;
Uint64 tickBase = 0;      // the time of tick 0
Uint64 nextTick = 0;      // number of the tick the next page is due at
bool pacingFresh = true;  // no page is due yet: the next one is shown at once and is tick 0
bool tickPending = false; // a page has been shown and the tick after it not yet waited for
Uint64 openedAt = 0;
Uint64 lastShownAt = 0;
bool lastShownCounts = false;   // whether the time since the last page is paced time

long pagesShown = 0;
long ticksMissed = 0;
Uint64 pacedCounts = 0;
long pacedPages = 0;

Uint64 tickTime(Uint64 tick) {
    return tickBase + tick * counterHz / displayHz;
}

double toSeconds(Uint64 counts) {
    return static_cast<double>(counts) / static_cast<double>(counterHz);
}

// The drivers that show a window a user can see, unless the user named one. SDL would otherwise fall
// back to its invisible "offscreen" driver and pretend to succeed on a machine without a display.
void chooseVideoDrivers() {
#ifndef _WIN32   // Windows has the one driver
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && *chosen != '\0') return;
    std::string drivers = "x11";
    // Without a runtime directory no Wayland compositor can be reached, and the library says so on
    // the terminal.
    if (std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr) drivers += ",wayland";
    // Not the bare console's DRM driver: run as root on a machine with a graphics card it would take
    // over the screen where the user expects the message that there is no display. A console user
    // asks for it with SDL_VIDEODRIVER=kmsdrm.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
#endif
}

// "software", "accelerated", or the choice by what the machine has.
bool chooseAccelerated() {
    const char* forced = std::getenv("AEROVANT_PRESENT");
    if (forced != nullptr && std::strcmp(forced, "software") == 0) return false;
    if (forced != nullptr && std::strcmp(forced, "accelerated") == 0) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return false;
    return openGlOnGpu();
}

#ifndef _WIN32
// Xlib calls this when the connection to the X server is lost, and would exit through the
// program's teardown otherwise, which then waits on the dead connection.
int displayLost(void*) {
    static const char message[] = "aerovant: lost the connection to the display\n";
    std::fwrite(message, 1, sizeof message - 1, stderr);
    if (beforeSuddenEnd != nullptr) beforeSuddenEnd();   // a recording gets its end line
    std::_Exit(1);
}

// Installs displayLost in the X library SDL has loaded (none is loaded on other drivers).
void catchLostDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(displayLost);
    dlclose(xlib);
}
#else
void catchLostDisplay() {}
#endif

void writeStats() {
    const char* path = std::getenv("AEROVANT_STATS");
    if (path == nullptr || *path == '\0') return;
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return;
    const PresentStats s = presentStats();
    std::fprintf(file, "pages %ld\nseconds %.3f\npaced_seconds %.3f\npages_per_second %.3f\nmissed_ticks %ld\npresent %s\n"
                       "presented_rows %ld\n",
                 s.pages, s.seconds, s.pacedSeconds, s.pacedSeconds > 0 ? s.pacedPages / s.pacedSeconds : 0.0,
                 s.missedTicks, s.accelerated ? "accelerated" : "software", s.presentedRows);
    std::fclose(file);
}

// Holds the window to maximumWindowSide right before the accelerated path presents: the GL driver
// sizes its buffers from the window as the X server has it, and another client may have resized it
// since the last events were taken (no window manager holds it to its maximum size). The resize back
// goes over the same connection as the present, so the server has it first.
void holdSizeForPresent() {
    if (!accelerated) return;   // the window surface keeps the size SDL gave it until the events are taken
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w > maximumWindowSide || h > maximumWindowSide)
        SDL_SetWindowSize(window, SDL_min(w, maximumWindowSide), SDL_min(h, maximumWindowSide));
}

// Waits for the tick the next page is due at; counts the ticks passed when it is late.
void waitForTick() {
    tickPending = false;
    if (pacingFresh) {
        tickBase = SDL_GetPerformanceCounter();
        nextTick = 0;
        pacingFresh = false;
        return;
    }
    const Uint64 period = counterHz / displayHz;
    const Uint64 due = tickTime(nextTick);
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now < due) {
        const double seconds = toSeconds(due - now);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    // Within a quarter period the page still makes its tick (the sleep's own lateness). Later, every
    // tick passed without a page is missed once: the page shown now takes the last of them, and the
    // next page is due at the tick after it.
    const Uint64 late = now - due;
    if (late > period / 4) {
        const auto behind = static_cast<long>(1 + (late - period / 4) / period);
        ticksMissed += behind;
        nextTick += behind - 1;
    }
    if (late > 2 * period) {
        tickBase = now;
        nextTick = 0;
    }
}

void notePageShown() {
    const Uint64 now = SDL_GetPerformanceCounter();
    if (lastShownCounts) {
        pacedCounts += now - lastShownAt;
        ++pacedPages;
    }
    lastShownAt = now;
    lastShownCounts = true;
    ++pagesShown;
    ++nextTick;
    tickPending = true;
}

}  // namespace

bool openDevice() {
    if (window != nullptr) return true;
    chooseVideoDrivers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    catchLostDisplay();

    accelerated = chooseAccelerated();
    int w = logicalWidth, h = logicalHeight;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) initialWindowSize(usable, w, h);
    window = SDL_CreateWindow("Aerovant", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The window's own icon (the title bar, the task bar, Alt+Tab) on every desktop.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(windowIconRgba), windowIconSize,
                                                           windowIconSize, 32, windowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    SDL_SetWindowMinimumSize(window, logicalWidth / 4, logicalHeight / 4);
    SDL_SetWindowMaximumSize(window, maximumWindowSide, maximumWindowSide);
    // Either path stands in for the other where it cannot be had (no GPU renderer; no window surface,
    // as under Wayland).
    if (!openPresenter(window, accelerated)) {
        closePresenter();
        accelerated = !accelerated;
        if (!openPresenter(window, accelerated)) {
            closePresenter();
            SDL_DestroyWindow(window);
            window = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
    }
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_StartTextInput();

    fullScreen = false;
    minimised = false;
    windowClosed = false;
    havePage = false;
    damaged = false;
    programStatus.clear();
    shownStatus.clear();
    titleStale = true;
    resetKeyboard();
    counterHz = SDL_GetPerformanceFrequency();
    openedAt = SDL_GetPerformanceCounter();
    pacingFresh = true;
    tickPending = false;
    lastShownCounts = false;
    pagesShown = 0;
    ticksMissed = 0;
    pacedCounts = 0;
    pacedPages = 0;
    return true;
}

void closeDevice() {
    if (window == nullptr) return;
    writeStats();
    closePresenter();
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void showPage(const std::uint8_t* indices, const Rgb palette[16]) {
    if (window == nullptr) return;
    if (damaged) forgetPresentedPage();
    havePage = true;
    damaged = false;
    drawPage(indices, palette);
    if (pacingFresh || tickPending) waitForTick();
    holdSizeForPresent();
    flipPage();
    notePageShown();
}

void initialWindowSize(const SDL_Rect& usable, int& w, int& h) {
    constexpr int frameRoom = 48;   // the window manager's title bar and borders
    w = logicalWidth;
    h = logicalHeight;
    for (int rows = screenHeight; rows + frameRoom <= usable.h && rows * 4 / 3 <= usable.w && rows * 4 / 3 <= maximumWindowSide;
         rows += screenHeight) {
        if (rows > h) {
            w = rows * 4 / 3;
            h = rows;
        }
    }
}

bool windowIsOpen() {
    return window != nullptr;
}

SDL_Window* deviceWindow() {
    return window;
}

bool windowMinimised() { return minimised; }

// Notes an expose or resize (the window's picture must be shown again), a minimise and a restore,
// and holds the window to maximumWindowSide.
static void handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Without a window manager to honour the maximum size, the window is resized back by hand.
        if (window != nullptr && (event.data1 > maximumWindowSide || event.data2 > maximumWindowSide))
            SDL_SetWindowSize(window, SDL_min(event.data1, maximumWindowSide), SDL_min(event.data2, maximumWindowSide));
        damaged = true;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        minimised = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:   // a window with the keyboard is not minimised, whatever came before
        minimised = false;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        minimised = false;
        damaged = true;
        break;
    default:
        break;
    }
}

// Sets the window's title from the program's status (showStatus), the pause and Caps Lock, when one of
// them has changed since the title was last set, and in full screen shows the same text beside the
// picture at once. Called by showStatus and every pumpDeviceKeys.
static void showTitle();

void showStatus(const char* text) {
    programStatus = text != nullptr ? text : "";
    titleStale = true;
    showTitle();
}

static void showTitle() {
    if (window == nullptr) return;
    const bool paused = keyboardPaused();
    const bool capsLock = (SDL_GetModState() & KMOD_CAPS) != 0;
    if (!titleStale && paused == titlePaused && capsLock == titleCapsLock) return;
    titleStale = false;
    titlePaused = paused;
    titleCapsLock = capsLock;
    // The pause first (it holds everything), then Caps Lock (with it on, even 'i' does nothing).
    const std::string status = paused ? "paused: press a key"
                               : capsLock ? "Caps Lock is on: letter keys do nothing"
                                          : programStatus;
    SDL_SetWindowTitle(window, status.empty() ? "Aerovant" : ("Aerovant - " + status).c_str());
    shownStatus = status;
    setPresentedStatus(shownStatus, fullScreen);
    // In full screen beside the picture at once, even while the program waits (a pause).
    if (fullScreen && havePage) {
        if (damaged) forgetPresentedPage();
        damaged = false;
        drawPageAgain();
        holdSizeForPresent();
        flipPage();
    }
}

// Waits for the tick of the page last shown, if it has not come yet: the keys are then read right
// after the tick, and the page drawn from them is shown as soon as it is drawn.
static void waitForPageTick() {
    if (window != nullptr && tickPending) waitForTick();
}

// Shows the last page again, at once, if the window was exposed or resized since it was shown. Called
// while the program waits (for a key, a pause, a hold), when no new page comes by itself.
static void repairWindow() {
    if (window == nullptr || !havePage || !damaged) return;
    damaged = false;
    forgetPresentedPage();
    drawPageAgain();
    holdSizeForPresent();
    flipPage();
}

void toggleFullScreen() {
    if (window == nullptr) return;
    fullScreen = !fullScreen;
    SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    setPresentedStatus(shownStatus, fullScreen);
    damaged = true;
}

void restartPacing() {
    pacingFresh = true;
    tickPending = false;
    lastShownCounts = false;
}

PresentStats presentStats() {
    PresentStats s;
    s.pages = pagesShown;
    s.missedTicks = ticksMissed;
    s.seconds = window != nullptr ? toSeconds(SDL_GetPerformanceCounter() - openedAt) : 0.0;
    s.pacedSeconds = toSeconds(pacedCounts);
    s.pacedPages = pacedPages;
    s.accelerated = accelerated;
    s.presentedRows = presentedRows();
    return s;
}

// One event taken from SDL's queue: the window's own here, the keys through the key translation.
static void handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        windowClosed = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) windowClosed = true;
        else handleWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
        if (windowClosed) break;
        switch (translateKeyEvent(event)) {
        case KeyAction::none:
            break;
        case KeyAction::toggleFullScreen:
            toggleFullScreen();
            break;
        }
        break;
    default:
        break;
    }
}

// Takes every event that has come so far.
static void drainEvents() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(event);
}

// Sleeps in the window system until an event comes, at most ms, and then takes it and every event
// behind it.
static void waitForEvents(int ms) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms) != 0) {
        handleEvent(event);
        drainEvents();
    }
}

// Whether the program must wait: paused, or the window minimised (and not closed).
static bool held() {
    return !windowClosed && (keyboardPaused() || minimised);
}

bool pumpDeviceKeys(bool wait) {
    if (window == nullptr) return !windowClosed;
    // The keys of a pass are those typed up to the tick of the page before it.
    if (!wait) waitForPageTick();
    // A keystroke the program has taken frees its place before the new keys come.
    if (!held()) handOverKeystroke();
    drainEvents();
    bool waited = false;
    for (;;) {
        if (!held()) handOverKeystroke();
        showTitle();
        if (windowClosed || (!held() && (!wait || keyQueued()))) break;
        repairWindow();
        constexpr int wakeUpMs = 500;   // only bounds a lost wake-up
        waitForEvents(wakeUpMs);
        waited = true;
    }
    if (waited) restartPacing();
    return !windowClosed;
}

void waitForWindowEvents(int ms) {
    repairWindow();
    waitForEvents(ms);
    repairWindow();
}
