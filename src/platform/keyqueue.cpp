// keyqueue.cpp -- the queue of typed bytes, oldest first: the backends queue into it, the console takes
// from it. A file of its own so that the console and the backends each call it, and not each other.
#include <cstddef>
#include <cstdint>

#include "platform/console.h"
#include "platform/device.h"

namespace {

constexpr int escapeKey = 27;
constexpr std::size_t queueCapacity = keyQueueCapacity;   // bytes typed ahead; a byte beyond these is dropped

std::uint8_t queue[queueCapacity];
std::size_t queueHead = 0;    // index of the oldest byte
std::size_t queueLength = 0;

}  // namespace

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
