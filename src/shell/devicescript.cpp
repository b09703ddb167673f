// devicescript.cpp -- parses the replay tool's device script (devicescript.h).
#include "shell/devicescript.h"

#include <algorithm>
#include <climits>

#include "shell/inputscript.h"

namespace {

// "A0,A1,..." into raw's axes, or "B0,B1,..." (each 0 or 1) into its buttons.
bool parseValues(const std::string& token, bool buttons, RawDeviceReading& raw) {
    // An empty token would still split into one empty field, so it is refused on its own below. A
    // failure part way leaves raw half filled, which does no harm because the caller drops the
    // whole change.
    const std::vector<std::string> fields = inputscript::splitAtCommas(token);
    const int limit = buttons ? mappedButtonLimit : mappedAxisLimit;
    if (token.empty() || fields.size() > static_cast<std::size_t>(limit)) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::int16_t axis = 0;
        long pressed = 0;
        // Buttons take only 0 or 1, axes the full signed 16-bit range; an empty field, as in
        // "1,,2", fails either way.
        if (buttons ? !parseWholeNumber(fields[i], 1, pressed) : !parseInt16(fields[i], axis)) return false;
        if (buttons) raw.buttons[i] = pressed == 1;
        else raw.axes[i] = axis;
    }
    (buttons ? raw.buttonCount : raw.axisCount) = static_cast<int>(fields.size());
    return true;
}

}  // namespace

// Walks the tokens as an optional unmarked reading followed by pairs of @N and reading. The index
// also moves inside the loop body, since one round takes up to three tokens: mark, axes and
// buttons. out is written only on success.
bool parseDeviceScript(const std::string& text, DeviceScript& out, std::string& error) {
    DeviceScript script;
    script.given = true;
    const std::vector<std::string> tokens = inputscript::splitTokens(text);
    bool haveInitial = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        DeviceChange change;
        const bool marked = tokens[i][0] == '@';
        // Tokens are never empty, so looking at the first character is within bounds. Without a
        // mark, frame stays 0.
        if (marked && !parseWholeNumber(tokens[i].substr(1), LONG_MAX, change.frame)) {
            error = "bad frame token '" + tokens[i] + "' in the device script (want @N)";
            return false;
        }
        // Only the first reading of the script may stand without a mark, and "off" counts as that
        // reading too.
        if (!marked && (haveInitial || !script.changes.empty())) {
            error = "device reading '" + tokens[i] + "' without its @N";
            return false;
        }
        const std::string where = marked ? "at " + tokens[i] : "before the first @N";
        if (marked && ++i >= tokens.size()) {
            error = "the device script has no reading " + where;
            return false;
        }
        change.present = tokens[i] != "off";
        if (change.present && !parseValues(tokens[i], false, change.raw)) {
            error = "bad device reading '" + tokens[i] + "' " + where +
                    " (want axes A0,A1,... of -32768..32767, at most 64, or off)";
            return false;
        }
        // Whatever follows a present reading and does not begin with '@' must be its buttons.
        // After "off" nothing is taken, so a button list there is refused in the next round as a
        // reading without its @N.
        if (change.present && i + 1 < tokens.size() && tokens[i + 1][0] != '@') {
            std::string buttons = tokens[++i];
            if (buttons.size() >= 2 && buttons.front() == '[' && buttons.back() == ']')
                buttons = buttons.substr(1, buttons.size() - 2);
            if (!parseValues(buttons, true, change.raw)) {
                error = "bad device buttons '" + tokens[i] + "' " + where + " (want [B0,B1,...] of 1 pressed, 0 released)";
                return false;
            }
        }
        if (marked) script.changes.push_back(change);
        else script.initial = change;
        haveInitial = haveInitial || !marked;
    }
    // The sort must be stable: of two readings for one frame, the one written later has to stay
    // last to win.
    std::stable_sort(script.changes.begin(), script.changes.end(),
                     [](const DeviceChange& a, const DeviceChange& b) { return a.frame < b.frame; });
    out = std::move(script);
    return true;
}
