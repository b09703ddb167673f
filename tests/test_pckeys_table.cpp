// test_pckeys_table.cpp -- every key of the PC key table under every modifier state, against a golden
// listing (tests/golden/pc-keys.txt): one line a key, what it gives alone, with Shift, Ctrl, Alt, Caps Lock,
// Caps Lock and Shift, Num Lock, Num Lock and Shift. A changed scan code or character anywhere fails,
// naming the key's id (PcKey's order). The listing was read against the BIOS's codes (the function keys
// in their four states, the arrows and editing keys with Ctrl and Alt, Alt with letters and digits, Tab,
// Backspace, Enter) when it was written. To rewrite the listing after a deliberate change:
//   AEROVANT_UPDATE_GOLDEN=1 ./aerovant_tests --gtest_filter='PcKeysTable.*'
// and read the diff before committing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "input/pckeys.h"

namespace {

const std::string listingPath = std::string(AEROVANT_SOURCE_DIR) + "/tests/golden/pc-keys.txt";

// "-" nothing, "c61" a character (its US byte), "b00,3b" bytes, "pause", "full".
std::string given(const PcKeystroke& k) {
    char text[16];
    switch (k.action) {
    case PcAction::none: return "-";
    case PcAction::pause: return "pause";
    case PcAction::fullScreen: return "full";
    case PcAction::character:
        if (k.count == 0) return "c";
        std::snprintf(text, sizeof text, "c%02x", k.bytes[0]);
        return text;
    case PcAction::bytes:
        if (k.count == 1) std::snprintf(text, sizeof text, "b%02x", k.bytes[0]);
        else std::snprintf(text, sizeof text, "b%02x,%02x", k.bytes[0], k.bytes[1]);
        return k.count == 0 ? "b" : text;
    }
    return "?";
}

std::string listing() {
    const unsigned states[] = {0, pcShift, pcCtrl, pcAlt, pcCapsLock, pcCapsLock | pcShift, pcNumLock, pcNumLock | pcShift};
    std::string text = "# key id: alone shift ctrl alt caps caps+shift num num+shift\n";
    for (int id = static_cast<int>(PcKey::keyA); id <= static_cast<int>(PcKey::metaRight); ++id) {
        text += std::to_string(id);
        text += ':';
        for (unsigned state : states) {
            text += ' ';
            text += given(pcKeystroke(static_cast<PcKey>(id), state));
        }
        text += '\n';
    }
    return text;
}

TEST(PcKeysTable, EveryKeyUnderEveryModifierMatchesTheListing) {
    const std::string drawn = listing();
    const char* update = std::getenv("AEROVANT_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(listingPath, std::ios::binary) << drawn;
        std::printf("rewrote %s\n", listingPath.c_str());
        return;
    }
    std::ifstream in(listingPath, std::ios::binary);
    ASSERT_TRUE(in) << listingPath << " is missing; generate it with AEROVANT_UPDATE_GOLDEN=1";
    std::ostringstream golden;
    golden << in.rdbuf();
    std::istringstream expected(golden.str()), actual(drawn);
    std::string e, a;
    int line = 0, wrong = 0;
    for (;;) {
        const bool listed = static_cast<bool>(std::getline(expected, e));
        const bool givenLine = static_cast<bool>(std::getline(actual, a));
        if (!listed && !givenLine) break;
        ++line;
        if (e != a && ++wrong <= 10) ADD_FAILURE() << "line " << line << ": listed '" << e << "', given '" << a << "'";
        e.clear();
        a.clear();
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
