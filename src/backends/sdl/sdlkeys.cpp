// sdlkeys.cpp -- the desktop keyboard: SDL key and text events become the bytes of a PC keyboard.
//
// In graphics mode every key-down is looked up in the PC keyboard's table (input/pckeys.h) with
// the Shift, Ctrl, Alt, Caps Lock and NumLock state of its event, in the order typed:
// - a key that types a character gives it from SDL's text (so that '+' and a-umlaut come out right
//   on every layout), as its code page 437 byte; characters that code page lacks give nothing;
// - keys with bytes of their own (Esc, Enter, Ctrl+letter, Alt+letter, the cursor keys and F-keys
//   with their modifiers) give those, and a text SDL sends for the same key is dropped;
// - with Ctrl or Alt a letter key is the letter of the layout, other keys are the physical key;
// - the numeric keypad gives its digits and signs whether NumLock is on or off: when SDL's text for
//   the key follows its key-down, the text is the byte; when none follows, the keypad's own digit or
//   sign is given instead, and a late text for it is then dropped. Never both.
// - Alt+Enter and F11 give nothing and return KeyAction::toggleFullScreen, which the window acts on;
// - Pause and Ctrl+NumLock hold the program (keyboardPaused: the window's pumpDeviceKeys waits) until
//   a key other than a modifier is pressed; that key is swallowed.
// Keys typed ahead wait in the type-ahead buffer of 15 keystrokes (input/typeahead.h), as in a PC's
// BIOS. Held keys repeat at the desktop's rate, as a PC keyboard's typematic repeat. The events come
// from the window's event pump (sdlwindow.cpp), which is the only caller here: this file calls no
// function of the window. Before initgraph and after restorecrtmode the keys come from the terminal.
#include <cstddef>

#include "platform/device.h"
#include "input/pckeys.h"
#include "backends/sdl/sdlbackend.h"
#include "system/terminal.h"
#include "input/typeahead.h"

