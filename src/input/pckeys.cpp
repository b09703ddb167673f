// pckeys.cpp -- the PC keyboard's table: what each key gives alone and with Shift, Ctrl and Alt.
#include "input/pckeys.h"

#include <cstddef>

namespace {

// One column of the table: nothing, one byte, 0 and an extended code, or a character.
using Code = std::int16_t;
// Being -1, this has every bit set, the 0x100 and 0x200 flags included, so keystroke compares it
// whole before it tests any flag.
constexpr Code no = -1;
// Sets flag 0x100 over the code in the low byte: ext(59) is 0x13B, which keystroke turns into the
// bytes 0, 59. The code must stay within 0..255, since a larger one would spill into the flag
// bits.
constexpr Code ext(int code) { return static_cast<Code>(0x100 | code); }
// The cast through unsigned char keeps a char above 127 from being sign-extended where char is
// signed, which would set the flag bits as well. chr('a') is 0x261.
constexpr Code chr(char c) { return static_cast<Code>(0x200 | static_cast<unsigned char>(c)); }
// This value and the next lie outside both flags, so no ext or chr value can equal them. They are
// whole values to compare with, not flags to combine with a byte.
constexpr Code pauses = 0x400;
constexpr Code fullScreen = 0x401;

// The kind only settles how Shift and the locks choose between the plain and shifted columns. The
// ctrl and alt columns are taken before it is looked at.
enum class Kind : std::uint8_t {
    other,    // the columns as they stand
    letter,   // Caps Lock swaps the plain and shifted columns
    keypad,   // the shifted column is the cursor key, given with Shift while NumLock is on
};

// Every PcKey but none has one row. A key added to the enumeration needs a row too: without it
// pcKeystroke gives nothing for the key and pcKeyFromCode cannot return it.
struct Row {
    PcKey key;
    // Compared exactly with what a backend passes, so the spelling follows the standard names, not
    // the enumerators: PcKey::del is "Delete".
    const char* code;    // the standard physical key name
    Kind kind;
    // A bare number is a finished byte, while chr marks a character that a backend may replace by
    // its layout's own. Space therefore has chr(' ') in its plain column but 32 under Ctrl and
    // Alt. The flag in the plain column also marks the key as a character key for the AltGr test
    // in pcKeystroke.
    Code plain, shifted, ctrl, alt;
};

// The BIOS's codes for the 101/102-key keyboard, in its scan-code order where it has one. For the
// letters, Alt gives the key's scan code.
constexpr Row rows[] = {
    {PcKey::escape, "Escape", Kind::other, 27, 27, 27, ext(1)},
    {PcKey::digit1, "Digit1", Kind::other, chr('1'), chr('!'), no, ext(120)},
    {PcKey::digit2, "Digit2", Kind::other, chr('2'), chr('@'), ext(3), ext(121)},
    {PcKey::digit3, "Digit3", Kind::other, chr('3'), chr('#'), no, ext(122)},
    {PcKey::digit4, "Digit4", Kind::other, chr('4'), chr('$'), no, ext(123)},
    {PcKey::digit5, "Digit5", Kind::other, chr('5'), chr('%'), no, ext(124)},
    {PcKey::digit6, "Digit6", Kind::other, chr('6'), chr('^'), 30, ext(125)},
    {PcKey::digit7, "Digit7", Kind::other, chr('7'), chr('&'), no, ext(126)},
    {PcKey::digit8, "Digit8", Kind::other, chr('8'), chr('*'), no, ext(127)},
    {PcKey::digit9, "Digit9", Kind::other, chr('9'), chr('('), no, ext(128)},
    {PcKey::digit0, "Digit0", Kind::other, chr('0'), chr(')'), no, ext(129)},
    {PcKey::minus, "Minus", Kind::other, chr('-'), chr('_'), 31, ext(130)},
    {PcKey::equal, "Equal", Kind::other, chr('='), chr('+'), no, ext(131)},
    {PcKey::backspace, "Backspace", Kind::other, 8, 8, 127, ext(14)},
    {PcKey::tab, "Tab", Kind::other, 9, ext(15), ext(148), ext(165)},
    {PcKey::keyQ, "KeyQ", Kind::letter, chr('q'), chr('Q'), 17, ext(16)},
    {PcKey::keyW, "KeyW", Kind::letter, chr('w'), chr('W'), 23, ext(17)},
    {PcKey::keyE, "KeyE", Kind::letter, chr('e'), chr('E'), 5, ext(18)},
    {PcKey::keyR, "KeyR", Kind::letter, chr('r'), chr('R'), 18, ext(19)},
    {PcKey::keyT, "KeyT", Kind::letter, chr('t'), chr('T'), 20, ext(20)},
    {PcKey::keyY, "KeyY", Kind::letter, chr('y'), chr('Y'), 25, ext(21)},
    {PcKey::keyU, "KeyU", Kind::letter, chr('u'), chr('U'), 21, ext(22)},
    {PcKey::keyI, "KeyI", Kind::letter, chr('i'), chr('I'), 9, ext(23)},
    {PcKey::keyO, "KeyO", Kind::letter, chr('o'), chr('O'), 15, ext(24)},
    {PcKey::keyP, "KeyP", Kind::letter, chr('p'), chr('P'), 16, ext(25)},
    {PcKey::bracketLeft, "BracketLeft", Kind::other, chr('['), chr('{'), 27, ext(26)},
    {PcKey::bracketRight, "BracketRight", Kind::other, chr(']'), chr('}'), 29, ext(27)},
    {PcKey::enter, "Enter", Kind::other, 13, 13, 10, fullScreen},
    {PcKey::keyA, "KeyA", Kind::letter, chr('a'), chr('A'), 1, ext(30)},
    {PcKey::keyS, "KeyS", Kind::letter, chr('s'), chr('S'), 19, ext(31)},
    {PcKey::keyD, "KeyD", Kind::letter, chr('d'), chr('D'), 4, ext(32)},
    {PcKey::keyF, "KeyF", Kind::letter, chr('f'), chr('F'), 6, ext(33)},
    {PcKey::keyG, "KeyG", Kind::letter, chr('g'), chr('G'), 7, ext(34)},
    {PcKey::keyH, "KeyH", Kind::letter, chr('h'), chr('H'), 8, ext(35)},
    {PcKey::keyJ, "KeyJ", Kind::letter, chr('j'), chr('J'), 10, ext(36)},
    {PcKey::keyK, "KeyK", Kind::letter, chr('k'), chr('K'), 11, ext(37)},
    {PcKey::keyL, "KeyL", Kind::letter, chr('l'), chr('L'), 12, ext(38)},
    {PcKey::semicolon, "Semicolon", Kind::other, chr(';'), chr(':'), no, ext(39)},
    {PcKey::quote, "Quote", Kind::other, chr('\''), chr('"'), no, ext(40)},
    {PcKey::backquote, "Backquote", Kind::other, chr('`'), chr('~'), no, ext(41)},
    {PcKey::backslash, "Backslash", Kind::other, chr('\\'), chr('|'), 28, ext(43)},
    {PcKey::keyZ, "KeyZ", Kind::letter, chr('z'), chr('Z'), 26, ext(44)},
    {PcKey::keyX, "KeyX", Kind::letter, chr('x'), chr('X'), 24, ext(45)},
    {PcKey::keyC, "KeyC", Kind::letter, chr('c'), chr('C'), 3, ext(46)},
    {PcKey::keyV, "KeyV", Kind::letter, chr('v'), chr('V'), 22, ext(47)},
    {PcKey::keyB, "KeyB", Kind::letter, chr('b'), chr('B'), 2, ext(48)},
    {PcKey::keyN, "KeyN", Kind::letter, chr('n'), chr('N'), 14, ext(49)},
    {PcKey::keyM, "KeyM", Kind::letter, chr('m'), chr('M'), 13, ext(50)},
    {PcKey::comma, "Comma", Kind::other, chr(','), chr('<'), no, ext(51)},
    {PcKey::period, "Period", Kind::other, chr('.'), chr('>'), no, ext(52)},
    {PcKey::slash, "Slash", Kind::other, chr('/'), chr('?'), no, ext(53)},
    {PcKey::space, "Space", Kind::other, chr(' '), chr(' '), 32, 32},
    {PcKey::intlBackslash, "IntlBackslash", Kind::other, chr('\\'), chr('|'), no, no},
    {PcKey::f1, "F1", Kind::other, ext(59), ext(84), ext(94), ext(104)},
    {PcKey::f2, "F2", Kind::other, ext(60), ext(85), ext(95), ext(105)},
    {PcKey::f3, "F3", Kind::other, ext(61), ext(86), ext(96), ext(106)},
    {PcKey::f4, "F4", Kind::other, ext(62), ext(87), ext(97), ext(107)},
    {PcKey::f5, "F5", Kind::other, ext(63), ext(88), ext(98), ext(108)},
    {PcKey::f6, "F6", Kind::other, ext(64), ext(89), ext(99), ext(109)},
    {PcKey::f7, "F7", Kind::other, ext(65), ext(90), ext(100), ext(110)},
    {PcKey::f8, "F8", Kind::other, ext(66), ext(91), ext(101), ext(111)},
    {PcKey::f9, "F9", Kind::other, ext(67), ext(92), ext(102), ext(112)},
    {PcKey::f10, "F10", Kind::other, ext(68), ext(93), ext(103), ext(113)},
    {PcKey::f11, "F11", Kind::other, fullScreen, fullScreen, fullScreen, fullScreen},
    {PcKey::f12, "F12", Kind::other, ext(134), ext(136), ext(138), ext(140)},
    // The grey cursor block.
    {PcKey::home, "Home", Kind::other, ext(71), ext(71), ext(119), ext(151)},
    {PcKey::arrowUp, "ArrowUp", Kind::other, ext(72), ext(72), ext(141), ext(152)},
    {PcKey::pageUp, "PageUp", Kind::other, ext(73), ext(73), ext(132), ext(153)},
    {PcKey::arrowLeft, "ArrowLeft", Kind::other, ext(75), ext(75), ext(115), ext(155)},
    {PcKey::arrowRight, "ArrowRight", Kind::other, ext(77), ext(77), ext(116), ext(157)},
    {PcKey::end, "End", Kind::other, ext(79), ext(79), ext(117), ext(159)},
    {PcKey::arrowDown, "ArrowDown", Kind::other, ext(80), ext(80), ext(145), ext(160)},
    {PcKey::pageDown, "PageDown", Kind::other, ext(81), ext(81), ext(118), ext(161)},
    {PcKey::insert, "Insert", Kind::other, ext(82), ext(82), ext(146), ext(162)},
    {PcKey::del, "Delete", Kind::other, ext(83), ext(83), ext(147), ext(163)},
    // The keypad. Alt with its digits gives nothing (a PC would build a byte from them in decimal).
    {PcKey::numpad7, "Numpad7", Kind::keypad, chr('7'), ext(71), ext(119), no},
    {PcKey::numpad8, "Numpad8", Kind::keypad, chr('8'), ext(72), ext(141), no},
    {PcKey::numpad9, "Numpad9", Kind::keypad, chr('9'), ext(73), ext(132), no},
    {PcKey::numpad4, "Numpad4", Kind::keypad, chr('4'), ext(75), ext(115), no},
    {PcKey::numpad5, "Numpad5", Kind::keypad, chr('5'), no, ext(143), no},
    {PcKey::numpad6, "Numpad6", Kind::keypad, chr('6'), ext(77), ext(116), no},
    {PcKey::numpad1, "Numpad1", Kind::keypad, chr('1'), ext(79), ext(117), no},
    {PcKey::numpad2, "Numpad2", Kind::keypad, chr('2'), ext(80), ext(145), no},
    {PcKey::numpad3, "Numpad3", Kind::keypad, chr('3'), ext(81), ext(118), no},
    {PcKey::numpad0, "Numpad0", Kind::keypad, chr('0'), ext(82), ext(146), no},
    {PcKey::numpadDecimal, "NumpadDecimal", Kind::keypad, chr('.'), ext(83), ext(147), no},
    {PcKey::numpadDivide, "NumpadDivide", Kind::other, chr('/'), chr('/'), ext(149), ext(164)},
    {PcKey::numpadMultiply, "NumpadMultiply", Kind::other, chr('*'), chr('*'), ext(150), ext(55)},
    {PcKey::numpadSubtract, "NumpadSubtract", Kind::other, chr('-'), chr('-'), ext(142), ext(74)},
    {PcKey::numpadAdd, "NumpadAdd", Kind::other, chr('+'), chr('+'), ext(144), ext(78)},
    {PcKey::numpadEnter, "NumpadEnter", Kind::other, 13, 13, 10, fullScreen},
    // Pause pauses; with Ctrl it is Break, which gives nothing here. Ctrl+NumLock pauses too.
    {PcKey::pause, "Pause", Kind::other, pauses, pauses, no, pauses},
    {PcKey::numLock, "NumLock", Kind::other, no, no, pauses, no},
    {PcKey::scrollLock, "ScrollLock", Kind::other, no, no, no, no},
    {PcKey::capsLock, "CapsLock", Kind::other, no, no, no, no},
    {PcKey::printScreen, "PrintScreen", Kind::other, no, no, no, no},
    {PcKey::shiftLeft, "ShiftLeft", Kind::other, no, no, no, no},
    {PcKey::shiftRight, "ShiftRight", Kind::other, no, no, no, no},
    {PcKey::controlLeft, "ControlLeft", Kind::other, no, no, no, no},
    {PcKey::controlRight, "ControlRight", Kind::other, no, no, no, no},
    {PcKey::altLeft, "AltLeft", Kind::other, no, no, no, no},
    {PcKey::altRight, "AltRight", Kind::other, no, no, no, no},
    {PcKey::metaLeft, "MetaLeft", Kind::other, no, no, no, no},
    {PcKey::metaRight, "MetaRight", Kind::other, no, no, no, no},
};

// A linear search, so the order of the rows does not matter to it. The pointer refers to the
// constant table and stays valid for the whole run; it is null for PcKey::none, which has no row.
const Row* findRow(PcKey key) {
    for (const Row& row : rows)
        if (row.key == key) return &row;
    return nullptr;
}

// Unpacks one column into an action and its bytes. The three special values are compared whole
// first, because the flag tests below would misread no, and would let pauses and fullScreen
// through as the bytes 0 and 1.
PcKeystroke keystroke(Code code) {
    if (code == no) return {PcAction::none, 0, {0, 0}};
    if (code == pauses) return {PcAction::pause, 0, {0, 0}};
    if (code == fullScreen) return {PcAction::fullScreen, 0, {0, 0}};
    const auto low = static_cast<std::uint8_t>(code & 0xFF);
    // chr('A') is 0x241 and becomes a character with count 1 and byte 0x41.
    if ((code & 0x200) != 0) return {PcAction::character, 1, {low, 0}};
    // ext(45), Alt+X, is 0x12D and becomes the two bytes 0, 45. The 0 comes first, as it tells the
    // reader that an extended code follows.
    if ((code & 0x100) != 0) return {PcAction::bytes, 2, {0, low}};
    // No flag is set, so the number itself is the byte: Ctrl+C has 3 in its column and gives one
    // byte, 3. The second byte is only filler, which count leaves out.
    return {PcAction::bytes, 1, {low, 0}};
}

// Code page 437's upper half, 128 to 255, as Unicode code points.
constexpr char16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

// Ctrl with Alt is tried first, then Alt, then Ctrl, and only then Shift and the locks. Shift is
// thus ignored beside Ctrl or Alt: Ctrl+Shift+F1 gives 0, 94 just as Ctrl+F1 does. Nothing is
// remembered between calls, so the caller passes the full modifier state each time.
PcKeystroke pcKeystroke(PcKey key, unsigned modifiers) {
    const Row* row = findRow(key);
    if (row == nullptr) return keystroke(no);
    const bool shift = (modifiers & pcShift) != 0;
    const bool ctrl = (modifiers & pcCtrl) != 0;
    const bool alt = (modifiers & pcAlt) != 0;
    // Must come before the single tests below, or AltGr+Q would give Alt+Q's 0, 16 instead of
    // leaving the character to the layout.
    if (ctrl && alt) {
        // AltGr on most layouts: a character key gives the layout's character only; the other keys
        // are taken as with Alt, as the BIOS does.
        if ((row->plain & 0x200) != 0) return {PcAction::character, 0, {0, 0}};
        // Ctrl+Alt+F1 gives 0, 104 here. Ctrl+Alt+Enter switches full screen, because Enter's
        // plain column is the bare byte 13 and not a character.
        return keystroke(row->alt);
    }
    if (alt) return keystroke(row->alt);
    if (ctrl) return keystroke(row->ctrl);
    // Reached only with neither Ctrl nor Alt held.
    switch (row->kind) {
    case Kind::letter:
        // The inequality is an exclusive or: Shift or Caps Lock alone gives 'A', both together
        // give 'a'. The masked bit is made a bool first, since comparing shift with the raw value
        // 8 would go wrong.
        return keystroke(shift != ((modifiers & pcCapsLock) != 0) ? row->shifted : row->plain);
    case Kind::keypad:
        // With NumLock on, Shift+Numpad8 gives 0, 72; with it off the key gives '8', Shift or not.
        // Shift+Numpad5 with NumLock on gives nothing, as its shifted column is no.
        return keystroke(shift && (modifiers & pcNumLock) != 0 ? row->shifted : row->plain);
    case Kind::other:
        break;
    }
    // Caps Lock plays no part for these keys: with it on, Digit1 still gives '1' and needs Shift
    // for '!'.
    return keystroke(shift ? row->shifted : row->plain);
}

// Compares whole names, case included, so "F1" does not match "F12" and "keya" matches nothing.
// The none returned for an unknown name can go straight to pcKeystroke, which then gives
// PcAction::none.
PcKey pcKeyFromCode(std::string_view code) {
    for (const Row& row : rows)
        if (code == row.code) return row.key;
    return PcKey::none;
}

// Judges the key alone, not what is held with it. NumLock counts as a lock here even though
// Ctrl+NumLock pauses, so a caller that drops these keys before asking pcKeystroke would lose that
// pause.
bool pcModifierKey(PcKey key) {
    switch (key) {
    case PcKey::shiftLeft: case PcKey::shiftRight: case PcKey::controlLeft: case PcKey::controlRight:
    case PcKey::altLeft: case PcKey::altRight: case PcKey::metaLeft: case PcKey::metaRight:
    case PcKey::capsLock: case PcKey::numLock: case PcKey::scrollLock:
        return true;
    // PrintScreen ends here too: it gives nothing in any column, but it is no modifier.
    default:
        return false;
    }
}

// A result of 0 means that there is no byte to give, and must not be taken for the 0 that starts
// an extended code.
std::uint8_t cp437Byte(char32_t character) {
    if (character >= 32 && character < 127) return static_cast<std::uint8_t>(character);
    // Only 0 to 31 and 127 are stopped here; the table holds no code point below 128, so searching
    // it for them would be wasted.
    if (character < 128) return 0;
    // The position in the table is the byte less 128: U+00F6 stands at index 20 and gives 148.
    // Moving an entry therefore changes its byte. The last index, 127, gives 255, which still
    // fits.
    for (std::size_t i = 0; i < 128; ++i)
        if (cp437High[i] == character) return static_cast<std::uint8_t>(128 + i);
    // The euro sign, U+20AC, ends here, as does any code point above 0xFFFF: the comparison widens
    // the table's 16-bit entries and does not cut the character down.
    return 0;
}
