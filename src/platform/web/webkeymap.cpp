// webkeymap.cpp -- browser key names and physical key codes to console bytes.
#include "platform/web/webkeymap.h"

#include <cstring>

namespace {

struct NamedKey {
    const char* name;
    std::uint8_t value;
};

// KeyboardEvent.key names of the keys without a character, and their PC scan codes.
constexpr NamedKey scanCodeKeys[] = {
    {"ArrowUp", 72}, {"ArrowDown", 80}, {"ArrowLeft", 75}, {"ArrowRight", 77}, {"Home", 71},
    {"End", 79},     {"PageUp", 73},    {"PageDown", 81},  {"Insert", 82},     {"Delete", 83},
    {"F1", 59},      {"F2", 60},        {"F3", 61},        {"F4", 62},         {"F5", 63},
    {"F6", 64},      {"F7", 65},        {"F8", 66},        {"F9", 67},         {"F10", 68},
    {"F12", 134},
};

// Keys whose byte the key name gives.
constexpr NamedKey controlKeys[] = {
    {"Escape", 27}, {"Enter", 13}, {"Backspace", 8}, {"Tab", 9},
};

// KeyboardEvent.code of the keypad, as with NumLock on.
constexpr NamedKey keypadKeys[] = {
    {"Numpad0", '0'}, {"Numpad1", '1'}, {"Numpad2", '2'}, {"Numpad3", '3'}, {"Numpad4", '4'},
    {"Numpad5", '5'}, {"Numpad6", '6'}, {"Numpad7", '7'}, {"Numpad8", '8'}, {"Numpad9", '9'},
    {"NumpadDecimal", '.'}, {"NumpadDivide", '/'}, {"NumpadMultiply", '*'}, {"NumpadSubtract", '-'},
    {"NumpadAdd", '+'}, {"NumpadEqual", '='}, {"NumpadEnter", 13},
};

template <std::size_t count>
const NamedKey* find(const NamedKey (&table)[count], const char* name) {
    for (const NamedKey& entry : table)
        if (std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

WebKeyBytes one(std::uint8_t byte, bool suppress) { return {{byte, 0}, 1, suppress}; }
WebKeyBytes two(std::uint8_t first, std::uint8_t second, bool suppress) { return {{first, second}, 2, suppress}; }
constexpr WebKeyBytes nothing = {{0, 0}, 0, false};

}  // namespace

WebKeyBytes mapWebKey(const WebKeyEvent& event) {
    const char* key = event.key != nullptr ? event.key : "";
    const char* code = event.code != nullptr ? event.code : "";
    const bool browserCombination = event.ctrl || event.alt || event.meta;

    if (const NamedKey* k = find(keypadKeys, code)) return one(k->value, !browserCombination);
    if (const NamedKey* k = find(controlKeys, key)) return one(k->value, !browserCombination && k->value != 9);
    if (const NamedKey* k = find(scanCodeKeys, key)) {
        const bool functionKey = key[0] == 'F';
        return two(0, k->value, !browserCombination && !functionKey);
    }
    // One character: a single byte of UTF-8 below 128.
    if (key[0] == '\0' || key[1] != '\0') return nothing;
    const auto c = static_cast<unsigned char>(key[0]);
    // Ctrl with a letter (AltGr, which browsers report as Ctrl and Alt, gives the character instead).
    if (event.ctrl && !event.alt && !event.meta) {
        if (c >= 'a' && c <= 'z') return one(static_cast<std::uint8_t>(c - 'a' + 1), false);
        if (c >= 'A' && c <= 'Z') return one(static_cast<std::uint8_t>(c - 'A' + 1), false);
        return nothing;
    }
    if (event.meta || c < 32 || c >= 127) return nothing;
    return one(c, !event.ctrl && !event.alt);
}