namespace {

bool paused = false;

// The text SDL queued right behind a character key's key-down, when the key has given bytes of its
// own instead (Alt+X, Ctrl+Q) or was swallowed: dropped.
bool dropNextText = false;
// A keypad byte given without text: a text that still comes for it (an input method may deliver it
// late) is the same key and is dropped.
std::uint8_t keypadGivenWithoutText = 0;

struct KeyName {
    SDL_Scancode scancode;
    PcKey key;
};
constexpr KeyName keyNames[] = {
    {SDL_SCANCODE_1, PcKey::digit1}, {SDL_SCANCODE_2, PcKey::digit2}, {SDL_SCANCODE_3, PcKey::digit3},
    {SDL_SCANCODE_4, PcKey::digit4}, {SDL_SCANCODE_5, PcKey::digit5}, {SDL_SCANCODE_6, PcKey::digit6},
    {SDL_SCANCODE_7, PcKey::digit7}, {SDL_SCANCODE_8, PcKey::digit8}, {SDL_SCANCODE_9, PcKey::digit9},
    {SDL_SCANCODE_0, PcKey::digit0}, {SDL_SCANCODE_MINUS, PcKey::minus}, {SDL_SCANCODE_EQUALS, PcKey::equal},
    {SDL_SCANCODE_LEFTBRACKET, PcKey::bracketLeft}, {SDL_SCANCODE_RIGHTBRACKET, PcKey::bracketRight},
    {SDL_SCANCODE_BACKSLASH, PcKey::backslash}, {SDL_SCANCODE_NONUSHASH, PcKey::backslash},
    {SDL_SCANCODE_SEMICOLON, PcKey::semicolon}, {SDL_SCANCODE_APOSTROPHE, PcKey::quote},
    {SDL_SCANCODE_GRAVE, PcKey::backquote}, {SDL_SCANCODE_COMMA, PcKey::comma}, {SDL_SCANCODE_PERIOD, PcKey::period},
    {SDL_SCANCODE_SLASH, PcKey::slash}, {SDL_SCANCODE_NONUSBACKSLASH, PcKey::intlBackslash},
    {SDL_SCANCODE_SPACE, PcKey::space}, {SDL_SCANCODE_ESCAPE, PcKey::escape},
    {SDL_SCANCODE_BACKSPACE, PcKey::backspace}, {SDL_SCANCODE_TAB, PcKey::tab},
    {SDL_SCANCODE_RETURN, PcKey::enter}, {SDL_SCANCODE_RETURN2, PcKey::enter},
    {SDL_SCANCODE_UP, PcKey::arrowUp}, {SDL_SCANCODE_DOWN, PcKey::arrowDown}, {SDL_SCANCODE_LEFT, PcKey::arrowLeft},
    {SDL_SCANCODE_RIGHT, PcKey::arrowRight}, {SDL_SCANCODE_HOME, PcKey::home}, {SDL_SCANCODE_END, PcKey::end},
    {SDL_SCANCODE_PAGEUP, PcKey::pageUp}, {SDL_SCANCODE_PAGEDOWN, PcKey::pageDown},
    {SDL_SCANCODE_INSERT, PcKey::insert}, {SDL_SCANCODE_DELETE, PcKey::del},
    {SDL_SCANCODE_F1, PcKey::f1}, {SDL_SCANCODE_F2, PcKey::f2}, {SDL_SCANCODE_F3, PcKey::f3},
    {SDL_SCANCODE_F4, PcKey::f4}, {SDL_SCANCODE_F5, PcKey::f5}, {SDL_SCANCODE_F6, PcKey::f6},
    {SDL_SCANCODE_F7, PcKey::f7}, {SDL_SCANCODE_F8, PcKey::f8}, {SDL_SCANCODE_F9, PcKey::f9},
    {SDL_SCANCODE_F10, PcKey::f10}, {SDL_SCANCODE_F11, PcKey::f11}, {SDL_SCANCODE_F12, PcKey::f12},
    {SDL_SCANCODE_KP_0, PcKey::numpad0}, {SDL_SCANCODE_KP_1, PcKey::numpad1}, {SDL_SCANCODE_KP_2, PcKey::numpad2},
    {SDL_SCANCODE_KP_3, PcKey::numpad3}, {SDL_SCANCODE_KP_4, PcKey::numpad4}, {SDL_SCANCODE_KP_5, PcKey::numpad5},
    {SDL_SCANCODE_KP_6, PcKey::numpad6}, {SDL_SCANCODE_KP_7, PcKey::numpad7}, {SDL_SCANCODE_KP_8, PcKey::numpad8},
    {SDL_SCANCODE_KP_9, PcKey::numpad9}, {SDL_SCANCODE_KP_PERIOD, PcKey::numpadDecimal},
    {SDL_SCANCODE_KP_COMMA, PcKey::numpadDecimal}, {SDL_SCANCODE_KP_DIVIDE, PcKey::numpadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::numpadMultiply}, {SDL_SCANCODE_KP_MINUS, PcKey::numpadSubtract},
    {SDL_SCANCODE_KP_PLUS, PcKey::numpadAdd}, {SDL_SCANCODE_KP_ENTER, PcKey::numpadEnter},
    {SDL_SCANCODE_PAUSE, PcKey::pause}, {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::numLock},
    {SDL_SCANCODE_SCROLLLOCK, PcKey::scrollLock}, {SDL_SCANCODE_CAPSLOCK, PcKey::capsLock},
    {SDL_SCANCODE_PRINTSCREEN, PcKey::printScreen},
    {SDL_SCANCODE_LSHIFT, PcKey::shiftLeft}, {SDL_SCANCODE_RSHIFT, PcKey::shiftRight},
    {SDL_SCANCODE_LCTRL, PcKey::controlLeft}, {SDL_SCANCODE_RCTRL, PcKey::controlRight},
    {SDL_SCANCODE_LALT, PcKey::altLeft}, {SDL_SCANCODE_RALT, PcKey::altRight}, {SDL_SCANCODE_MODE, PcKey::altRight},
    {SDL_SCANCODE_LGUI, PcKey::metaLeft}, {SDL_SCANCODE_RGUI, PcKey::metaRight},
};

bool isKeypad(PcKey key) {
    return key >= PcKey::numpad0 && key <= PcKey::numpadEnter;
}

unsigned pcModifiers(Uint16 mod) {
    unsigned m = 0;
    if ((mod & KMOD_SHIFT) != 0) m |= pcShift;
    if ((mod & KMOD_CTRL) != 0) m |= pcCtrl;
    if ((mod & KMOD_ALT) != 0) m |= pcAlt;
    if ((mod & KMOD_MODE) != 0) m |= pcCtrl | pcAlt;   // AltGr, where X reports it as a mode switch
    if ((mod & KMOD_CAPS) != 0) m |= pcCapsLock;
    if ((mod & KMOD_NUM) != 0) m |= pcNumLock;
    return m;
}

// The key pressed: the physical key, except that with Ctrl or Alt a letter is the layout's letter.
PcKey pcKeyOf(const SDL_Keysym& keysym, unsigned modifiers) {
    if ((modifiers & (pcCtrl | pcAlt)) != 0 && keysym.sym >= SDLK_a && keysym.sym <= SDLK_z)
        return static_cast<PcKey>(static_cast<int>(PcKey::keyA) + (keysym.sym - SDLK_a));
    if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z)
        return static_cast<PcKey>(static_cast<int>(PcKey::keyA) + (keysym.scancode - SDL_SCANCODE_A));
    for (const KeyName& name : keyNames)
        if (name.scancode == keysym.scancode) return name.key;
    return PcKey::none;
}

