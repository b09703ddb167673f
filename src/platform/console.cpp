// console.cpp -- the keyboard: the queue of typed bytes and kbhit/getch over the display or the text
// console, whichever is in force.
#include "platform/console.h"

#include <cstddef>
#include <cstdint>

#include "platform/device.h"
#include "platform/graphicsmode.h"

namespace {

constexpr int escapeKey = 27;               // what getch gives once no key can come any more
constexpr std::size_t queueCapacity = keyQueueCapacity;   // bytes typed ahead; a byte beyond these is dropped

std::uint8_t queue[queueCapacity];
std::size_t queueHead = 0;    // index of the oldest byte
std::size_t queueLength = 0;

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

void queueKey(std::uint8_t byte) {
    if (queueLength == queueCapacity) return;
    queue[(queueHead + queueLength) % queueCapacity] = byte;
    ++queueLength;
}

bool keyQueued() { return queueLength != 0; }

std::size_t queuedKeyCount() { return queueLength; }

std::uint8_t takeQueuedKey() {
    if (queueLength == 0) return escapeKey;   // callers check keyQueued first; this only guards
    const std::uint8_t byte = queue[queueHead];
    queueHead = (queueHead + 1) % queueCapacity;
    --queueLength;
    return byte;
}

void clearKeyQueue() {
    queueHead = 0;
    queueLength = 0;
}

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
