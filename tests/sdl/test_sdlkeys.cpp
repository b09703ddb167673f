// test_sdlkeys.cpp -- the desktop keyboard: SDL key and text events to PC keyboard bytes, closing.
#include <chrono>
#include <thread>

#include "platform/console.h"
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
