// device.h -- what differs between the desktop, headless and browser backends.
// Called only by platform/graphics.cpp and platform/console.cpp; each backend implements all of it.
#pragma once

#include <cstddef>
#include <cstdint>

struct Rgb {
    std::uint8_t r, g, b;
};

// Opens the display for the graphics mode. false: there is no display; initgraph reports failure.
bool openDevice();
// Closes the display again: the program is back in text mode.
void closeDevice();
// Shows a page of screenWidth x screenHeight colour indices, row by row, with this palette. The
// desktop shows it at the next tick of its steady 60 Hz display; headless at once. Also called for
// a setvisualpage before initgraph or after a failed one; a backend without an open display ignores it.
void showPage(const std::uint8_t* indices, const Rgb palette[16]);
// Graphics-mode keyboard: moves the keys the display has gathered into the console queue
// (queueKey). With wait, blocks until at least one key has been queued or no key can come any more.
// Returns false once the user has closed the display: no key will ever come again.
bool pumpDeviceKeys(bool wait);
// Text-mode keyboard (before initgraph, after restorecrtmode).
bool textKeyWaiting();
std::uint8_t readTextKey();

// Provided by keyqueue.cpp for the backends (the console takes from it): the queue of typed bytes,
// oldest first. It holds keyQueueCapacity bytes (console.h); a byte queued while it is full is dropped.
void queueKey(std::uint8_t byte);
bool keyQueued();
std::size_t queuedKeyCount();   // bytes waiting, at most keyQueueCapacity
std::uint8_t takeQueuedKey();   // only when keyQueued()
void clearKeyQueue();
