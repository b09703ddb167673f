// test_pckeys.cpp -- the PC keyboard table: keys with modifiers to BIOS bytes, key names, code page 437.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/pckeys.h"

namespace {

using Bytes = std::vector<int>;

constexpr unsigned shift = pcShift, ctrl = pcCtrl, alt = pcAlt, caps = pcCapsLock, num = pcNumLock;

struct KeyCase {
    const char* code;
    unsigned modifiers;
    PcAction action;
    Bytes bytes;
};

const KeyCase keyCases[] = {
    // Plain and shifted character keys: the US layout's character.
    {"KeyX", 0, PcAction::character, {'x'}},
    {"KeyX", shift, PcAction::character, {'X'}},
    {"KeyX", caps, PcAction::character, {'X'}},
    {"KeyX", caps | shift, PcAction::character, {'x'}},
    {"Digit4", caps, PcAction::character, {'4'}},   // Caps Lock changes letters only
    {"Digit4", shift, PcAction::character, {'$'}},
    {"Equal", shift, PcAction::character, {'+'}},
    {"Space", 0, PcAction::character, {' '}},
    // Alt with letters and digits: 0 and the extended code, never the character.
    {"KeyX", alt, PcAction::bytes, {0, 45}},
    {"KeyI", alt, PcAction::bytes, {0, 23}},
    {"KeyQ", alt, PcAction::bytes, {0, 16}},
    {"KeyM", alt | shift, PcAction::bytes, {0, 50}},
    {"Digit4", alt, PcAction::bytes, {0, 123}},
    {"Digit1", alt, PcAction::bytes, {0, 120}},
    {"Digit0", alt, PcAction::bytes, {0, 129}},
    {"Minus", alt, PcAction::bytes, {0, 130}},
    {"Equal", alt, PcAction::bytes, {0, 131}},
    {"BracketLeft", alt, PcAction::bytes, {0, 26}},
    {"Slash", alt, PcAction::bytes, {0, 53}},
    {"Backspace", alt, PcAction::bytes, {0, 14}},
    {"Escape", alt, PcAction::bytes, {0, 1}},
    {"Tab", alt, PcAction::bytes, {0, 165}},
    {"Space", alt, PcAction::bytes, {32}},
    // Ctrl with characters: control bytes.
    {"KeyA", ctrl, PcAction::bytes, {1}},
    {"KeyZ", ctrl | shift, PcAction::bytes, {26}},
    {"BracketLeft", ctrl, PcAction::bytes, {27}},
    {"Backslash", ctrl, PcAction::bytes, {28}},
    {"BracketRight", ctrl, PcAction::bytes, {29}},
    {"Digit6", ctrl, PcAction::bytes, {30}},
    {"Minus", ctrl, PcAction::bytes, {31}},
    {"Digit2", ctrl, PcAction::bytes, {0, 3}},
    {"Digit4", ctrl, PcAction::none, {}},
    {"Semicolon", ctrl, PcAction::none, {}},
    {"Enter", ctrl, PcAction::bytes, {10}},
    {"Backspace", ctrl, PcAction::bytes, {127}},
    {"Space", ctrl, PcAction::bytes, {32}},
    {"Tab", shift, PcAction::bytes, {0, 15}},
    {"Tab", ctrl, PcAction::bytes, {0, 148}},
    // Ctrl+Alt with a character key is AltGr: only the layout's character.
    {"KeyQ", ctrl | alt, PcAction::character, {}},
    {"Digit2", ctrl | alt, PcAction::character, {}},
    {"F2", ctrl | alt, PcAction::bytes, {0, 105}},
    // Cursor keys keep their modifiers.
    {"ArrowLeft", 0, PcAction::bytes, {0, 75}},
    {"ArrowLeft", shift, PcAction::bytes, {0, 75}},
    {"ArrowLeft", ctrl, PcAction::bytes, {0, 115}},
    {"ArrowRight", ctrl, PcAction::bytes, {0, 116}},
    {"ArrowUp", ctrl, PcAction::bytes, {0, 141}},
    {"ArrowDown", ctrl, PcAction::bytes, {0, 145}},
    {"Home", ctrl, PcAction::bytes, {0, 119}},
    {"End", ctrl, PcAction::bytes, {0, 117}},
    {"PageUp", ctrl, PcAction::bytes, {0, 132}},
    {"PageDown", ctrl, PcAction::bytes, {0, 118}},
    {"Insert", ctrl, PcAction::bytes, {0, 146}},
    {"Delete", ctrl, PcAction::bytes, {0, 147}},
    {"ArrowUp", alt, PcAction::bytes, {0, 152}},
    {"Delete", alt, PcAction::bytes, {0, 163}},
    // Function keys: Shift, Ctrl and Alt each have a block of their own.
    {"F1", 0, PcAction::bytes, {0, 59}},
    {"F10", 0, PcAction::bytes, {0, 68}},
    {"F1", shift, PcAction::bytes, {0, 84}},
    {"F10", shift, PcAction::bytes, {0, 93}},
    {"F1", ctrl, PcAction::bytes, {0, 94}},
    {"F10", ctrl, PcAction::bytes, {0, 103}},
    {"F1", alt, PcAction::bytes, {0, 104}},
    {"F2", alt, PcAction::bytes, {0, 105}},
    {"F10", alt, PcAction::bytes, {0, 113}},
    {"F12", 0, PcAction::bytes, {0, 134}},
    {"F12", shift, PcAction::bytes, {0, 136}},
    {"F12", ctrl, PcAction::bytes, {0, 138}},
    {"F12", alt, PcAction::bytes, {0, 140}},
    // The keypad: digits with NumLock on and (deliberately) off; Shift with NumLock on: cursor keys.
    {"Numpad8", num, PcAction::character, {'8'}},
    {"Numpad8", 0, PcAction::character, {'8'}},
    {"Numpad8", shift, PcAction::character, {'8'}},
    {"Numpad8", shift | num, PcAction::bytes, {0, 72}},
    {"Numpad5", shift | num, PcAction::none, {}},
    {"NumpadDecimal", num, PcAction::character, {'.'}},
    {"NumpadDecimal", shift | num, PcAction::bytes, {0, 83}},
    {"Numpad4", ctrl, PcAction::bytes, {0, 115}},
    {"Numpad5", ctrl | num, PcAction::bytes, {0, 143}},
    {"Numpad8", alt | num, PcAction::none, {}},
    {"NumpadAdd", 0, PcAction::character, {'+'}},
    {"NumpadAdd", ctrl, PcAction::bytes, {0, 144}},
    {"NumpadSubtract", alt, PcAction::bytes, {0, 74}},
    {"NumpadMultiply", alt, PcAction::bytes, {0, 55}},
    {"NumpadDivide", ctrl, PcAction::bytes, {0, 149}},
    {"NumpadEnter", 0, PcAction::bytes, {13}},
    {"NumpadEnter", ctrl, PcAction::bytes, {10}},
    // Keys with bytes of their own.
    {"Escape", 0, PcAction::bytes, {27}},
    {"Escape", ctrl, PcAction::bytes, {27}},
    {"Enter", shift, PcAction::bytes, {13}},
    {"Backspace", 0, PcAction::bytes, {8}},
    {"Tab", 0, PcAction::bytes, {9}},
    // Pause, and Ctrl+NumLock; Ctrl+Pause is Break and gives nothing.
    {"Pause", 0, PcAction::pause, {}},
    {"Pause", shift, PcAction::pause, {}},
    {"NumLock", ctrl, PcAction::pause, {}},
    {"NumLock", 0, PcAction::none, {}},
    {"Pause", ctrl, PcAction::none, {}},
    // The deliberate differences: full screen.
    {"F11", 0, PcAction::fullScreen, {}},
    {"F11", shift, PcAction::fullScreen, {}},
    {"Enter", alt, PcAction::fullScreen, {}},
    {"NumpadEnter", alt, PcAction::fullScreen, {}},
    // Modifiers and locks alone give nothing.
    {"ShiftLeft", shift, PcAction::none, {}},
    {"ControlRight", ctrl, PcAction::none, {}},
    {"AltLeft", alt, PcAction::none, {}},
    {"CapsLock", 0, PcAction::none, {}},
    {"ScrollLock", 0, PcAction::none, {}},
    {"MetaLeft", 0, PcAction::none, {}},
    {"NoSuchKey", 0, PcAction::none, {}},
};

std::string describe(const KeyCase& c) {
    std::string text = c.code;
    if (c.modifiers & shift) text += "+Shift";
    if (c.modifiers & ctrl) text += "+Ctrl";
    if (c.modifiers & alt) text += "+Alt";
    if (c.modifiers & caps) text += "+CapsLock";
    if (c.modifiers & num) text += "+NumLock";
    return text;
}

}  // namespace