// Whether SDL's text for the key just taken is already waiting: the next key or text event in the
// queue is a text. SDL queues a key's text right behind its key-down.
bool textFollows() {
    SDL_Event ahead[16];
    const int n = SDL_PeepEvents(ahead, 16, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < n; ++i) {
        switch (ahead[i].type) {
        case SDL_TEXTINPUT:
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return false;
        default:
            break;
        }
    }
    return false;
}

KeyAction keyDown(const SDL_KeyboardEvent& event) {
    const unsigned modifiers = pcModifiers(event.keysym.mod);
    const PcKey key = pcKeyOf(event.keysym, modifiers);
    // Only a key that types a character has a text; one that follows another key is a text of its own.
    dropNextText = pcKeystroke(key, 0).action == PcAction::character && textFollows();
    keypadGivenWithoutText = 0;
    if (paused) {
        // The key that ends a pause is swallowed, text and all; a modifier or a held key's repeat
        // does not end it.
        if (event.repeat == 0 && key != PcKey::none && !pcModifierKey(key)) paused = false;
        return KeyAction::none;
    }
    const PcKeystroke k = pcKeystroke(key, modifiers);
    switch (k.action) {
    case PcAction::none:
        break;
    case PcAction::bytes:
        typeKeystroke(k.bytes, k.count);
        break;
    case PcAction::character:
        // From the text that follows; the keypad gives its own byte when none comes.
        dropNextText = false;
        if (isKeypad(key) && k.count == 1 && !textFollows()) {
            typeKeystroke(k.bytes, 1);
            keypadGivenWithoutText = k.bytes[0];
        }
        break;
    case PcAction::pause:
        if (event.repeat == 0) paused = true;
        break;
    case PcAction::fullScreen:
        if (event.repeat == 0) return KeyAction::toggleFullScreen;
        break;
    }
    return KeyAction::none;
}

// The next code point of UTF-8 text; advances past it. Malformed bytes give a code point of 0.
char32_t nextCodePoint(const unsigned char*& p) {
    const unsigned char lead = *p++;
    if (lead < 0x80) return lead;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0 || lead >= 0xF8) return 0;
    char32_t c = lead & (0x3F >> more);
    for (; more > 0; --more) {
        if ((*p & 0xC0) != 0x80) return 0;
        c = c << 6 | (*p++ & 0x3F);
    }
    return c;
}

void textInput(const SDL_TextInputEvent& event) {
    const bool lateKeypadText = keypadGivenWithoutText != 0 && event.text[0] == static_cast<char>(keypadGivenWithoutText) &&
                                event.text[1] == '\0';
    const bool drop = dropNextText || lateKeypadText || paused;
    dropNextText = false;
    keypadGivenWithoutText = 0;
    if (drop) return;
    const auto* p = reinterpret_cast<const unsigned char*>(event.text);
    while (*p != '\0') {
        const std::uint8_t byte = cp437Byte(nextCodePoint(p));
        if (byte != 0) typeKeystroke(&byte, 1);
    }
}

}  // namespace

KeyAction translateKeyEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        return keyDown(event.key);
    case SDL_TEXTINPUT:
        textInput(event.text);
        return KeyAction::none;
    default:
        return KeyAction::none;
    }
}

void resetKeyboard() {
    paused = false;
    dropNextText = false;
    keypadGivenWithoutText = 0;
    clearTypeAhead();
}

bool keyboardPaused() {
    return paused;
}

bool textKeyWaiting() {
    return terminalKeyWaiting();
}

std::uint8_t readTextKey() {
    return terminalReadKey();
}
