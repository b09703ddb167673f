// sdlfixture.h -- the desktop backend's test fixtures: a graphics mode opened on SDL's dummy video
// driver (ctest sets SDL_VIDEODRIVER=dummy), and helpers that feed it synthetic SDL events.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/graphicsmode.h"
#include "backends/sdl/sdlbackend.h"
#include "shell/program.h"
#include "tests/support/resets.h"

// Puts the platform back to its program-start state: text mode, empty key queue (the SDL binary
// cannot link the headless backend and its reset).
inline void restorePlatformStart() {
    if (graphicsModeOpen()) restorecrtmode();
    resetGraphicsState();
    clearKeyQueue();
}

// The whole program back to its program-start state, as support/fixture.h does on the headless backend.
inline void restoreProgramStart() {
    restorePlatformStart();
    restoreProgramDefaults();
}

// Enter, pressed from a timer every 50 ms until the flag it is given turns true.
inline Uint32 SDLCALL pressEnterUntil(Uint32 interval, void* started) {
    if (*static_cast<const std::atomic<bool>*>(started)) return 0;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&e);
    return interval;
}

// Runs the program on the airplane file `plane` and returns its exit status. The title waits for a
// real key: Enter is pressed every 50 ms until `started` turns true (the test's frame hook sets it;
// extra presses before then are keys like any other, taken in the first passes). Needs SDL's timer.
inline int runProgramPressingEnter(const std::string& plane, std::atomic<bool>& started) {
    const SDL_TimerID timer = SDL_AddTimer(50, pressEnterUntil, &started);
    char program[] = "aerovant";
    std::string planeArg = plane;
    char* argv[] = {program, planeArg.data(), nullptr};
    const int status = runProgram(2, argv);
    SDL_RemoveTimer(timer);
    return status;
}

// The graphics mode open in a window of the dummy driver.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
        restorePlatformStart();
        int driver = 3, mode = 1;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), 0) << SDL_GetError();
        ASSERT_NE(deviceWindow(), nullptr);
    }
    void TearDown() override { restorePlatformStart(); }

public:
    // Event helpers, also for threads that type while the program waits.
    static Uint32 windowId() { return SDL_GetWindowID(deviceWindow()); }

    static void pushKey(SDL_Scancode key, SDL_Keycode sym = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = windowId();
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = key;
        e.key.keysym.sym = sym == SDLK_UNKNOWN ? SDL_GetKeyFromScancode(key) : sym;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void pushText(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId();
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void pushWindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId();
        e.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Everything the display has gathered so far, as bytes, taken as the program takes them: the
    // type-ahead hands the console one keystroke at a time.
    static std::vector<int> pumpedBytes() {
        std::vector<int> bytes;
        for (;;) {
            pumpDeviceKeys(false);
            if (!keyQueued()) return bytes;
            while (keyQueued()) bytes.push_back(takeQueuedKey());
        }
    }
};