TEST(PcKeys, KeysWithModifiersGiveTheBiosBytes) {
    for (const KeyCase& c : keyCases) {
        const PcKeystroke k = pcKeystroke(pcKeyFromCode(c.code), c.modifiers);
        EXPECT_EQ(static_cast<int>(k.action), static_cast<int>(c.action)) << describe(c);
        EXPECT_EQ(Bytes(k.bytes, k.bytes + k.count), c.bytes) << describe(c);
    }
}

TEST(PcKeys, EveryKeyIsInTheTable) {
    // Every key but the modifiers and locks gives something by itself: none is left out of the table.
    for (int id = static_cast<int>(PcKey::keyA); id <= static_cast<int>(PcKey::metaRight); ++id) {
        const auto key = static_cast<PcKey>(id);
        if (pcModifierKey(key) || key == PcKey::printScreen) continue;
        EXPECT_NE(static_cast<int>(pcKeystroke(key, 0).action), static_cast<int>(PcAction::none)) << "key " << id;
    }
    // The names in the cases above all exist (a misspelt one would pass as "gives nothing").
    for (const KeyCase& c : keyCases)
        if (std::string(c.code) != "NoSuchKey") {
            EXPECT_NE(pcKeyFromCode(c.code), PcKey::none) << c.code;
        }
    EXPECT_EQ(pcKeyFromCode("keya"), PcKey::none);   // names are exact
    EXPECT_EQ(pcKeyFromCode(""), PcKey::none);
}

