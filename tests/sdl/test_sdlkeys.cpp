// test_sdlkeys.cpp -- the desktop keyboard: SDL key and text events to PC keyboard bytes, closing.
#include <chrono>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/status.h"
#include "sdlfixture.h"

using Bytes = std::vector<int>;
using SdlKeys = SdlWindowTest;

TEST_F(SdlKeys, CharacterKeysGiveTheirTextOnce) {
    // A letter's key-down and its text: one byte, from the text.
    pushKey(SDL_SCANCODE_A);
    pushText("a");
    // '+' on a layout where it is Shift+'=': the text decides, not the key.
    pushKey(SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LSHIFT);
    pushText("+");
    // Several characters in one text (an input method); beyond ASCII the code page 437 byte (e-acute
    // 130), or nothing where that code page has no such character (the euro sign).
    pushText("q\xc3\xa9-");
    pushText("\xe2\x82\xac");
    EXPECT_EQ(pumpedBytes(), (Bytes{'a', '+', 'q', 130, '-'}));
    // Broken UTF-8 gives nothing for the broken part and loses nothing after it.
    pushText("\xc3" "b");
    pushText("\xa4" "c\xe2\x82");
    pushText("\xf8\x88\x80\x80\x80" "d");
    EXPECT_EQ(pumpedBytes(), (Bytes{'b', 'c', 'd'}));
}

TEST_F(SdlKeys, KeysWithoutTextGiveTheirBytes) {
    struct Case { SDL_Scancode key; Bytes bytes; };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, {27}},    {SDL_SCANCODE_RETURN, {13}},   {SDL_SCANCODE_BACKSPACE, {8}},
        {SDL_SCANCODE_TAB, {9}},        {SDL_SCANCODE_UP, {0, 72}},    {SDL_SCANCODE_DOWN, {0, 80}},
        {SDL_SCANCODE_LEFT, {0, 75}},   {SDL_SCANCODE_RIGHT, {0, 77}}, {SDL_SCANCODE_HOME, {0, 71}},
        {SDL_SCANCODE_END, {0, 79}},    {SDL_SCANCODE_PAGEUP, {0, 73}}, {SDL_SCANCODE_PAGEDOWN, {0, 81}},
        {SDL_SCANCODE_INSERT, {0, 82}}, {SDL_SCANCODE_DELETE, {0, 83}}, {SDL_SCANCODE_F1, {0, 59}},
        {SDL_SCANCODE_F5, {0, 63}},     {SDL_SCANCODE_F10, {0, 68}},   {SDL_SCANCODE_F12, {0, 134}},
        // Keys that are neither characters nor PC keys give nothing.
        {SDL_SCANCODE_LSHIFT, {}},      {SDL_SCANCODE_CAPSLOCK, {}},   {SDL_SCANCODE_A, {}},
    };
    for (const Case& c : cases) {
        pushKey(c.key);
        EXPECT_EQ(pumpedBytes(), c.bytes) << SDL_GetScancodeName(c.key);
    }
}

