// inputscript.cpp -- parses key scripts and joystick scripts.
#include "shell/inputscript.h"

#include <algorithm>
#include <climits>

#include "platform/console.h"

namespace inputscript {

// Carriage return counts as a blank, so a script with CR LF line ends leaves no stray byte on its
// tokens.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Never returns an empty token, which lets the script parsers look at a token's first character
// without a length check.
std::vector<std::string> splitTokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        // Trailing blanks bring the scan to the end with nothing collected; this test keeps them
        // from adding an empty token.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// The fields of a line between its commas ("a,,b" has three, the middle one empty).
std::vector<std::string> splitAtCommas(const std::string& line) {
    // The result holds at least one field: an empty line gives a single empty one, and a comma at
    // the end adds an empty last field.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// Returns 0 to 15, or -1 for a character that is no hex digit; both cases of the letters count.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace inputscript

// A whole number in decimal digits only (no sign, no blanks), at most max.
bool parseWholeNumber(const std::string& text, long max, long& out) {
    // Refused here because the loop would not run at all and would report 0 for no digits.
    if (text.empty()) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        int digit = c - '0';
        // Tests before multiplying, so value never passes max and cannot overflow even when max is
        // LONG_MAX. With max 32768 and value 3276, digit 8 passes (32760 / 10 is 3276) and digit 9
        // fails (32759 / 10 is 3275). The digit > max test is needed for small limits: with max 1
        // and digit 5, -4 / 10 rounds to 0 and the 5 would slip through.
        if (digit > max || value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

// A signed 16-bit integer: an optional '-' and decimal digits.
bool parseInt16(const std::string& text, std::int16_t& out) {
    bool negative = !text.empty() && text[0] == '-';
    long magnitude = 0;
    // The limit is the larger magnitude, that of -32768; the next line takes 32768 away from
    // numbers without a sign. A lone "-" leaves an empty text and fails.
    if (!parseWholeNumber(negative ? text.substr(1) : text, 32768, magnitude)) return false;
    if (!negative && magnitude > 32767) return false;
    out = static_cast<std::int16_t>(negative ? -magnitude : magnitude);
    return true;
}

// Decodes one key token (not an @N) into bytes.
bool decodeKeyToken(const std::string& token, std::string& bytes, std::string& error) {
    // Bytes are appended, not replaced, so several tokens in a row build up one group. On an error
    // the bytes decoded so far stay in the string.
    for (std::size_t i = 0; i < token.size(); ++i) {
        char c = token[i];
        if (c != '\\') {
            bytes.push_back(c);
            continue;
        }
        if (i + 1 >= token.size()) {
            error = "key token '" + token + "' ends in a lone backslash (type a backslash as \\\\)";
            return false;
        }
        char e = token[++i];
        switch (e) {
            case 'e': bytes.push_back('\x1b'); break;
            case '0': bytes.push_back('\0'); break;
            // Scripts are split at blanks, so a typed space can only be written as an escape.
            case 's': bytes.push_back(' '); break;
            case '\\': bytes.push_back('\\'); break;
            case 'x': {
                // Both digits are checked against the token's end, and a missing one counts as a
                // bad digit. For \x1b, hi is 1 and lo is 11, which gives 27.
                int hi = i + 1 < token.size() ? inputscript::hexValue(token[i + 1]) : -1;
                int lo = i + 2 < token.size() ? inputscript::hexValue(token[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    error = "bad \\x escape in key token '" + token + "' (needs two hex digits, as \\x1b)";
                    return false;
                }
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                // Skips the two digits; the loop's own step then moves past the last of them.
                i += 2;
                break;
            }
            default:
                error = std::string("bad escape \\") + e + " in key token '" + token +
                        "' (known: \\e \\0 \\s \\\\ \\xHH)";
                return false;
        }
    }
    return true;
}

// Builds the script in a local and moves it to out at the end, so a refused script leaves out as
// it was.
bool parseKeyScript(const std::string& text, KeyScript& out, std::string& error) {
    KeyScript script;
    KeyGroup* current = nullptr;   // null: still before the first @N
    for (const std::string& token : inputscript::splitTokens(text)) {
        // @N with N a whole number marks a frame; any other token, "@x" or "@" among them, is typed.
        const bool frameMark = token.size() > 1 && token[0] == '@' &&
                               token.find_first_not_of("0123456789", 1) == std::string::npos;
        if (frameMark) {
            long frame = 0;
            if (!parseWholeNumber(token.substr(1), LONG_MAX, frame)) {
                error = "frame number too large in '" + token + "'";
                return false;
            }
            script.groups.push_back(KeyGroup{frame, std::string()});
            // push_back may move the groups in memory, so the pointer is taken anew after each one
            // and is not used across the next.
            current = &script.groups.back();
            continue;
        }
        // Tokens in a row are joined without a space between them: "ab cd" types abcd.
        if (!decodeKeyToken(token, current ? current->bytes : script.beforeStart, error)) return false;
    }
    // Stable, so groups of one frame keep the order in which they were written and their keys are
    // typed in that order.
    std::stable_sort(script.groups.begin(), script.groups.end(),
                     [](const KeyGroup& a, const KeyGroup& b) { return a.frame < b.frame; });
    // The keyboard queue holds keyQueueCapacity bytes: more typed at one moment would be lost.
    std::size_t atOnce = script.beforeStart.size();
    // Sorting has put equal frames side by side, so their sizes add up, and a new frame starts the
    // count again. "@5 ab @5 c" counts 2, then 3. The loop stops at the first excess, before a
    // later group could reset the count and hide it.
    for (std::size_t g = 0; g < script.groups.size() && atOnce <= keyQueueCapacity; ++g) {
        const bool sameFrame = g > 0 && script.groups[g].frame == script.groups[g - 1].frame;
        atOnce = (sameFrame ? atOnce : 0) + script.groups[g].bytes.size();
    }
    if (atOnce > keyQueueCapacity) {
        error = "more than " + std::to_string(keyQueueCapacity) + " keys typed at one moment";
        return false;
    }
    out = std::move(script);
    return true;
}

// "off" or "AX,AY,BY,B1,B2".
bool parseJoystickReading(const std::string& token, JoystickReading& out) {
    if (token == "off") {
        out = JoystickReading{};
        return true;
    }
    const std::vector<std::string> fields = inputscript::splitAtCommas(token);
    if (fields.size() != 5) return false;
    JoystickReading reading;
    reading.present = true;
    long b1 = 0, b2 = 0;
    if (!parseInt16(fields[0], reading.ax) || !parseInt16(fields[1], reading.ay) ||
        !parseInt16(fields[2], reading.by) || !parseWholeNumber(fields[3], 1, b1) ||
        !parseWholeNumber(fields[4], 1, b2))
        return false;
    // In these scripts 0 means held and 1 released, the reverse of the buttons in a device script.
    reading.button1Held = b1 == 0;
    reading.button2Held = b2 == 0;
    out = reading;
    return true;
}

bool parseJoystickScript(const std::string& text, JoystickScript& out, std::string& error) {
    JoystickScript script;
    bool haveInitial = false;
    bool inChange = false;          // an @N has been read
    bool changeHasReading = false;  // ... and its reading
    long frame = 0;
    for (const std::string& token : inputscript::splitTokens(text)) {
        // Every token with a leading '@' must be a valid mark here, whereas a key script types
        // "@x" as text.
        if (token[0] == '@') {
            if (inChange && !changeHasReading) {
                error = "joystick @" + std::to_string(frame) + " has no reading before '" + token + "'";
                return false;
            }
            if (!parseWholeNumber(token.substr(1), LONG_MAX, frame)) {
                error = "bad frame token '" + token + "' in the joystick script (want @N)";
                return false;
            }
            inChange = true;
            changeHasReading = false;
            continue;
        }
        JoystickReading reading;
        if (!parseJoystickReading(token, reading)) {
            error = "bad joystick reading '" + token +
                    "' (want AX,AY,BY,B1,B2 with 16-bit counts and buttons 0 or 1, or off)";
            return false;
        }
        if (inChange) {
            if (changeHasReading) {
                error = "joystick @" + std::to_string(frame) + " has more than one reading";
                return false;
            }
            // The change is stored when its reading arrives, not at the mark, so frame still holds
            // the number of the latest @N.
            script.changes.push_back(JoystickChange{frame, reading});
            changeHasReading = true;
        } else {
            if (haveInitial) {
                error = "more than one start-up joystick reading before the first @N";
                return false;
            }
            script.initial = reading;
            haveInitial = true;
        }
    }
    // The check inside the loop runs only when another mark follows, so a mark at the very end is
    // caught here.
    if (inChange && !changeHasReading) {
        error = "joystick @" + std::to_string(frame) + " has no reading";
        return false;
    }
    std::stable_sort(script.changes.begin(), script.changes.end(),
                     [](const JoystickChange& a, const JoystickChange& b) { return a.frame < b.frame; });
    out = std::move(script);
    return true;
}
