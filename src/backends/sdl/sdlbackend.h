// sdlbackend.h -- what the desktop backend's own files share: the window, its pacing and its statistics.
//
// Private to src/backends/sdl/ (and the backend's unit tests); the rest of the program sees only
// device.h and joyservice.h. The window file owns the SDL video subsystem and takes every event, the
// key file turns the key events it is handed into console bytes, the joystick file owns the joystick
// and game-controller subsystems.
//
// Environment, read by the backend only (diagnostics and fixes for odd machines, not program options):
//   SDL_VIDEODRIVER      when set, SDL uses exactly that driver (the tests use dummy / offscreen);
//                        otherwise only drivers that show a real window are tried (x11, wayland,
//                        kmsdrm only when named), so that a machine without a display fails to open.
//   AEROVANT_PRESENT     "software" or "accelerated": forces the present path. Without it the window
//                        uses an accelerated renderer only where OpenGL runs on a real GPU, and SDL's
//                        software path (the window surface) otherwise.
//   AEROVANT_STATS=FILE  at closeDevice the display writes its figures to FILE as "name value" lines:
//                        pages, seconds, paced_seconds, pages_per_second, missed_ticks, present,
//                        presented_rows.
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"

// The display's steady "retrace": one tick every 1/60 s.
constexpr int displayHz = 60;
// Logical size of what the user sees: the 640 x 350 page stretched to 4:3, as on an EGA monitor.
constexpr int logicalWidth = 640;
constexpr int logicalHeight = 480;
// The largest window the present path is given: beyond it SDL's window surface (4 bytes a pixel,
// counted in an int) and the GL drawable overflow. The window is held to it.
constexpr int maximumWindowSide = 8192;

// sdlwindow.cpp: the window, and the one place that takes SDL's events (pumpDeviceKeys and
// waitForWindowEvents): it hands key and text events to the key translation below and acts on what
// that returns.
// The size the window opens at on a desktop with this usable area: the largest whole multiple k of
// the page's rows, 350 k by 4:3 of that, that fits with room for the window's frame; at least
// 640 x 480. Nothing is remembered between runs.
void initialWindowSize(const SDL_Rect& usable, int& w, int& h);
bool windowIsOpen();
SDL_Window* deviceWindow();   // null while closed; for the backend's tests
bool windowMinimised();       // the window's events said it is minimised; for the backend's tests
// For the watching of a recording (sdlwatch.cpp), which holds the page: takes the events for up to ms,
// showing the page again where the window lost it.
void waitForWindowEvents(int ms);
void toggleFullScreen();      // Alt+Enter, F11
// After a wait for a key: the next page is shown at once and starts the ticks afresh; the wait counts
// neither as missed ticks nor as paced time.
void restartPacing();

// What the display has done since openDevice (also what AEROVANT_STATS writes).
struct PresentStats {
    long pages;            // pages shown at a tick (showPage calls)
    long missedTicks;      // ticks at which a page was due but none was shown
    double seconds;        // wall time since openDevice
    double pacedSeconds;   // time between consecutive pages, not counting waits for a key
    long pacedPages;       // pages that ended such an interval: pacedPages / pacedSeconds is the rate
    bool accelerated;      // the present path in use
    long presentedRows;    // page rows converted into the window (a still page adds none)
};
PresentStats presentStats();

// sdlpresent.cpp: how a page reaches the window. Called by sdlwindow.cpp.
// Whether OpenGL runs on a real GPU here (not a software rasteriser). Loads and unloads the GL driver.
bool openGlOnGpu();
// Prepares the chosen path for this window; false when it cannot be used. The software path draws
// into the window surface; the accelerated one streams a texture to an SDL renderer.
bool openPresenter(SDL_Window* window, bool accelerated);
void closePresenter();
// Converts the page through the palette and scales it into the window's back buffer (letterboxed
// 4:3, nearest pixel): only the rows that differ from the page the window holds, and the status area
// when its text changed; flipPage then makes visible what changed, and nothing when nothing did.
void drawPage(const std::uint8_t* indices, const Rgb palette[16]);
void flipPage();
// The window's contents are lost (an expose, a resize): the next drawPage converts everything.
void forgetPresentedPage();
// drawPage of the page the window holds: after forgetPresentedPage all of it, else the status area
// if it changed.
void drawPageAgain();
// The status line for the letterbox: shown there in full screen only.
void setPresentedStatus(const std::string& text, bool fullScreen);
long presentedRows();
// The rectangles the last flipPage sent to the window system (for the backend's tests).
const std::vector<SDL_Rect>& lastSentRects();

// Where the picture and the status go in a window of w x h pixels. The picture is the largest
// centred 4:3 rectangle; in full screen the status takes the bar left of it, or, where that bar is
// narrower than ten characters, a strip along the bottom that the picture is fitted above. Outside
// full screen there is no status area (w 0). statusScale: the largest scale of the font in it (the
// picture's own whole scale; the strip's one per 768 screen rows).
struct PresentLayout {
    SDL_Rect picture;
    SDL_Rect statusArea;
    int statusScale;
};
constexpr int statusMargin = 3;    // font pixels kept clear round the text
constexpr int statusLineGap = 2;   // font pixels between lines
PresentLayout presentLayout(int w, int h, bool fullScreen);
// The status text in lines of at most `columns` characters, broken at blanks; false when a word is
// longer than a line (it is then broken inside the word).
bool wrapStatus(const std::string& text, int columns, std::vector<std::string>& lines);

// sdlkeys.cpp: the key translation, called by the window's event pump alone (it calls nothing of the
// window). Turns a key-down or text event into queued console bytes (through the type-ahead) and
// returns what the window must do itself.
enum class KeyAction {
    none,
    toggleFullScreen,   // Alt+Enter, F11
};
KeyAction translateKeyEvent(const SDL_Event& event);   // SDL_KEYDOWN and SDL_TEXTINPUT; others give none
// Forgets a pause and the keys typed in an earlier window. Called by openDevice.
void resetKeyboard();
// Whether the Pause key holds the program (until the next key): pumpDeviceKeys then waits.
bool keyboardPaused();

// sdljoystick.cpp: closes the joystick and its subsystems (the next read opens them again).
void closeJoystickService();
