// floor.cpp -- the window benchmark's floor: shows one static page through the desktop backend's own
// present path and 60 Hz pacing, and nothing else, for a number of seconds.
//
//   aerovant-present-floor [SECONDS]     (default 20; the window's close button or 'q' ends it early)
//
// Each pass polls the keys (as the program's kbhit does once a frame) and shows the page, converted
// and sent whole (the window would otherwise send nothing for a page equal to the one before), so the
// cost measured is what any program pays to present a 640 x 350 picture at 60 pages a second: the
// bare full present. AEROVANT_STATS=FILE writes the display's figures.
#include <cstdio>
#include <cstdlib>

#include <SDL2/SDL.h>

#include "platform/device.h"
#include "platform/graphics.h"
#include "backends/sdl/sdlbackend.h"

namespace {

// The standard 16-colour palette, with colour 0 shown as light grey, as during a flight.
constexpr Rgb flightPalette[16] = {
    {170, 170, 170}, {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},   {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

std::uint8_t page[screenWidth * screenHeight];

// A still picture of about what a flight shows: background, horizon, a red panel, a few markers.
void drawStillPage() {
    for (int x = 0; x < screenWidth; ++x) page[130 * screenWidth + x] = 8;   // horizon, dark grey
    for (int x = 10; x < 210; ++x) page[14 * screenWidth + x] = 4;          // throttle bar, red
    for (int d = -14; d <= 14; ++d) {                                        // stick cross, red
        page[28 * screenWidth + 340 + d] = 4;
        page[(28 + d) * screenWidth + 340] = 4;
    }
    for (int m = 0; m < 6; ++m)                                              // markers, blue
        for (int y = 140 + 6 * m; y < 144 + 6 * m; ++y)
            for (int x = 300 + 40 * m; x < 306 + 40 * m; ++x) page[y * screenWidth + x] = 1;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    if (!openDevice()) {
        std::printf("Could not initialize graphics!\n");
        return 0;
    }
    drawStillPage();
    const Uint64 hz = SDL_GetPerformanceFrequency();
    const Uint64 end = SDL_GetPerformanceCounter() + static_cast<Uint64>(seconds * static_cast<double>(hz));
    while (SDL_GetPerformanceCounter() < end) {
        if (!pumpDeviceKeys(false)) break;
        bool quit = false;
        while (keyQueued())
            if (takeQueuedKey() == 'q') quit = true;
        if (quit) break;
        forgetPresentedPage();
        showPage(page, flightPalette);
    }
    closeDevice();
    return 0;
}
