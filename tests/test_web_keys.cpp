// test_web_keys.cpp -- browser key-down events to the console bytes of a PC keyboard.
#include <gtest/gtest.h>

#include <string>

#include "platform/web/webkeymap.h"

namespace {

struct KeyCase {
    const char* key;
    const char* code;
    bool ctrl, alt, meta;
    std::string bytes;       // expected console bytes
    bool suppressDefault;    // expected: the browser must not act on it
};

TEST(WebKeys, MapsKeysToConsoleBytes) {
    using namespace std::string_literals;
    const KeyCase cases[] = {
        // Characters, as the layout gives them.
        {"a", "KeyA", false, false, false, "a", true},
        {"Q", "KeyQ", false, false, false, "Q", true},
        {"+", "Equal", false, false, false, "+", true},      // Shift+= on a US layout
        {"+", "BracketRight", false, false, false, "+", true},   // its own key on a German layout
        {" ", "Space", false, false, false, " ", true},      // does not scroll the page
        {"~", "Backquote", false, false, false, "~", true},
        {"@", "KeyQ", true, true, false, "@", false},        // AltGr: the character, the browser's say
        {"\xc3\xa9", "Digit2", false, false, false, "", false},   // not ASCII: nothing
        // Keys named by their function.
        {"Escape", "Escape", false, false, false, "\x1b", true},
        {"Enter", "Enter", false, false, false, "\r", true},
        {"Backspace", "Backspace", false, false, false, "\b", true},
        {"Tab", "Tab", false, false, false, "\t", false},    // focus may still move on
        // Ctrl with a letter: its control byte; the browser keeps its shortcut.
        {"a", "KeyA", true, false, false, "\x01", false},
        {"Z", "KeyZ", true, false, false, "\x1a", false},
        {"1", "Digit1", true, false, false, "", false},
        {"r", "KeyR", false, false, true, "", false},        // Meta: the browser's
        // Without a character: 0 and the PC scan code.
        {"ArrowUp", "ArrowUp", false, false, false, "\0H"s, true},
        {"ArrowDown", "ArrowDown", false, false, false, "\0P"s, true},
        {"ArrowLeft", "ArrowLeft", false, false, false, "\0K"s, true},
        {"ArrowRight", "ArrowRight", false, false, false, "\0M"s, true},
        {"Home", "Home", false, false, false, "\0G"s, true},
        {"End", "End", false, false, false, "\0O"s, true},
        {"PageUp", "PageUp", false, false, false, "\0I"s, true},
        {"PageDown", "PageDown", false, false, false, "\0Q"s, true},
        {"Insert", "Insert", false, false, false, "\0R"s, true},
        {"Delete", "Delete", false, false, false, "\0S"s, true},
        {"F1", "F1", false, false, false, "\0;"s, false},    // function keys keep their browser action
        {"F10", "F10", false, false, false, "\0D"s, false},
        {"F12", "F12", false, false, false, "\0\x86"s, false},
        {"F11", "F11", false, false, false, "", false},      // the page's full screen
        // The keypad gives digits and signs with NumLock on and off.
        {"8", "Numpad8", false, false, false, "8", true},
        {"ArrowUp", "Numpad8", false, false, false, "8", true},
        {"Clear", "Numpad5", false, false, false, "5", true},
        {"Insert", "Numpad0", false, false, false, "0", true},
        {"Delete", "NumpadDecimal", false, false, false, ".", true},
        {"+", "NumpadAdd", false, false, false, "+", true},
        {"-", "NumpadSubtract", false, false, false, "-", true},
        {"*", "NumpadMultiply", false, false, false, "*", true},
        {"/", "NumpadDivide", false, false, false, "/", true},
        {"Enter", "NumpadEnter", false, false, false, "\r", true},
        // Keys that give nothing.
        {"Shift", "ShiftLeft", false, false, false, "", false},
        {"NumLock", "NumLock", false, false, false, "", false},
        {"Unidentified", "", false, false, false, "", false},
        {"", "", false, false, false, "", false},
    };
    for (const KeyCase& c : cases) {
        const WebKeyBytes mapped = mapWebKey({c.key, c.code, c.ctrl, c.alt, c.meta});
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.bytes), static_cast<std::size_t>(mapped.count)), c.bytes)
            << c.key << " / " << c.code;
        EXPECT_EQ(mapped.suppressDefault, c.suppressDefault) << c.key << " / " << c.code;
    }
}

}  // namespace
