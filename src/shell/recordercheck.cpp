// recordercheck.cpp -- the state hash of check and end lines, the recorded joystick readings played
// back in a replay, and the replay checked against the recording's check values.
#include "shell/recorder.h"

#include <cstdio>
#include <cstring>

#include "controls/joystick.h"
#include "flight/state.h"
#include "shell/recorderformat.h"

using namespace recorderformat;

namespace {

// Hashes the flight state, feeds recorded joystick readings to a replay and judges whether that
// replay matches its recording. For each pass, playbackBeforePass sets the reading in force, the
// joystick code fetches it through playedReading, and checkAfterPass hashes the resulting state
// and compares it when a check is due. finishChecking then gives one verdict from the checks and
// the end line. Playback and checker are separate file-wide objects: the first points to the
// caller's recording, the second keeps a copy. Both walk their lists forward only, so passes must
// come in rising order.
struct Fnv {
    std::uint64_t value = 14695981039346656037ull;
    void byte(std::uint8_t b) {
        value ^= b;
        value *= 1099511628211ull;
    }
    void bits(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void real(float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        bits(b, 4);
    }
    void real(double d) {
        std::uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        bits(b, 8);
    }
    void vec(const Vec3& v) {
        real(v.x);
        real(v.y);
        real(v.z);
    }
    void flag(std::int16_t f) { bits(static_cast<std::uint16_t>(f), 2); }
};

struct Checker {
    bool active = false;
    Recording recording;
    // When the flight is over, a value below the number of checks means that it stopped before
    // reaching all of them.
    std::size_t next = 0;             // first check not yet reached
    long failedPass = -1;             // the first check that failed
    std::uint64_t failedHash = 0, wantedHash = 0;
    std::size_t agreed = 0;
    bool anyPass = false;
    std::uint64_t lastHash = 0;       // after the last pass
};
Checker checker;

}  // namespace

// Covers just the variables listed here, in this order. State outside the list can differ in a
// replay unnoticed until it affects one of them.
std::uint64_t flightStateHash() {
    Fnv h;
    h.vec(position);
    h.vec(velocity);
    h.real(speed);
    h.vec(noseAxis);
    h.vec(rightAxis);
    h.vec(upAxis);
    h.real(throttle);
    h.real(aileron);
    h.real(elevator);
    h.real(zoom);
    h.flag(crashed);
    h.flag(airborne);
    h.flag(joystickEnabled);
    h.flag(quitRequested);
    return h.value;
}

namespace {

struct Playback {
    const Recording* recording = nullptr;
    std::size_t nextChange = 0, nextLater = 0;
    long pass = -1;
    bool readInPass = false;     // the pass has had its first reading
    JoystickReading reading;     // what the next reading gives
};
Playback playback;

JoystickReading playedReading() {
    const auto& later = playback.recording->laterReadings;
    // Say pass 7 has a joystick-later entry: its first reading returns the value in force, its
    // second takes the entry, and the new value then stays until another change.
    if (playback.readInPass && playback.nextLater < later.size() && later[playback.nextLater].frame == playback.pass)
        playback.reading = later[playback.nextLater++].reading;
    playback.readInPass = true;
    return playback.reading;
}

}  // namespace

void startPlayback(const Recording& recording) {
    playback = Playback{};
    playback.recording = &recording;
    // Gives readings made before the first pass a value. The hook is set last, when all that
    // playedReading uses is in place.
    playback.reading = recording.joystick.initial;
    joystickPlayed = playedReading;
}

void playbackBeforePass(long pass) {
    if (playback.recording == nullptr) return;
    const auto& changes = playback.recording->joystick.changes;
    // Runs before the pass reads its stick, so a change marked @7 is already seen by the first
    // reading of pass 7.
    for (; playback.nextChange < changes.size() && changes[playback.nextChange].frame <= pass; ++playback.nextChange)
        playback.reading = changes[playback.nextChange].reading;
    const auto& later = playback.recording->laterReadings;
    while (playback.nextLater < later.size() && later[playback.nextLater].frame < pass) ++playback.nextLater;
    playback.pass = pass;
    // Makes the next reading count as the first of its pass again; otherwise it would take a
    // joystick-later entry too early.
    playback.readInPass = false;
}

void stopPlayback() {
    if (playback.recording != nullptr) joystickPlayed = nullptr;
    playback = Playback{};
}

void startChecking(const Recording& recording) {
    checker = Checker{};
    checker.active = true;
    checker.recording = recording;
}

void checkAfterPass(long pass) {
    if (!checker.active) return;
    const std::uint64_t hash = flightStateHash();
    checker.anyPass = true;
    checker.lastHash = hash;
    const std::vector<FlightCheck>& checks = checker.recording.checks;
    // Only the front check is compared, as the list ascends: with checks at 59 and 119, passes 60
    // to 118 return here.
    if (checker.next >= checks.size() || checks[checker.next].pass != pass) return;
    if (hash == checks[checker.next].hash) {
        ++checker.agreed;
    } else if (checker.failedPass < 0) {
        checker.failedPass = pass;
        checker.failedHash = hash;
        checker.wantedHash = checks[checker.next].hash;
    }
    ++checker.next;
}

bool finishChecking(long passesRun, long limit, const char* program) {
    if (!checker.active) return true;
    checker.active = false;
    const Recording& r = checker.recording;
    // The verdicts go from the earliest sign of trouble to the last: a failed check, a replay
    // limited on request, checks not reached, a missing end, a wrong number of passes, a different
    // end state. Each test relies on those before it having passed.
    if (checker.failedPass >= 0) {
        std::fprintf(stderr, "%s: the flight does not replay exactly: the check after pass %ld failed (state %s, recorded %s)\n",
                     program, checker.failedPass, hashText(checker.failedHash).c_str(),
                     hashText(checker.wantedHash).c_str());
        return false;
    }
    const bool limited = limit >= 0 && limit < recordedPasses(r);
    if (limited) {
        std::fprintf(stderr, "%s: the flight replays exactly as far as it ran: %zu check%s agree in %ld passes\n",
                     program, checker.agreed, checker.agreed == 1 ? "" : "s", passesRun);
        return true;
    }
    if (checker.next < r.checks.size()) {
        std::fprintf(stderr, "%s: the flight does not replay exactly: it ended after pass %ld, before the check after pass %ld\n",
                     program, passesRun - 1, r.checks[checker.next].pass);
        return false;
    }
    // Without an end line there is no count or final hash to compare, so agreeing checks are
    // enough for true.
    if (!r.hasEnd) {
        std::fprintf(stderr, "%s: the recording was cut short (no end line); its %zu check%s agree\n", program,
                     checker.agreed, checker.agreed == 1 ? "" : "s");
        return true;
    }
    if (passesRun != r.endPasses) {
        std::fprintf(stderr, "%s: the flight does not replay exactly: it ended after pass %ld, the recording after pass %ld\n",
                     program, passesRun - 1, r.endPasses - 1);
        return false;
    }
    const std::uint64_t hash = checker.anyPass ? checker.lastHash : flightStateHash();
    // Catches a difference that arose after the last check: with checks at 59 and 119 and an end
    // at 150, only this compares passes 120 to 149.
    if (hash != r.endHash) {
        std::fprintf(stderr, "%s: the flight does not replay exactly: the end state after pass %ld differs (state %s, recorded %s)\n",
                     program, passesRun - 1, hashText(hash).c_str(), hashText(r.endHash).c_str());
        return false;
    }
    std::fprintf(stderr, "%s: the flight replays exactly: %zu check%s and the end after %ld passes agree\n", program,
                 checker.agreed, checker.agreed == 1 ? "" : "s", passesRun);
    return true;
}
