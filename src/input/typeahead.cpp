// typeahead.cpp -- the type-ahead buffer, oldest first, in front of the console's queue.
#include "input/typeahead.h"

#include "platform/device.h"

namespace {

// The first keystroke's first byte may already be in the console's queue (handedOver): the
// keystroke keeps its place until the program has taken that byte.
struct Keystroke {
    std::uint8_t count;
    std::uint8_t bytes[2];
};
Keystroke buffer[typeAheadCapacity];
std::size_t head = 0;
std::size_t length = 0;
bool handedOver = false;

}  // namespace

void typeKeystroke(const std::uint8_t* bytes, std::uint8_t count) {
    if (count == 0 || length == typeAheadCapacity) return;
    Keystroke& k = buffer[(head + length) % typeAheadCapacity];
    k.count = count;
    k.bytes[0] = bytes[0];
    k.bytes[1] = count > 1 ? bytes[1] : 0;
    ++length;
}

void handOverKeystroke() {
    if (keyQueued()) return;
    if (handedOver) {
        const Keystroke taken = buffer[head];
        head = (head + 1) % typeAheadCapacity;
        --length;
        handedOver = false;
        if (taken.count > 1) {
            queueKey(taken.bytes[1]);
            return;
        }
    }
    if (length == 0) return;
    queueKey(buffer[head].bytes[0]);
    handedOver = true;
}

std::size_t typeAheadLength() { return length; }

void clearTypeAhead() {
    head = 0;
    length = 0;
    handedOver = false;
}