TEST(PcKeys, CharactersTakeTheirCodePage437Byte) {
    struct Case { char32_t character; int byte; };
    const Case cases[] = {
        {U'a', 'a'}, {U'+', '+'}, {U' ', ' '}, {U'~', '~'},
        {U'\u00e4', 132}, {U'\u00f6', 148}, {U'\u00fc', 129}, {U'\u00c4', 142}, {U'\u00df', 225},
        {U'\u00e9', 130}, {U'\u00e8', 138}, {U'\u00e7', 135}, {U'\u00f1', 164}, {U'\u00a3', 156},
        {U'\u00a7', 0},     // the section sign: not in code page 437
        {U'\u20ac', 0},     // the euro sign
        {U'\u00f5', 0},     // o-tilde
        {U'\x7f', 0}, {U'\n', 0}, {U'\x1b', 0}, {U'\0', 0},
        {U'\U0001F600', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp437Byte(c.character), c.byte) << "U+" << std::hex << static_cast<unsigned>(c.character);
}

TEST(PcKeys, CodePage437AgreesWithTheSystemConverter) {
    // The C library's own code page 437 converter, byte by byte over the upper half.
    iconv_t converter = iconv_open("UTF-32LE", "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no code page 437 converter here";
    for (int byte = 128; byte < 256; ++byte) {
        char in[1] = {static_cast<char>(byte)};
        unsigned char out[4] = {};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1, outLeft = 4;
        ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1)) << byte;
        const char32_t character = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
        EXPECT_EQ(cp437Byte(character), byte) << "U+" << std::hex << static_cast<unsigned>(character);
    }
    iconv_close(converter);
}
