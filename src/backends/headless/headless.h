// headless.h -- the in-memory backend: pages kept in memory, keys and joystick from a script.
// Used by the tests, the replay tool and the benchmark in place of a window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/device.h"
#include "input/joymapping.h"

// Appends bytes to the keyboard queue, as if typed. The text-mode console and the graphics mode both
// read this queue; getch on an empty queue returns Esc (27), kbhit on it reports nothing waiting.
// The queue holds 4096 bytes; bytes typed while it is full are dropped.
void typeKeys(const std::uint8_t* bytes, std::size_t count);
void typeKeys(const char* text);

// The last page shown (screenWidth x screenHeight indices) and the palette it was shown with;
// null before anything was shown.
const std::uint8_t* shownPageIndices();
const Rgb* shownPagePalette();
int shownPageCount();    // setvisualpage calls since resetHeadless

// The status the program last gave showStatus ("" before any), and the number of calls since
// resetHeadless.
const char* shownStatus();
int shownStatusCount();

// Called (when set) every time a page is shown, after shownPage* reflect it. The indices are the
// live page: a tool that keeps a picture writes it here, before later drawing changes the page.
extern void (*onPageShown)();

// Writes colour indices through a palette as an RGB PNG; false when the file cannot be written.
bool writePagePng(const char* path, const std::uint8_t* indices, const Rgb palette[16]);
// Writes width x height pixels, row by row, as a PNG: RGB, or with alpha RGBA (the icon).
bool writeImagePng(const char* path, const std::uint8_t* pixels, int width, int height, bool alpha);

// While true, openDevice fails (as on a machine without a display).
extern bool headlessFailOpen;

// The joystick: without a call every reading fails. present false makes every reading fail from now
// on; otherwise the readings are these raw counts and buttons (true = held).
void setHeadlessJoystick(bool present, std::int16_t ax, std::int16_t ay, std::int16_t by,
                         bool button1Held, bool button2Held);

// The joystick as a device with raw axes and buttons (joymapping.h): the readings are its state through
// the pilot's mapping, as the desktop reads a real device. Replaces setHeadlessJoystick's counts; null
// makes every reading fail from now on.
void setHeadlessDevice(const RawDeviceReading* raw);

// Back to the start: empty queue, nothing shown, no status, no joystick, the standard mapping, hooks
// cleared, opening allowed. The graphics mode's own state is reset by its owner (resetGraphicsState),
// which callers that want the whole program-start state call beside this.
void resetHeadless();
