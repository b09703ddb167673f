// console.h -- the keyboard: kbhit and getch.
//
// In graphics mode the keys come from the display's window; before initgraph and after
// restorecrtmode from the text console. A key with a character gives its byte (Esc 27, Enter 13,
// Backspace 8, Tab 9); a key without one gives 0 and then its PC scan code on the next call. Keys
// typed ahead wait in a queue and come out in the order typed.
// Callers: the airplane file prompt, the title screen, the keyboard commands.
#pragma once

#include <cstddef>
#include <cstdint>

// The keys typed ahead that the queue holds; a key typed while it is full is dropped.
constexpr std::size_t keyQueueCapacity = 4096;

// Non-zero when a key is waiting; never waits, consumes nothing.
int kbhit();
// Waits for the next key and returns it as a byte, 0 to 255, without echo. Once the window has been
// closed every call returns Esc (27), and kbhit stays non-zero.
int getch();

// The flight recorder's tap, set by the shell (null otherwise): called with every byte getch
// returns, just before it returns it, in the order taken.
extern void (*keyTaken)(int byte);
// Puts a byte at the end of the key queue, as if typed; watching a recording types its keys with it.
// Queued bytes come first in text mode as in graphics mode. A byte beyond the queue's room is dropped.
void typeKey(std::uint8_t byte);
