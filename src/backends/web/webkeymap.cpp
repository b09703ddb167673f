// webkeymap.cpp -- browser key events through the PC key table to console bytes.
#include "backends/web/webkeymap.h"

#include "input/pckeys.h"

namespace {

// The one code point of a UTF-8 text; 0 when the text is empty or holds more (a key name, "Dead").
char32_t onlyCharacter(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (s[0] == 0) return 0;
    int length;
    char32_t c;
    if (s[0] < 0x80) { length = 1; c = s[0]; }
    else if ((s[0] & 0xE0) == 0xC0) { length = 2; c = s[0] & 0x1Fu; }
    else if ((s[0] & 0xF0) == 0xE0) { length = 3; c = s[0] & 0x0Fu; }
    else if ((s[0] & 0xF8) == 0xF0) { length = 4; c = s[0] & 0x07u; }
    else return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (s[i] & 0x3Fu);
    }
    return s[length] == 0 ? c : 0;
}

bool isLetterKey(PcKey key) { return key >= PcKey::keyA && key <= PcKey::keyZ; }
bool isKeypadKey(PcKey key) { return key >= PcKey::numpad0 && key <= PcKey::numpadDecimal; }
bool isFunctionKey(PcKey key) { return key >= PcKey::f1 && key <= PcKey::f12; }

}  // namespace

WebKeyBytes mapWebKey(const WebKeyEvent& event) {
    WebKeyBytes out = {WebKeyAction::none, 0, {0, 0}, false};
    const char* keyText = event.key != nullptr ? event.key : "";
    const PcKey key = pcKeyFromCode(event.code != nullptr ? event.code : "");
    if (event.meta || key == PcKey::none) return out;   // Meta: the system's

    const char32_t typed = onlyCharacter(keyText);
    unsigned modifiers = (event.shift ? pcShift : 0) | (event.ctrl ? pcCtrl : 0) | (event.alt ? pcAlt : 0);
    if (isLetterKey(key) && ((typed >= 'A' && typed <= 'Z') != event.shift) && typed != 0 && !event.ctrl && !event.alt)
        modifiers |= pcCapsLock;
    if (isKeypadKey(key) && ((typed != 0) != event.shift)) modifiers |= pcNumLock;

    const PcKeystroke stroke = pcKeystroke(key, modifiers);
    switch (stroke.action) {
    case PcAction::none:
        return out;
    case PcAction::fullScreen:
        out.action = WebKeyAction::fullScreen;
        return out;
    case PcAction::pause:
        out.action = WebKeyAction::pause;
        break;
    case PcAction::bytes:
        out.action = WebKeyAction::bytes;
        out.count = stroke.count;
        out.bytes[0] = stroke.bytes[0];
        out.bytes[1] = stroke.bytes[1];
        break;
    case PcAction::character: {
        // The layout's character; on the keypad with NumLock off, where the browser names the cursor
        // key instead, the table's digit. A dead key types nothing yet.
        const std::uint8_t byte = typed != 0                                   ? cp437Byte(typed)
                                  : isKeypadKey(key) && stroke.count == 1 ? stroke.bytes[0]
                                                                          : 0;
        if (byte == 0) return out;
        out.action = WebKeyAction::bytes;
        out.count = 1;
        out.bytes[0] = byte;
        break;
    }
    }
    out.suppressDefault = !event.ctrl && !event.alt && !isFunctionKey(key) && key != PcKey::tab;
    return out;
}
