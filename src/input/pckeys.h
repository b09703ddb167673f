// pckeys.h -- the PC keyboard: a physical key with Shift, Ctrl, Alt, Caps Lock and NumLock becomes
// the bytes its BIOS gives to getch.
//
// Shared by the window backends: each maps its own key codes to PcKey (pcKeyFromCode takes the
// standard physical key names, "KeyA", "Digit4", "ArrowLeft", "Numpad8", ...) and its modifier state
// to the pc* bits, and asks pcKeystroke what the key gives:
// - a character key (letters, digits, punctuation, space, the keypad's digits and signs) types its
//   character: on a US layout the byte given here; a backend that knows the layout's character gives
//   cp437Byte of that instead (so '+' and a-umlaut come out right on every layout);
// - Ctrl with a letter gives 1 (a) to 26 (z); Ctrl with [ \ ] 6 - gives 27 to 31, Ctrl+2 gives 0, 3;
// - Alt with a letter, a digit or a punctuation key, and Shift, Ctrl or Alt with the cursor keys and
//   F1..F12, give 0 and then the BIOS's extended code (Alt+X 0, 45; Ctrl+Left 0, 115; Alt+F2 0, 105);
// - Ctrl+Alt with a character key is AltGr on most layouts: only the layout's character, if any;
// - Pause, and Ctrl+NumLock, pause the program until the next key, which is swallowed.
// Deliberate differences from a PC: F11 and Alt+Enter switch full screen and give nothing; the keypad
// gives its digits with NumLock off too (Shift with NumLock on gives the cursor keys, as on a PC).
#pragma once

#include <cstdint>
#include <string_view>

enum class PcKey : std::uint8_t {
    none,
    keyA, keyB, keyC, keyD, keyE, keyF, keyG, keyH, keyI, keyJ, keyK, keyL, keyM,
    keyN, keyO, keyP, keyQ, keyR, keyS, keyT, keyU, keyV, keyW, keyX, keyY, keyZ,
    digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0,
    minus, equal, bracketLeft, bracketRight, backslash, semicolon, quote, backquote,
    comma, period, slash, intlBackslash, space,
    escape, backspace, tab, enter,
    arrowUp, arrowDown, arrowLeft, arrowRight, home, end, pageUp, pageDown, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    numpad0, numpad1, numpad2, numpad3, numpad4, numpad5, numpad6, numpad7, numpad8, numpad9,
    numpadDecimal, numpadDivide, numpadMultiply, numpadSubtract, numpadAdd, numpadEnter,
    pause, numLock, scrollLock, capsLock, printScreen,
    shiftLeft, shiftRight, controlLeft, controlRight, altLeft, altRight, metaLeft, metaRight,
};

// Modifier bits for pcKeystroke: held keys and lock states.
constexpr unsigned pcShift = 1;
constexpr unsigned pcCtrl = 2;
constexpr unsigned pcAlt = 4;
constexpr unsigned pcCapsLock = 8;
constexpr unsigned pcNumLock = 16;

enum class PcAction : std::uint8_t {
    none,         // the key gives nothing
    bytes,        // give bytes[0 .. count-1]
    character,    // the key types a character: bytes[0] on a US layout (count 1), or only the
                  // layout's own character (count 0, AltGr)
    pause,        // hold the program until the next key, and swallow that key
    fullScreen,   // switch full screen on or off
};

struct PcKeystroke {
    PcAction action;
    std::uint8_t count;       // 0 to 2
    std::uint8_t bytes[2];
};

// What pressing the key gives with these modifiers (pc* bits).
PcKeystroke pcKeystroke(PcKey key, unsigned modifiers);

// The key with this standard physical key name ("KeyA", "Digit4", "ArrowLeft", "Numpad8", "F2",
// "Pause", "ShiftLeft", ...); PcKey::none for any other name.
PcKey pcKeyFromCode(std::string_view code);

// Whether the key is only a modifier or a lock (Shift, Ctrl, Alt, the logo keys, the lock keys).
bool pcModifierKey(PcKey key);

// The code page 437 byte of a typed character (a Unicode code point): printable ASCII is itself,
// a-umlaut 132, e-acute 130, the pound sign 156, ...; 0 for characters code page 437 does not hold
// and for control characters.
std::uint8_t cp437Byte(char32_t character);
