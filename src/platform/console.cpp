// console.cpp -- placeholder until this part is built.
#include "platform/console.h"
#include "platform/device.h"

static std::uint8_t q[256]; static int head = 0, tail = 0;
void queueKey(std::uint8_t b) { q[tail++ & 255] = b; }
bool keyQueued() { return head != tail; }
std::uint8_t takeQueuedKey() { return q[head++ & 255]; }
void clearKeyQueue() { head = tail = 0; }
int kbhit() { pumpDeviceKeys(false); return keyQueued(); }
int getch() { if (!keyQueued()) pumpDeviceKeys(true); return keyQueued() ? takeQueuedKey() : 27; }
