// webkeymap.h -- a browser key press as the bytes a PC keyboard gives the console.
//
// From the key-down event's key (the character or key name, as the layout gives it) and code (the
// physical key):
// - a key with a printable ASCII character gives its byte (other characters give nothing);
// - Esc 27, Enter 13, Backspace 8, Tab 9;
// - Ctrl with a letter gives its control byte, 1 for a to 26 for z;
// - keys without a character give 0 and then their PC scan code (cursor keys, Home, End, PgUp, PgDn,
//   Ins, Del, F1..F10, F12);
// - the numeric keypad gives its digits and signs whether NumLock is on or off;
// - F11 gives nothing: the page uses it for full screen.
// The browser's own action for a key (scrolling, the button in focus) is suppressed for the keys
// the program reads; keys with Ctrl, Alt or Meta and the function keys keep theirs (reload, close).
// Pure, shared by the browser device and its tests.
#pragma once

#include <cstdint>

struct WebKeyEvent {
    const char* key;    // KeyboardEvent.key, UTF-8
    const char* code;   // KeyboardEvent.code
    bool ctrl, alt, meta;
};

struct WebKeyBytes {
    std::uint8_t bytes[2];
    int count;                // 0, 1 or 2
    bool suppressDefault;     // the browser is not to act on this key
};

WebKeyBytes mapWebKey(const WebKeyEvent& event);
