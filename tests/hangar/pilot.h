// pilot.h -- a person at the keyboard: the frames at which the keys of a scripted flight arrive when a
// person types them.
//
// Each @N group of a key script is a moment the person acts on. The first key of the group comes a
// reaction time after that moment, the next ones 100 to 200 ms apart, and every press is moved by its
// own random amount of up to 150 ms either way; the keys stay in the order typed, no two presses closer
// than 4 frames, none before the flight's first pass. The random numbers are the generator's own
// 32-bit outputs taken modulo a range in whole milliseconds, so one seed gives the same flights with
// every compiler and standard library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shell/inputscript.h"

namespace pilot {

constexpr long framesPerSecond = 60;
constexpr long reactionMs = 250;        // from the moment to the first key of its group
constexpr long betweenLeastMs = 100;    // from one key of a group to the next
constexpr long betweenMostMs = 200;
constexpr long jitterMs = 150;          // every press, either way
constexpr long closestFrames = 4;       // between any two presses

struct Press {
    long frame;
    std::string bytes;   // one key
};

// A whole number of milliseconds from lo to hi, both included.
inline long drawMs(std::mt19937& random, long lo, long hi) {
    return lo + static_cast<long>(random() % static_cast<std::uint32_t>(hi - lo + 1));
}

// The pass in which a key pressed at this time (ms from the flight's start) is taken: the next frame
// boundary, since the program reads its keys at the start of a pass.
inline long frameAt(long ms) { return ms <= 0 ? 0 : (ms * framesPerSecond + 999) / 1000; }

// The script's keys as this person types them.
inline std::vector<Press> typed(const KeyScript& script, std::mt19937& random) {
    std::vector<Press> presses;
    for (const KeyGroup& group : script.groups) {
        long nominal = group.frame * 1000 / framesPerSecond + reactionMs;
        for (std::size_t i = 0; i < group.bytes.size(); ++i) {
            if (i > 0) nominal += drawMs(random, betweenLeastMs, betweenMostMs);
            long frame = frameAt(nominal + drawMs(random, -jitterMs, jitterMs));
            if (!presses.empty()) frame = std::max(frame, presses.back().frame + closestFrames);
            presses.push_back({frame, std::string(1, group.bytes[i])});
        }
    }
    return presses;
}

// The presses as a key script for the replay tool (the keys before the start stay as they were).
inline std::string asScript(const std::string& beforeStart, const std::vector<Press>& presses) {
    std::string out = beforeStart;
    for (const Press& p : presses) out += (out.empty() ? "@" : " @") + std::to_string(p.frame) + " " + p.bytes;
    return out;
}

}  // namespace pilot
