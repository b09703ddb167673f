// test_key_list.cpp -- the flight's keys are listed once, in docs/keys.txt; this checks that list
// against the keyboard code and against every other place that names the keys: the README's key
// table, the man page's KEYS section, the browser page's help line, aerovant --help and the program
// fuzzer's dictionary. A key added to the keyboard but not to the list, or named in one place and not
// in another, fails. Beside them, the man page's OPTIONS are held to the options of aerovant --help.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "airplane/scenery.h"
#include "controls/joystick.h"
#include "controls/keyboard.h"
#include "support/fixture.h"
#include "support/files.h"
#include "flight/state.h"
#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "shell/arguments.h"

namespace {

std::string readText(const std::string& relative) { return readFile(sourcePath(relative)); }

struct ListedKey {
    std::string name;       // as the docs write it: "8", "Esc", "F11"
    int byte = -1;          // the byte the program reads; -1 for a key the window takes itself
    bool actsWhileCrashed = false;
};

std::vector<ListedKey> listedKeys() {
    std::vector<ListedKey> keys;
    std::istringstream lines(readText("docs/keys.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ListedKey key;
        std::string byte, crashed;
        fields >> key.name >> byte >> crashed;
        key.byte = byte == "window" ? -1 : std::stoi(byte);
        key.actsWhileCrashed = crashed == "yes";
        keys.push_back(key);
    }
    return keys;
}

std::set<std::string> names(bool windowKeysToo) {
    std::set<std::string> all;
    for (const ListedKey& key : listedKeys())
        if (windowKeysToo || key.byte >= 0) all.insert(key.name);
    return all;
}

std::string joined(const std::set<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

TEST(KeyList, ReadsEveryKeyOfTheList) {
    const std::vector<ListedKey> keys = listedKeys();
    ASSERT_EQ(keys.size(), 17u);
    EXPECT_EQ(keys.front().name, "8");
    EXPECT_EQ(keys.front().byte, '8');
    EXPECT_EQ(names(false).size(), 15u);
}

// The keyboard acts on exactly the listed bytes: every byte, typed with the controls at mid values,
// flying and crashed, changes something exactly when the list says it acts.
TEST(KeyList, TheKeyboardActsOnExactlyTheListedBytes) {
    const std::vector<ListedKey> keys = listedKeys();
    for (int crashedState : {0, 1}) {
        for (int byte = 0; byte < 256; ++byte) {
            bool listed = false;
            for (const ListedKey& key : keys)
                if (key.byte == byte) listed = crashedState == 0 || key.actsWhileCrashed;
            restoreProgramStart();
            initScenery();
            setHeadlessJoystick(true, 50, 50, 60, false, false);   // 'j' can switch it on
            elevator = aileron = throttle = 0.5;
            zoom = 256;
            crashed = static_cast<std::int16_t>(crashedState);
            const std::int16_t joystickBefore = joystickEnabled;
            const std::uint8_t typed = static_cast<std::uint8_t>(byte);
            typeKeys(&typed, 1);
            readControls();
            const bool acted = elevator != 0.5 || aileron != 0.5 || throttle != 0.5 || zoom != 256 ||
                               quitRequested != 0 || joystickEnabled != joystickBefore || crashed != crashedState;
            EXPECT_EQ(acted, listed) << "byte " << byte << (crashedState ? ", crashed" : ", flying");
        }
    }
    resetHeadless();
    resetGraphicsState();
}

// The README's key table: the keys in backquotes in the first column of the rows under "| Key |".
TEST(KeyList, TheReadmeTableNamesTheListedKeys) {
    std::istringstream lines(readText("README.md"));
    std::string line;
    bool inTable = false;
    std::set<std::string> found;
    const std::regex quoted("`([^`]+)`");
    while (std::getline(lines, line)) {
        if (line.rfind("| Key |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0) continue;
        if (line.empty() || line[0] != '|') break;
        const std::string first = line.substr(1, line.find('|', 1) - 1);
        for (std::sregex_iterator m(first.begin(), first.end(), quoted), end; m != end; ++m)
            found.insert((*m)[1]);
    }
    EXPECT_EQ(joined(found), joined(names(true)));
}

// The man page's KEYS section: every word set in bold or roman by .B and .BR, separators dropped.
TEST(KeyList, TheManPageNamesTheListedKeys) {
    std::istringstream lines(readText("docs/aerovant.6"));
    std::string line;
    bool inKeys = false;
    std::set<std::string> found;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH", 0) == 0) inKeys = line == ".SH KEYS";
        if (!inKeys || (line.rfind(".B ", 0) != 0 && line.rfind(".BR ", 0) != 0)) continue;
        std::string words = line.substr(line.find(' ') + 1);
        words = std::regex_replace(words, std::regex(R"(\\-)"), "-");
        words = std::regex_replace(words, std::regex(R"([",/]| / )"), " ");
        std::istringstream each(words);
        for (std::string w; each >> w;) found.insert(w);
    }
    EXPECT_EQ(joined(found), joined(names(true)));
}

// The man page's OPTIONS section has an entry (the line after .TP) for every option aerovant --help names.
TEST(KeyList, TheManPageHasAnEntryForEveryOptionOfTheUsage) {
    const std::regex option(R"(--[a-z][a-z-]*)");
    std::set<std::string> usage, page;
    const std::string text = desktopUsage;
    for (std::sregex_iterator m(text.begin(), text.end(), option), end; m != end; ++m) usage.insert(m->str());
    std::istringstream lines(readText("docs/aerovant.6"));
    std::string line;
    bool inOptions = false, entry = false;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
        if (inOptions && entry) {
            const std::string plain = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            for (std::sregex_iterator m(plain.begin(), plain.end(), option), end; m != end; ++m) page.insert(m->str());
        }
        entry = line == ".TP";
    }
    EXPECT_EQ(joined(page), joined(usage));
}

// The browser page's help line ("Keys: 4 6 aileron, ..."): its one-character words and Esc. The page
// leaves the window's keys to its full-screen button.
TEST(KeyList, TheWebPageHelpLineNamesTheListedKeys) {
    const std::string page = readText("src/backends/web/index.html");
    std::smatch help;
    ASSERT_TRUE(std::regex_search(page, help, std::regex(R"(<p class="help">Keys:([^<]*)</p>)")));
    std::string words = std::regex_replace(help[1].str(), std::regex(R"([,.()])"), " ");
    std::set<std::string> found;
    std::istringstream each(words);
    for (std::string w; each >> w;)
        if (w.size() == 1 || w == "Esc") found.insert(w);
    EXPECT_EQ(joined(found), joined(names(false)));
}

// aerovant --help's keys: the one-character words of its "Keys in flight" part, Esc and the window's keys.
TEST(KeyList, TheDesktopHelpNamesTheListedKeys) {
    const std::string usage = desktopUsage;
    const std::size_t start = usage.find("Keys in flight");
    ASSERT_NE(start, std::string::npos);
    std::string words = std::regex_replace(usage.substr(start + 14), std::regex(R"([,():])"), " ");
    std::set<std::string> found;
    std::istringstream each(words);
    for (std::string w; each >> w;)
        if ((w.size() == 1 && w != "/") || w == "Esc" || w == "F11" || w == "Alt+Enter") found.insert(w);
    EXPECT_EQ(joined(found), joined(names(true)));
}

// The program fuzzer's dictionary holds every listed byte as an entry of its own.
TEST(KeyList, TheFuzzDictionaryHoldsEveryListedByte) {
    std::istringstream lines(readText("tests/fuzz/program.dict"));
    std::string line;
    std::set<int> single;
    const std::regex entry(R"re(^"(\\x([0-9a-fA-F]{2})|[^"\\])"$)re");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, entry)) continue;
        single.insert(m[2].matched ? std::stoi(m[2].str(), nullptr, 16) : static_cast<unsigned char>(m[1].str()[0]));
    }
    for (const ListedKey& key : listedKeys())
        if (key.byte >= 0) {
            EXPECT_EQ(single.count(key.byte), 1u) << key.name << " (byte " << key.byte << ")";
        }
}

}  // namespace
