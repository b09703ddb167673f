// test_web_keys.cpp -- browser key-down events to the console bytes of a PC keyboard: the layout's
// character, the lock states read from the key, and which keys the browser may still act on.
#include <gtest/gtest.h>

#include <string>

#include "backends/web/webkeymap.h"

namespace {

struct KeyCase {
    const char* key;
    const char* code;
    bool shift, ctrl, alt, meta;
    std::string bytes;       // expected console bytes
    bool suppressDefault;    // expected: the browser must not act on it
};

std::string bytesOf(const WebKeyBytes& mapped) {
    return std::string(reinterpret_cast<const char*>(mapped.bytes), static_cast<std::size_t>(mapped.count));
}

TEST(WebKeys, MapsKeysToConsoleBytes) {
    using namespace std::string_literals;
    const KeyCase cases[] = {
        // Characters, as the layout types them.
        {"a", "KeyA", false, false, false, false, "a", true},
        {"Q", "KeyQ", true, false, false, false, "Q", true},
        {"A", "KeyA", false, false, false, false, "A", true},            // Caps Lock
        {"a", "KeyA", true, false, false, false, "a", true},             // Caps Lock and Shift
        {"+", "Equal", true, false, false, false, "+", true},            // US layout
        {"+", "BracketRight", false, false, false, false, "+", true},    // German layout
        {"z", "KeyY", false, false, false, false, "z", true},            // German layout's z
        {"\xc3\xa4", "Quote", false, false, false, false, "\x84", true},     // a-umlaut, code page 437
        {"\xc2\xa3", "Digit3", true, false, false, false, "\x9c", true},     // pound sign
        {"\xe2\x82\xac", "KeyE", false, true, true, false, "", false},   // AltGr: the euro is not in 437
        {"@", "KeyQ", false, true, true, false, "@", false},             // AltGr: the layout's character
        {"Dead", "BracketLeft", false, false, false, false, "", false},   // a dead key types nothing yet
        {" ", "Space", false, false, false, false, " ", true},           // does not scroll the page
        // Keys named by their function.
        {"Escape", "Escape", false, false, false, false, "\x1b", true},
        {"Enter", "Enter", false, false, false, false, "\r", true},
        {"Backspace", "Backspace", false, false, false, false, "\b", true},
        {"Tab", "Tab", false, false, false, false, "\t", false},         // focus may still move on
        // Ctrl and Alt: the PC's bytes; the browser keeps its shortcuts and menus.
        {"a", "KeyA", false, true, false, false, "\x01", false},
        {"x", "KeyX", false, false, true, false, "\0-"s, false},
        {"ArrowLeft", "ArrowLeft", false, true, false, false, "\0s"s, false},
        {"r", "KeyR", false, false, false, true, "", false},             // Meta: the system's
        // Without a character: 0 and the PC scan code.
        {"ArrowUp", "ArrowUp", false, false, false, false, "\0H"s, true},
        {"PageDown", "PageDown", false, false, false, false, "\0Q"s, true},
        {"Delete", "Delete", false, false, false, false, "\0S"s, true},
        {"F1", "F1", false, false, false, false, "\0;"s, false},         // function keys keep their action
        {"F12", "F12", false, false, false, false, "\0\x86"s, false},
        // The keypad: digits with NumLock on and off; Shift with NumLock on the cursor keys.
        {"8", "Numpad8", false, false, false, false, "8", true},
        {"ArrowUp", "Numpad8", false, false, false, false, "8", true},
        {"Clear", "Numpad5", false, false, false, false, "5", true},
        {"ArrowUp", "Numpad8", true, false, false, false, "\0H"s, true},
        {"8", "Numpad8", true, false, false, false, "8", true},          // Shift with NumLock off
        {"Delete", "NumpadDecimal", false, false, false, false, ".", true},
        {"+", "NumpadAdd", false, false, false, false, "+", true},
        {"Enter", "NumpadEnter", false, false, false, false, "\r", true},
        // Keys that give nothing.
        {"Shift", "ShiftLeft", true, false, false, false, "", false},
        {"NumLock", "NumLock", false, false, false, false, "", false},
        {"Unidentified", "", false, false, false, false, "", false},
        {"", "", false, false, false, false, "", false},
    };
    for (const KeyCase& c : cases) {
        const WebKeyBytes mapped = mapWebKey({c.key, c.code, c.shift, c.ctrl, c.alt, c.meta});
        EXPECT_EQ(bytesOf(mapped), c.bytes) << c.key << " / " << c.code;
        EXPECT_EQ(mapped.action, c.bytes.empty() ? mapped.action : WebKeyAction::bytes) << c.key << " / " << c.code;
        EXPECT_EQ(mapped.suppressDefault, c.suppressDefault) << c.key << " / " << c.code;
    }
}

TEST(WebKeys, FullScreenAndPauseAreActionsNotBytes) {
    const struct {
        const char* key;
        const char* code;
        bool ctrl, alt;
        WebKeyAction action;
    } cases[] = {
        {"F11", "F11", false, false, WebKeyAction::fullScreen},
        {"Enter", "Enter", false, true, WebKeyAction::fullScreen},
        {"Pause", "Pause", false, false, WebKeyAction::pause},
        {"NumLock", "NumLock", true, false, WebKeyAction::pause},
    };
    for (const auto& c : cases) {
        const WebKeyBytes mapped = mapWebKey({c.key, c.code, false, c.ctrl, c.alt, false});
        EXPECT_EQ(mapped.action, c.action) << c.code;
        EXPECT_EQ(mapped.count, 0) << c.code;
    }
}

}  // namespace