TEST_F(SdlKeys, CtrlLetterGivesItsControlByte) {
    pushKey(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
    pushKey(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL);
    pushKey(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_LALT);   // Ctrl+Alt: an AltGr character, no byte
    // Where the platform sends a text for it, the control byte counts, not the text, and not both.
    pushKey(SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL);
    pushText("q");
    EXPECT_EQ(pumpedBytes(), (Bytes{3, 26, 17}));
}

TEST_F(SdlKeys, KeypadGivesDigitsAndSignsWithOrWithoutNumLock) {
    struct Case { SDL_Scancode key; const char* text; Bytes bytes; };
    const Case cases[] = {
        // NumLock on: the text follows the key-down and is the byte.
        {SDL_SCANCODE_KP_8, "8", {'8'}},       {SDL_SCANCODE_KP_PLUS, "+", {'+'}},
        {SDL_SCANCODE_KP_PERIOD, ",", {','}},  // a layout with a decimal comma
        // NumLock off (or SDL unsure of it): no text, the keypad's own digit or sign.
        {SDL_SCANCODE_KP_8, nullptr, {'8'}},   {SDL_SCANCODE_KP_2, nullptr, {'2'}},
        {SDL_SCANCODE_KP_4, nullptr, {'4'}},   {SDL_SCANCODE_KP_6, nullptr, {'6'}},
        {SDL_SCANCODE_KP_5, nullptr, {'5'}},   {SDL_SCANCODE_KP_0, nullptr, {'0'}},
        {SDL_SCANCODE_KP_PLUS, nullptr, {'+'}}, {SDL_SCANCODE_KP_MINUS, nullptr, {'-'}},
        {SDL_SCANCODE_KP_MULTIPLY, nullptr, {'*'}}, {SDL_SCANCODE_KP_DIVIDE, nullptr, {'/'}},
        {SDL_SCANCODE_KP_PERIOD, nullptr, {'.'}}, {SDL_SCANCODE_KP_ENTER, nullptr, {13}},
    };
    for (const Case& c : cases) {
        pushKey(c.key);
        if (c.text != nullptr) pushText(c.text);
        EXPECT_EQ(pumpedBytes(), c.bytes) << SDL_GetScancodeName(c.key) << (c.text ? " with text" : " alone");
    }
}

TEST_F(SdlKeys, KeypadTextThatComesLateIsNotASecondKey) {
    // The key-down is taken before its text arrives (an input method delivers it a pass later).
    pushKey(SDL_SCANCODE_KP_8);
    EXPECT_EQ(pumpedBytes(), (Bytes{'8'}));
    pushText("8");
    EXPECT_EQ(pumpedBytes(), (Bytes{}));
    // The next text is a key again, and so is the same digit typed after another key.
    pushKey(SDL_SCANCODE_KP_8);
    pushKey(SDL_SCANCODE_8);
    pushText("8");
    EXPECT_EQ(pumpedBytes(), (Bytes{'8', '8'}));
}

TEST_F(SdlKeys, KeysComeOutInTheOrderTypedAndRepeatsAreKeys) {
    pushKey(SDL_SCANCODE_A);
    pushText("a");
    pushKey(SDL_SCANCODE_UP);
    pushKey(SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, true);
    pushKey(SDL_SCANCODE_KP_6);
    pushKey(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NONE, true);
    pushKey(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NUM, true);
    pushText("6");
    pushKey(SDL_SCANCODE_ESCAPE);
    pushText("z");
    pushText("z");
    EXPECT_EQ(pumpedBytes(), (Bytes{'a', 0, 72, 0, 72, '6', '6', '6', 27, 'z', 'z'}));
    // The console hands them out the same way.
    pushKey(SDL_SCANCODE_F1);
    pushText("x");
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 59);
    EXPECT_EQ(getch(), 'x');
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(SdlKeys, FullScreenKeysToggleAndGiveNothing) {
    const auto fullScreen = [] { return (SDL_GetWindowFlags(deviceWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
    ASSERT_FALSE(fullScreen());
    pushKey(SDL_SCANCODE_F11);
    EXPECT_EQ(pumpedBytes(), (Bytes{}));
    EXPECT_TRUE(fullScreen());
    pushKey(SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, true);   // held: no flicker
    pushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    EXPECT_EQ(pumpedBytes(), (Bytes{}));
    EXPECT_FALSE(fullScreen());
    pushKey(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT);
    pushKey(SDL_SCANCODE_RETURN);
    EXPECT_EQ(pumpedBytes(), (Bytes{13}));
    EXPECT_TRUE(fullScreen());
}

TEST_F(SdlKeys, WaitingForAKeyBlocksUntilOneComes) {
    std::thread typist([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        SdlWindowTest::pushText("k");
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(getch(), 'k');
    const auto waited = std::chrono::steady_clock::now() - start;
    typist.join();
    EXPECT_GE(waited, std::chrono::milliseconds(60));
}

TEST_F(SdlKeys, ModifiersGiveThePcKeyboardsCodes) {
    // Each key-down as SDL gives it, with the text SDL sends behind it where it sends one.
    struct Case { const char* what; SDL_Scancode key; SDL_Keycode sym; Uint16 mod; const char* text; Bytes bytes; };
    const Case cases[] = {
        // Alt with letters and digits: 0 and the extended code; the text SDL sends is dropped.
        {"Alt+X", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, "x", {0, 45}},
        {"Alt+I", SDL_SCANCODE_I, SDLK_i, KMOD_LALT, "i", {0, 23}},
        {"Alt+4", SDL_SCANCODE_4, SDLK_4, KMOD_LALT, "4", {0, 123}},
        {"Alt+Shift+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT | KMOD_LSHIFT, "!", {0, 120}},
        {"Alt+X without a text", SDL_SCANCODE_X, SDLK_x, KMOD_RALT, nullptr, {0, 45}},
        // With Ctrl or Alt a letter is the layout's letter (the key at Q types 'a' on this layout).
        {"Alt+A on a layout with A at Q", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT, "a", {0, 30}},
        {"Ctrl+A on a layout with A at Q", SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, nullptr, {1}},
        // Cursor and function keys keep their modifiers.
        {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, nullptr, {0, 115}},
        {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_RCTRL, nullptr, {0, 116}},
        {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, nullptr, {0, 119}},
        {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL, nullptr, {0, 118}},
        {"Alt+F2", SDL_SCANCODE_F2, SDLK_F2, KMOD_LALT, nullptr, {0, 105}},
        {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, nullptr, {0, 84}},
        {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL, nullptr, {0, 103}},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, nullptr, {0, 15}},
        // Ctrl with punctuation.
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, nullptr, {27}},
        {"Ctrl+]", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, KMOD_LCTRL, nullptr, {29}},
        {"Ctrl+4", SDL_SCANCODE_4, SDLK_4, KMOD_LCTRL, nullptr, {}},
        // AltGr gives the layout's character, from the text: as Ctrl+Alt, or as X's mode switch.
        {"AltGr+Q as Ctrl+Alt", SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_RALT, "@", {'@'}},
        {"AltGr+E as mode switch", SDL_SCANCODE_E, SDLK_e, KMOD_MODE, "\xe2\x82\xac", {}},
        {"AltGr+2 as mode switch", SDL_SCANCODE_2, SDLK_2, KMOD_MODE, "\xc2\xb2", {253}},
        // A national layout's characters: their code page 437 bytes.
        {"a-umlaut", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, KMOD_NONE, "\xc3\xa4", {132}},
        {"o-umlaut", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, "\xc3\xb6", {148}},
        {"e-acute", SDL_SCANCODE_2, SDLK_2, KMOD_NONE, "\xc3\xa9", {130}},
        {"section sign", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_LSHIFT, "\xc2\xa7", {}},
        // Caps Lock: the text is upper case, and that is the byte.
        {"Caps Lock A", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, "A", {'A'}},
        // The keypad with Shift and NumLock gives the cursor keys, as on a PC.
        {"Shift+keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_LSHIFT | KMOD_NUM, nullptr, {0, 72}},
        {"Ctrl+keypad 4", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_LCTRL | KMOD_NUM, nullptr, {0, 115}},
    };
    for (const Case& c : cases) {
        pushKey(c.key, c.sym, c.mod);
        if (c.text != nullptr) pushText(c.text);
        EXPECT_EQ(pumpedBytes(), c.bytes) << c.what;
    }
}

TEST_F(SdlKeys, TypeAheadHoldsFifteenKeystrokes) {
    // Twenty keys before the program takes any: the first fifteen come, the rest are dropped; a key
    // with two bytes is one keystroke.
    for (int i = 0; i < 10; ++i) {
        pushKey(SDL_SCANCODE_A);
        pushText("a");
    }
    for (int i = 0; i < 10; ++i) pushKey(SDL_SCANCODE_UP);
    Bytes expected(10, 'a');
    for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {0, 72});
    EXPECT_EQ(pumpedBytes(), expected);
    // Taken one by one, the buffer makes room again: a key typed after each take is kept. kbhit
    // takes nothing: the first 'c' comes while the buffer is still full and is dropped.
    for (int i = 0; i < 15; ++i) pushText("b");
    pumpDeviceKeys(false);
    for (int i = 0; i < 30; ++i) {
        pushText("c");
        ASSERT_NE(kbhit(), 0);
        EXPECT_EQ(getch(), i < 15 ? 'b' : 'c') << i;
    }
    EXPECT_EQ(pumpedBytes(), Bytes(14, 'c'));
}

TEST_F(SdlKeys, ExtendedKeyLeavesTheBufferWithItsZero) {
    // The scan code waiting after a 0 does not hold a place: fifteen more keys fit behind it.
    pushKey(SDL_SCANCODE_DOWN);
    EXPECT_EQ(getch(), 0);
    for (int i = 0; i < 16; ++i) pushText("d");
    EXPECT_EQ(getch(), 80);
    EXPECT_EQ(pumpedBytes(), Bytes(15, 'd'));
}

namespace {

// Presses a key from another thread after a while, noting the window's title just before.
struct LateKey {
    std::thread thread;
    std::string titleBefore;
    LateKey(int ms, SDL_Scancode key, const char* text) {
        thread = std::thread([this, ms, key, text] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            titleBefore = SDL_GetWindowTitle(deviceWindow());
            SdlWindowTest::pushKey(key);
            if (text != nullptr) SdlWindowTest::pushText(text);
        });
    }
    void join() {
        if (thread.joinable()) thread.join();
    }
    ~LateKey() { join(); }
};

double secondsOf(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

TEST_F(SdlKeys, PauseHoldsTheProgramUntilTheNextKeyWhichIsSwallowed) {
    struct Case { const char* what; SDL_Scancode key; Uint16 mod; };
    const Case cases[] = {
        {"Pause", SDL_SCANCODE_PAUSE, KMOD_NONE},
        {"Ctrl+NumLock", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_LCTRL},
    };
    for (const Case& c : cases) {
        pushText("1");
        pushKey(c.key, SDLK_UNKNOWN, c.mod);
        pushText("2");   // typed during the pause: not a key for the program
        auto start = std::chrono::steady_clock::now();
        double held = 0;
        {
            LateKey resume(200, SDL_SCANCODE_Z, "z");
            EXPECT_NE(kbhit(), 0) << c.what;   // returns only once the pause is over
            held = secondsOf(std::chrono::steady_clock::now() - start);
            resume.join();
            EXPECT_EQ(resume.titleBefore, "Aerovant - paused: press a key") << c.what;
        }
        EXPECT_GE(held, 0.15) << c.what;
        EXPECT_STREQ(SDL_GetWindowTitle(deviceWindow()), "Aerovant") << c.what;
        // The key typed before the pause stays; the resuming 'z' and its text are gone.
        pushText("3");
        EXPECT_EQ(pumpedBytes(), (Bytes{'1', '3'})) << c.what;
    }
    // A modifier does not end the pause, nor does a held key's repeat; Ctrl+Pause (Break) does not
    // pause.
    pushKey(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL);
    EXPECT_EQ(pumpedBytes(), (Bytes{}));
    pushKey(SDL_SCANCODE_PAUSE);
    pushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    pushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true);
    {
        LateKey resume(150, SDL_SCANCODE_SPACE, " ");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(pumpedBytes(), (Bytes{}));
        EXPECT_GE(secondsOf(std::chrono::steady_clock::now() - start), 0.1);
    }
    // Closing the window ends a pause at once.
    pushKey(SDL_SCANCODE_PAUSE);
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(pumpDeviceKeys(false));
}

TEST_F(SdlKeys, AMinimisedWindowHoldsTheProgramUntilItIsRestored) {
    pushText("m");
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    std::thread restore([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SdlWindowTest::pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(pumpDeviceKeys(false));
    const double held = secondsOf(std::chrono::steady_clock::now() - start);
    restore.join();
    EXPECT_GE(held, 0.15);
    EXPECT_EQ(pumpedBytes(), (Bytes{'m'}));
}

TEST_F(SdlKeys, TitleShowsTheStatusPauseAndCapsLockWhenTheyChange) {
    const auto title = [] { return std::string(SDL_GetWindowTitle(deviceWindow())); };
    EXPECT_EQ(title(), "Aerovant");
    showStatus("crashed: press i to reset");
    EXPECT_EQ(title(), "Aerovant - crashed: press i to reset");
    // Caps Lock outranks the crash (with it on, not even 'i' acts) and goes again with it.
    const SDL_Keymod before = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(before | KMOD_CAPS));
    pumpDeviceKeys(false);
    EXPECT_EQ(title(), "Aerovant - Caps Lock is on: letter keys do nothing");
    SDL_SetModState(static_cast<SDL_Keymod>(before & ~KMOD_CAPS));
    pumpDeviceKeys(false);
    EXPECT_EQ(title(), "Aerovant - crashed: press i to reset");
    showStatus("");
    EXPECT_EQ(title(), "Aerovant");
    // Set only on a change: a title set from elsewhere stays until the state changes.
    SDL_SetWindowTitle(deviceWindow(), "other");
    pumpDeviceKeys(false);
    EXPECT_EQ(title(), "other");
    // A new window starts without the old status.
    showStatus("crashed: press i to reset");
    restorecrtmode();
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
    pumpDeviceKeys(false);
    EXPECT_EQ(title(), "Aerovant");
}

// Closing the window ends the keys for good: Esc from every getch, kbhit non-zero.
class SdlClose : public SdlWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(SdlClose, ClosingTheWindowIsAQuitRequestForEver) {
    if (GetParam() == 0) pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    else {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    EXPECT_FALSE(pumpDeviceKeys(false));
    pushText("a");
    EXPECT_FALSE(pumpDeviceKeys(false));
    EXPECT_FALSE(pumpDeviceKeys(true));   // does not wait: no key can come any more
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(kbhit(), 0);
        EXPECT_EQ(getch(), 27);
    }
    // The program then leaves the graphics mode; a new one is a new window with keys again.
    restorecrtmode();
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
    EXPECT_TRUE(pumpDeviceKeys(false));
    pushText("b");
    EXPECT_EQ(getch(), 'b');
}

INSTANTIATE_TEST_SUITE_P(CloseButtonAndQuitEvent, SdlClose, ::testing::Values(0, 1));
