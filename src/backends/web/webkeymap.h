// webkeymap.h -- a browser key press as the bytes a PC keyboard gives the console.
//
// The key-down event's code names the physical key and its modifiers say what is held: the PC key
// table (input/pckeys.h) gives the bytes. A character key gives the character the browser's
// layout types (KeyboardEvent.key) in code page 437, so that '+' and a-umlaut come out right on every
// layout; on the keypad with NumLock off, where the browser names no character, the table's digit. Caps Lock
// and NumLock are read from the key: an upper-case letter without Shift is Caps Lock, a keypad key
// that types its digit without Shift is NumLock on.
// The browser's own action for a key (scrolling, the button in focus) is suppressed for the keys
// the program reads; keys with Ctrl, Alt or Meta and the function keys keep theirs (reload, close,
// the menu), as does Tab.
// Pure, shared by the browser device and its tests.
#pragma once

#include <cstdint>

struct WebKeyEvent {
    const char* key;    // KeyboardEvent.key, UTF-8
    const char* code;   // KeyboardEvent.code
    bool shift, ctrl, alt, meta;
};

enum class WebKeyAction : std::uint8_t {
    none,
    bytes,        // give bytes[0 .. count-1]
    pause,        // hold the program until the next key, and swallow that key
    fullScreen,   // the page's full screen (F11, Alt+Enter)
};

struct WebKeyBytes {
    WebKeyAction action;
    int count;                // 0, 1 or 2
    std::uint8_t bytes[2];
    bool suppressDefault;     // the browser is not to act on this key
};

WebKeyBytes mapWebKey(const WebKeyEvent& event);
