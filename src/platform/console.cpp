// console.cpp -- the keyboard: kbhit/getch over the queue of typed bytes (keyqueue.cpp) and the display
// or the text console, whichever is in force.
#include "platform/console.h"

#include <cstddef>
#include <cstdint>

#include "platform/device.h"
#include "platform/graphicsmode.h"

namespace {

constexpr int escapeKey = 27;               // what getch gives once no key can come any more

// getch without the tap.
int takeKey() {
    if (!graphicsModeOpen()) return keyQueued() ? takeQueuedKey() : readTextKey();
    if (displayClosed()) return escapeKey;
    if (keyQueued()) return takeQueuedKey();
    if (!pumpDeviceKeys(true)) {
        noteDisplayClosed();
        return escapeKey;
    }
    // A display that can give no more keys (headless) returns without one.
    return keyQueued() ? takeQueuedKey() : escapeKey;
}

}  // namespace

void (*keyTaken)(int byte) = nullptr;

void typeKey(std::uint8_t byte) { queueKey(byte); }

int kbhit() {
    if (!graphicsModeOpen()) return keyQueued() || textKeyWaiting() ? 1 : 0;
    if (displayClosed()) return 1;
    if (!pumpDeviceKeys(false)) {
        noteDisplayClosed();
        return 1;
    }
    return keyQueued() ? 1 : 0;
}

int getch() {
    const int byte = takeKey();
    if (keyTaken != nullptr) keyTaken(byte);
    return byte;
}
