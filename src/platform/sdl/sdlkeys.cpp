// sdlkeys.cpp -- the desktop keyboard: SDL key and text events become the bytes of a PC keyboard.
//
// In graphics mode the window's events are turned into console bytes, in the order typed:
// - a key with a character gives its byte, taken from SDL's text (so that '+' comes out right on
//   every layout); only ASCII text counts, other characters are ignored;
// - Esc 27, Enter 13, Backspace 8 and Tab 9 come from their key-downs (they give no text);
// - Ctrl with a letter gives its control byte, 1 for a to 26 for z, as on a PC;
// - keys without a character give 0 and then their PC scan code (cursor keys, Home, End, PgUp, PgDn,
//   Ins, Del, F1..F10, F12);
// - the numeric keypad gives its digits and signs whether NumLock is on or off: when SDL's text for
//   the key follows its key-down, the text is the byte; when none follows, the keypad's own digit or
//   sign is given instead, and a late text for it is then dropped. Never both.
// - Alt+Enter and F11 switch full screen on and off and give nothing.
// Held keys repeat at the desktop's rate, as a PC keyboard's typematic repeat. Closing the window is a
// request to quit: from then on pumpDeviceKeys reports that no key will come any more.
// Before initgraph and after restorecrtmode the keys come from the terminal.
#include <cstddef>

#include "platform/device.h"
#include "platform/sdl/sdlbackend.h"
#include "platform/terminal.h"

namespace {

bool windowClosed = false;

// A keypad byte given without text: a text that still comes for it (an input method may deliver it
// late) is the same key and is dropped.
std::uint8_t keypadGivenWithoutText = 0;

struct ScanCodeKey {
    SDL_Scancode key;
    std::uint8_t scanCode;   // PC keyboard scan code, given after a 0 byte
};
constexpr ScanCodeKey scanCodeKeys[] = {
    {SDL_SCANCODE_UP, 72},     {SDL_SCANCODE_DOWN, 80},     {SDL_SCANCODE_LEFT, 75},   {SDL_SCANCODE_RIGHT, 77},
    {SDL_SCANCODE_HOME, 71},   {SDL_SCANCODE_END, 79},      {SDL_SCANCODE_PAGEUP, 73}, {SDL_SCANCODE_PAGEDOWN, 81},
    {SDL_SCANCODE_INSERT, 82}, {SDL_SCANCODE_DELETE, 83},
    {SDL_SCANCODE_F1, 59},     {SDL_SCANCODE_F2, 60},       {SDL_SCANCODE_F3, 61},     {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},     {SDL_SCANCODE_F6, 64},       {SDL_SCANCODE_F7, 65},     {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},     {SDL_SCANCODE_F10, 68},      {SDL_SCANCODE_F12, 134},
};

struct ByteKey {
    SDL_Scancode key;
    std::uint8_t byte;
};
// Keys whose byte is not in SDL's text.
constexpr ByteKey controlKeys[] = {
    {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_RETURN2, 13},
    {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_TAB, 9},
};
// The keypad, as with NumLock on.
constexpr ByteKey keypadKeys[] = {
    {SDL_SCANCODE_KP_0, '0'}, {SDL_SCANCODE_KP_1, '1'}, {SDL_SCANCODE_KP_2, '2'}, {SDL_SCANCODE_KP_3, '3'},
    {SDL_SCANCODE_KP_4, '4'}, {SDL_SCANCODE_KP_5, '5'}, {SDL_SCANCODE_KP_6, '6'}, {SDL_SCANCODE_KP_7, '7'},
    {SDL_SCANCODE_KP_8, '8'}, {SDL_SCANCODE_KP_9, '9'}, {SDL_SCANCODE_KP_PERIOD, '.'},
    {SDL_SCANCODE_KP_DIVIDE, '/'}, {SDL_SCANCODE_KP_MULTIPLY, '*'}, {SDL_SCANCODE_KP_MINUS, '-'},
    {SDL_SCANCODE_KP_PLUS, '+'}, {SDL_SCANCODE_KP_EQUALS, '='}, {SDL_SCANCODE_KP_ENTER, 13},
};

template <typename Entry, std::size_t count>
const Entry* find(const Entry (&table)[count], SDL_Scancode key) {
    for (const Entry& entry : table)
        if (entry.key == key) return &entry;
    return nullptr;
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

void keyDown(const SDL_KeyboardEvent& event) {
    const SDL_Scancode key = event.keysym.scancode;
    const Uint16 mod = event.keysym.mod;
    keypadGivenWithoutText = 0;

    const bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
    if (key == SDL_SCANCODE_F11 || (enter && (mod & KMOD_ALT) != 0)) {
        if (event.repeat == 0) toggleFullScreen();
        return;
    }
    if (const auto* k = find(scanCodeKeys, key)) {
        queueKey(0);
        queueKey(k->scanCode);
        return;
    }
    if (const auto* k = find(controlKeys, key)) {
        queueKey(k->byte);
        return;
    }
    if (const auto* k = find(keypadKeys, key)) {
        if (!textFollows()) {
            queueKey(k->byte);
            keypadGivenWithoutText = k->byte;
        }
        return;
    }
    const SDL_Keycode sym = event.keysym.sym;
    if ((mod & KMOD_CTRL) != 0 && (mod & (KMOD_ALT | KMOD_GUI)) == 0 && sym >= SDLK_a && sym <= SDLK_z && !textFollows())
        queueKey(static_cast<std::uint8_t>(sym - SDLK_a + 1));
}

void textInput(const SDL_TextInputEvent& event) {
    const char* text = event.text;
    if (keypadGivenWithoutText != 0 && text[0] == static_cast<char>(keypadGivenWithoutText) && text[1] == '\0') {
        keypadGivenWithoutText = 0;
        return;
    }
    keypadGivenWithoutText = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 32 && byte < 127) queueKey(byte);
    }
}

// Takes every event that has come so far.
void drainEvents() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(event);
}

}  // namespace

void handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        windowClosed = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) windowClosed = true;
        else handleWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
        if (!windowClosed) keyDown(event.key);
        break;
    case SDL_TEXTINPUT:
        if (!windowClosed) textInput(event.text);
        break;
    default:
        break;
    }
}

void clearQuitRequest() {
    windowClosed = false;
    keypadGivenWithoutText = 0;
}

bool pumpDeviceKeys(bool wait) {
    if (!windowIsOpen()) return !windowClosed;
    drainEvents();
    if (!wait) return !windowClosed;
    bool waited = false;
    while (!keyQueued() && !windowClosed) {
        repairWindow();
        // Sleeps in the window system until an event comes; the timeout only bounds a lost wake-up.
        constexpr int wakeUpMs = 500;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, wakeUpMs) != 0) {
            handleEvent(event);
            drainEvents();
        }
        waited = true;
    }
    if (waited) restartPacing();
    return !windowClosed;
}

bool textKeyWaiting() {
    return terminalKeyWaiting();
}

std::uint8_t readTextKey() {
    return terminalReadKey();
}
