// typeahead.h -- the keyboard's type-ahead buffer: keystrokes typed ahead of the program, as many as
// a PC's BIOS kept (15); a keystroke typed while it is full is dropped.
//
// A keystroke reaches the console's queue (device.h queueKey) when the program has taken the one
// before it, so a flood of keys never puts more than these behind the next key the program reads.
// A keystroke's second byte (the scan code after a 0) leaves the buffer with its first: the BIOS's
// slot is free once the 0 has been read. Shared by the desktop and browser keyboards.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t typeAheadCapacity = 15;

// Puts a keystroke of count (1 or 2) bytes at the end of the buffer; nothing when it is full.
void typeKeystroke(const std::uint8_t* bytes, std::uint8_t count);
// Moves the next keystroke's bytes to the console's queue once the program has taken the last ones.
void handOverKeystroke();
// Keystrokes waiting, the one being handed over included.
std::size_t typeAheadLength();
void clearTypeAhead();
