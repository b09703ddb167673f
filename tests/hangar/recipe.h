// recipe.h -- the first-flight recipes of docs/first-flights.md read back as key scripts, so that a test
// can hold them to the scripted flights of tests/hangar/flights.txt and the window trial can type them.
//
// A recipe is the section whose heading names the airplane as "`aerovant NAME`". Its steps that act
// are numbered lines of the form
//     3. **At 5 s** (count to five): `4` four times, then `5`. What it does ...
// "**At once**" is the flight's start. From the colon to the first full stop come the keys: each key
// in backticks, optionally followed by how often ("once", "twice", "three times" ... "ten times"),
// joined by ",", "then" and "and". Anything else there is an error, so the text cannot drift from the keys.
#pragma once

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace recipe {

inline const char* const counts[] = {"once", "twice", "three times", "four times", "five times", "six times",
                                     "seven times", "eight times", "nine times", "ten times"};

// The keys of one step's phrase ("`z` twice, then `a`"), or false with what was wrong.
inline bool keysOf(const std::string& phrase, std::string& keys, std::string& error) {
    std::size_t i = 0;
    bool any = false;
    while (i < phrase.size()) {
        if (phrase[i] == '`') {
            const std::size_t end = phrase.find('`', i + 1);
            if (end == std::string::npos || end != i + 2) {
                error = "a key is one character in backticks: " + phrase.substr(i);
                return false;
            }
            const char key = phrase[i + 1];
            i = end + 1;
            int times = 1;
            while (i < phrase.size() && phrase[i] == ' ') ++i;
            for (int n = 0; n < 10; ++n) {
                const std::string word = counts[n];
                if (phrase.compare(i, word.size(), word) == 0 &&
                    (i + word.size() == phrase.size() || phrase[i + word.size()] == ',' || phrase[i + word.size()] == ' ')) {
                    times = n + 1;
                    i += word.size();
                    break;
                }
            }
            keys.append(static_cast<std::size_t>(times), key);
            any = true;
            continue;
        }
        bool joined = false;
        for (const char* joint : {",", " ", "then", "and"}) {
            const std::string j = joint;
            if (phrase.compare(i, j.size(), j) == 0) {
                i += j.size();
                joined = true;
                break;
            }
        }
        if (!joined) {
            error = "not a key, a count or a joining word: " + phrase.substr(i);
            return false;
        }
    }
    if (!any) error = "no key in: " + phrase;
    return any;
}

// The recipe for NAME (e.g. "trainer") in the text of the page, as a key script ("@0 s2222 @60 zz");
// false with what was wrong (no such recipe, a step not understood).
inline bool scriptOf(const std::string& page, const std::string& name, std::string& script, std::string& error) {
    std::istringstream lines(page);
    std::string line;
    bool inside = false, found = false;
    script.clear();
    while (std::getline(lines, line)) {
        if (line.rfind("## ", 0) == 0) {
            inside = line.find("`aerovant " + name + "`") != std::string::npos;
            found = found || inside;
            continue;
        }
        if (!inside) continue;
        std::size_t i = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        if (i == 0 || line.compare(i, 5, ". **A") != 0) continue;
        const std::size_t timeStart = i + 4, timeEnd = line.find("**", timeStart);
        const std::size_t colon = line.find(": ", timeEnd == std::string::npos ? line.size() : timeEnd);
        if (timeEnd == std::string::npos || colon == std::string::npos) {
            error = "a step without its time and keys: " + line;
            return false;
        }
        const std::string when = line.substr(timeStart, timeEnd - timeStart);
        long frame = 0;
        if (when != "At once") {
            char* end = nullptr;
            const double seconds = when.rfind("At ", 0) == 0 ? std::strtod(when.c_str() + 3, &end) : -1;
            if (seconds < 0 || end == nullptr || std::string(end) != " s") {
                error = "a step's time is \"At once\" or \"At N s\": " + when;
                return false;
            }
            frame = std::lround(seconds * 60);
        }
        std::size_t stop = line.find(". ", colon + 2);
        if (stop == std::string::npos) stop = line.back() == '.' ? line.size() - 1 : line.size();
        std::string keys;
        if (!keysOf(line.substr(colon + 2, stop - colon - 2), keys, error)) return false;
        script += (script.empty() ? "@" : " @") + std::to_string(frame) + " " + keys;
    }
    if (!found) error = "no recipe headed `aerovant " + name + "`";
    else if (script.empty()) error = "the recipe for " + name + " has no steps";
    return found && !script.empty();
}

inline bool scriptOfFile(const std::string& path, const std::string& name, std::string& script, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return scriptOf(text.str(), name, script, error);
}

}  // namespace recipe
