// terminal.cpp (Windows) -- one key at a time from the console, or the bytes of standard input as
// they are when it is a file or a pipe.
//
// On a console each key-down is read as it is typed, with line input, echo and Ctrl-C's signal off
// for the moment of the read, and is looked up in the PC keyboard's table (input/pckeys.h) by its
// physical key (the scan code) and the Shift, Ctrl, Alt and lock state of the event, as the window
// does: Enter gives 13, Ctrl-C 3, a cursor key or F-key 0 and then its BIOS code; a character key
// gives the typed character as its code page 437 byte. Modifiers alone, key-ups, Pause and focus or
// mouse events give nothing.
#include "system/terminal.h"

#include <windows.h>

#include <cstdio>
#include <iterator>

#include "input/pckeys.h"

namespace {

constexpr std::uint8_t escapeKey = 27;

// The standard physical key names of the PC keyboard's scan codes (set 1), without and with the
// E0 prefix (Windows: ENHANCED_KEY).
constexpr const char* plainKeys[0x59] = {
    nullptr, "Escape", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8",
    "Digit9", "Digit0", "Minus", "Equal", "Backspace", "Tab", "KeyQ", "KeyW", "KeyE", "KeyR",
    "KeyT", "KeyY", "KeyU", "KeyI", "KeyO", "KeyP", "BracketLeft", "BracketRight", "Enter", "ControlLeft",
    "KeyA", "KeyS", "KeyD", "KeyF", "KeyG", "KeyH", "KeyJ", "KeyK", "KeyL", "Semicolon",
    "Quote", "Backquote", "ShiftLeft", "Backslash", "KeyZ", "KeyX", "KeyC", "KeyV", "KeyB", "KeyN",
    "KeyM", "Comma", "Period", "Slash", "ShiftRight", "NumpadMultiply", "AltLeft", "Space", "CapsLock", "F1",
    "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "Pause",
    "ScrollLock", "Numpad7", "Numpad8", "Numpad9", "NumpadSubtract", "Numpad4", "Numpad5", "Numpad6",
    "NumpadAdd", "Numpad1", "Numpad2", "Numpad3", "Numpad0", "NumpadDecimal", nullptr, nullptr,
    "IntlBackslash", "F11", "F12",
};
struct EnhancedKey {
    WORD scanCode;
    const char* name;
};
constexpr EnhancedKey enhancedKeys[] = {
    {0x1C, "NumpadEnter"}, {0x1D, "ControlRight"}, {0x35, "NumpadDivide"}, {0x37, "PrintScreen"},
    {0x38, "AltRight"}, {0x45, "NumLock"}, {0x47, "Home"}, {0x48, "ArrowUp"}, {0x49, "PageUp"},
    {0x4B, "ArrowLeft"}, {0x4D, "ArrowRight"}, {0x4F, "End"}, {0x50, "ArrowDown"}, {0x51, "PageDown"},
    {0x52, "Insert"}, {0x53, "Delete"}, {0x5B, "MetaLeft"}, {0x5C, "MetaRight"},
};

PcKey physicalKey(const KEY_EVENT_RECORD& key) {
    const WORD code = key.wVirtualScanCode;
    if (key.dwControlKeyState & ENHANCED_KEY) {
        for (const EnhancedKey& k : enhancedKeys)
            if (k.scanCode == code) return pcKeyFromCode(k.name);
        return PcKey::none;
    }
    return code < std::size(plainKeys) && plainKeys[code] != nullptr ? pcKeyFromCode(plainKeys[code]) : PcKey::none;
}

unsigned modifiers(DWORD state) {
    unsigned bits = 0;
    if (state & SHIFT_PRESSED) bits |= pcShift;
    if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) bits |= pcCtrl;
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) bits |= pcAlt;
    if (state & CAPSLOCK_ON) bits |= pcCapsLock;
    if (state & NUMLOCK_ON) bits |= pcNumLock;
    return bits;
}

// The bytes a console input event gives (0 to 2).
int keyBytes(const INPUT_RECORD& event, std::uint8_t bytes[2]) {
    if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) return 0;
    const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
    const PcKeystroke stroke = pcKeystroke(physicalKey(key), modifiers(key.dwControlKeyState));
    if (stroke.action == PcAction::character) {
        // The layout's character when the console gives one (AltGr, a-umlaut), else the US one.
        const wchar_t typed = key.uChar.UnicodeChar;
        bytes[0] = typed != 0 ? cp437Byte(static_cast<char32_t>(typed)) : stroke.bytes[0];
        return typed != 0 || stroke.count == 1 ? (bytes[0] != 0 ? 1 : 0) : 0;
    }
    if (stroke.action != PcAction::bytes) return 0;
    bytes[0] = stroke.bytes[0];
    bytes[1] = stroke.bytes[1];
    return stroke.count;
}

// The bytes of the keystroke read last that the program has not taken yet, oldest first.
std::uint8_t held[2];
int heldCount = 0;

HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }

bool isConsole(HANDLE handle) {
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

// Holds the console in raw input (no line editing, no echo, Ctrl-C as a key) for its lifetime.
class RawConsole {
public:
    explicit RawConsole(HANDLE handle) : handle_(handle) {
        constexpr DWORD cooked = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
        active_ = GetConsoleMode(handle_, &saved_) != 0 && SetConsoleMode(handle_, saved_ & ~cooked) != 0;
    }
    ~RawConsole() {
        if (active_) SetConsoleMode(handle_, saved_);
    }
    RawConsole(const RawConsole&) = delete;
    RawConsole& operator=(const RawConsole&) = delete;

private:
    HANDLE handle_;
    DWORD saved_ = 0;
    bool active_ = false;
};

// Reads console events into held until a key gives bytes; with wait false only the events already
// there. Events that give nothing are taken and dropped on the way. False: no key (with wait: the
// console cannot be read).
bool readConsoleKey(HANDLE handle, bool wait) {
    RawConsole raw(handle);
    for (;;) {
        DWORD count = 0;
        if (!wait && (!GetNumberOfConsoleInputEvents(handle, &count) || count == 0)) return false;
        INPUT_RECORD event;
        DWORD got = 0;
        if (!ReadConsoleInputW(handle, &event, 1, &got)) return false;
        if (got == 1) heldCount = keyBytes(event, held);
        if (heldCount > 0) return true;
    }
}

}  // namespace

bool terminalKeyWaiting() {
    std::fflush(stdout);
    if (heldCount > 0) return true;
    const HANDLE handle = input();
    if (isConsole(handle)) return readConsoleKey(handle, false);
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        // A pipe whose writer has gone: the read gives Esc at once.
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) return true;
        return available > 0;
    }
    return true;   // a file or NUL: a read never waits
}

std::uint8_t terminalReadKey() {
    std::fflush(stdout);
    const HANDLE handle = input();
    if (heldCount == 0 && isConsole(handle) && !readConsoleKey(handle, true)) return escapeKey;
    if (heldCount > 0) {
        const std::uint8_t byte = held[0];
        held[0] = held[1];
        --heldCount;
        return byte;
    }
    std::uint8_t byte;
    DWORD got = 0;
    return ReadFile(handle, &byte, 1, &got, nullptr) && got == 1 ? byte : escapeKey;
}
