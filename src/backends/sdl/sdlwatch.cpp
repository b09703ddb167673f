// sdlwatch.cpp -- watching a recording in the window: an SDL event filter takes the keyboard away from
// the program, and the page is held on the screen for the title and for pauses.
//
// The filter sits in front of SDL's event queue, so the key translation of sdlkeys.cpp never sees a
// typed key while watching; window events and the close request pass as usual. The holds take the
// events through the window's pump (waitForWindowEvents), as every wait does.
#include <atomic>
#include <string>

#include "backends/sdl/sdlbackend.h"
#include "platform/watch.h"

namespace {

std::atomic<bool> stopped{false};
std::atomic<bool> pauseAsked{false};

constexpr const char* windowTitle = "Aerovant";
constexpr int wakeUpMs = 50;   // longest sleep in a hold: bounds how late a stop is seen

// Called by SDL for every event before it is queued (possibly from another thread). 0 drops it.
int SDLCALL watchFilter(void*, SDL_Event* event) {
    switch (event->type) {
    case SDL_QUIT:
        stopped = true;
        return 1;
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_CLOSE) stopped = true;
        return 1;
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
        return 0;
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event->key.keysym;
        const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
        if (key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT) != 0)) return 1;
        if (key.sym == SDLK_q || key.scancode == SDL_SCANCODE_ESCAPE) stopped = true;
        else if (key.sym == SDLK_SPACE && event->key.repeat == 0) pauseAsked = true;
        return 0;
    }
    default:
        return 1;
    }
}

}  // namespace

void startWatching() {
    stopped = false;
    pauseAsked = false;
    SDL_SetEventFilter(watchFilter, nullptr);
}

bool watchingStopped() { return stopped; }

bool watchPauseAsked() { return pauseAsked.exchange(false); }

void holdPage(double seconds) {
    if (!windowIsOpen()) return;
    const Uint64 hz = SDL_GetPerformanceFrequency();
    const Uint64 until = SDL_GetPerformanceCounter() + static_cast<Uint64>(seconds * static_cast<double>(hz));
    for (;;) {
        const Uint64 now = SDL_GetPerformanceCounter();
        if (stopped || now >= until) break;
        const Uint64 left = (until - now) * 1000 / hz;
        waitForWindowEvents(left < wakeUpMs ? static_cast<int>(left) + 1 : wakeUpMs);
    }
    restartPacing();
}

void pauseWatching(long pass) {
    SDL_Window* window = deviceWindow();
    if (window == nullptr) return;
    pauseAsked = false;
    const std::string paused = std::string(windowTitle) + " (paused at pass " + std::to_string(pass) + ")";
    SDL_SetWindowTitle(window, paused.c_str());
    while (!stopped && !pauseAsked) waitForWindowEvents(wakeUpMs);
    pauseAsked = false;
    SDL_SetWindowTitle(window, windowTitle);
    restartPacing();
}
