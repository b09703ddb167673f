// test_sdlwatch.cpp -- the window while a recording is watched (which events the filter takes from the
// program, which stop or pause watching, the paused title) and the window events that hold the program
// (minimised) or let it go on, and the size it opens at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/watch.h"
#include "sdlfixture.h"

namespace {

class SdlWatch : public SdlWindowTest {
protected:
    void SetUp() override {
        SdlWindowTest::SetUp();
        startWatching();
    }
    void TearDown() override {
        SDL_SetEventFilter(nullptr, nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SdlWindowTest::TearDown();
    }
};

struct WatchedEvent {
    const char* what;
    SDL_Event event;
    bool reachesTheQueue;
    bool stops;
    bool asksPause;
};

SDL_Event keyEvent(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event ofType(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event e{};
    e.type = type;
    e.window.event = windowEvent;
    return e;
}

// Pushed through the filter; whether it reached the queue is not asked here.
void push(SDL_Event e) { SDL_PushEvent(&e); }

TEST_F(SdlWatch, TheFilterKeepsTypedKeysFromTheProgramAndQEscOrCloseStopWatching) {
    const WatchedEvent events[] = {
        {"q", keyEvent(SDL_SCANCODE_Q, SDLK_q), false, true, false},
        {"Esc", keyEvent(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), false, true, false},
        {"space", keyEvent(SDL_SCANCODE_SPACE, SDLK_SPACE), false, false, true},
        {"space held (repeat)", keyEvent(SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, true), false, false, false},
        {"a", keyEvent(SDL_SCANCODE_A, SDLK_a), false, false, false},
        {"Enter", keyEvent(SDL_SCANCODE_RETURN, SDLK_RETURN), false, false, false},
        {"F11", keyEvent(SDL_SCANCODE_F11, SDLK_F11), true, false, false},
        {"Alt+Enter", keyEvent(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), true, false, false},
        {"Alt+keypad Enter", keyEvent(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT), true, false, false},
        {"text", ofType(SDL_TEXTINPUT), false, false, false},
        {"text being composed", ofType(SDL_TEXTEDITING), false, false, false},
        {"quit", ofType(SDL_QUIT), true, true, false},
        {"window closed", ofType(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE), true, true, false},
        {"window exposed", ofType(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED), true, false, false},
        {"mouse button", ofType(SDL_MOUSEBUTTONDOWN), true, false, false},
    };
    for (const WatchedEvent& w : events) {
        SCOPED_TRACE(w.what);
        startWatching();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Event e = w.event;
        e.window.windowID = windowId();
        EXPECT_EQ(SDL_PushEvent(&e), w.reachesTheQueue ? 1 : 0) << SDL_GetError();
        EXPECT_EQ(watchingStopped(), w.stops);
        EXPECT_EQ(watchPauseAsked(), w.asksPause);
        EXPECT_FALSE(watchPauseAsked());   // asking clears it
    }
    // Stopped stays stopped until watching starts again.
    startWatching();
    push(keyEvent(SDL_SCANCODE_Q, SDLK_q));
    push(keyEvent(SDL_SCANCODE_A, SDLK_a));
    EXPECT_TRUE(watchingStopped());
    startWatching();
    EXPECT_FALSE(watchingStopped());
}

// Space typed from SDL's timer thread once the pause has begun; the title seen then.
struct PauseTrial {
    std::atomic<bool> pressed{false};
    std::string titleDuringPause;
};

Uint32 SDLCALL pressSpace(Uint32, void* trial) {
    auto* t = static_cast<PauseTrial*>(trial);
    t->titleDuringPause = SDL_GetWindowTitle(deviceWindow());
    SDL_Event e = keyEvent(SDL_SCANCODE_SPACE, SDLK_SPACE);
    SDL_PushEvent(&e);
    t->pressed = true;
    return 0;
}

TEST_F(SdlWatch, APauseNamesItsPassInTheTitleAndEndsWithSpace) {
    PauseTrial trial;
    push(keyEvent(SDL_SCANCODE_SPACE, SDLK_SPACE));   // a pause asked before it began is not its end
    const SDL_TimerID timer = SDL_AddTimer(100, pressSpace, &trial);
    ASSERT_NE(timer, 0) << SDL_GetError();
    pauseWatching(1234);
    EXPECT_TRUE(trial.pressed);
    EXPECT_EQ(trial.titleDuringPause, "Aerovant (paused at pass 1234)");
    EXPECT_STREQ(SDL_GetWindowTitle(deviceWindow()), "Aerovant");
    EXPECT_FALSE(watchPauseAsked());
    EXPECT_FALSE(watchingStopped());

    // Stopped while paused (or before) ends the pause at once, the title put back.
    push(keyEvent(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    pauseWatching(7);
    EXPECT_TRUE(watchingStopped());
    EXPECT_STREQ(SDL_GetWindowTitle(deviceWindow()), "Aerovant");
    holdPage(3600);   // returns at once when stopped
}

// Window events in order, and whether the window counts as minimised (the program waits) after them.
struct WindowEvents {
    std::vector<Uint8> events;
    bool minimised;
};

TEST_F(SdlWindowTest, OnlyShowingTheWindowAgainOrGivingItTheKeyboardEndsAMinimise) {
    const WindowEvents cases[] = {
        {{}, false},
        {{SDL_WINDOWEVENT_MINIMIZED}, true},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MOVED}, true},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESIZED}, true},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST}, true},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED}, false},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_EXPOSED}, false},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_SHOWN}, false},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}, false},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MAXIMIZED}, false},
        {{SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_MINIMIZED}, true},
    };
    const auto windowEvent = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId();
        e.window.event = what;
        SDL_PushEvent(&e);
    };
    for (const WindowEvents& c : cases) {
        windowEvent(SDL_WINDOWEVENT_RESTORED);
        std::string names;
        for (Uint8 what : c.events) {
            windowEvent(what);
            names += std::to_string(what) + " ";
        }
        waitForWindowEvents(0);   // the window takes them, in order
        EXPECT_EQ(windowMinimised(), c.minimised) << "after window events " << names;
    }
}

}  // namespace

namespace {

// The window opens at the size chosen for the first display's usable bounds, not at the bare page size.
TEST_F(SdlWindowTest, OpensAtTheSizeChosenForTheFirstDisplay) {
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    int expectedW = 0, expectedH = 0, w = 0, h = 0;
    initialWindowSize(usable, expectedW, expectedH);
    SDL_GetWindowSize(deviceWindow(), &w, &h);
    EXPECT_EQ(w, expectedW);
    EXPECT_EQ(h, expectedH);
    EXPECT_NE(w, 640) << "the dummy display (" << usable.w << " x " << usable.h << ") fits a larger window";
}

}  // namespace
