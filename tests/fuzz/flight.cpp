// flight.cpp -- runs the real program (runProgram) headless from raw input bytes, as often as asked in
// one process: every global goes back to its start value before each run.
#include "flight.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/fixture.h"
#include "flight/state.h"
#include "backends/headless/headless.h"
#include "shell/program.h"

namespace {

const FlightInput* current = nullptr;
std::size_t nextKey = 0;
std::size_t nextStick = 0;
long passesFlown = 0;
std::uint64_t flightHash = 0;

void hashIn(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) flightHash = (flightHash ^ bytes[i]) * 0x100000001b3ull;   // FNV-1a
}

void hashFlightState() {
    hashIn(&position, sizeof position);
    hashIn(&velocity, sizeof velocity);
    hashIn(&noseAxis, sizeof noseAxis);
    hashIn(&rightAxis, sizeof rightAxis);
    hashIn(&upAxis, sizeof upAxis);
    hashIn(&speed, sizeof speed);
    hashIn(&dragFactor, sizeof dragFactor);
    hashIn(&throttle, sizeof throttle);
    hashIn(&aileron, sizeof aileron);
    hashIn(&elevator, sizeof elevator);
    hashIn(&crashed, sizeof crashed);
    hashIn(&airborne, sizeof airborne);
}

constexpr std::size_t stickRecord = 7;

// The airplane file lives in an anonymous memory file, opened again by its /proc name: a regular
// file to the program, no disk involved.
int planeFd = -1;
char planePath[64];

void writePlane(const std::uint8_t* bytes, std::size_t size) {
    if (planeFd < 0) {
        planeFd = memfd_create("airplane", 0);
        if (planeFd < 0) std::abort();
        std::snprintf(planePath, sizeof planePath, "/proc/self/fd/%d", planeFd);
    }
    if (ftruncate(planeFd, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(planeFd, bytes + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
}

std::int16_t int16At(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// The next joystick record, when there is one, is in force from this pass on.
void applyNextStick() {
    if (nextStick + stickRecord > current->stickSize) return;
    const std::uint8_t* r = current->stick + nextStick;
    nextStick += stickRecord;
    setHeadlessJoystick((r[0] & 1) != 0, int16At(r + 1), int16At(r + 3), int16At(r + 5), (r[0] & 2) != 0,
                        (r[0] & 4) != 0);
}

void beforePass(long) {
    if (nextKey < current->keySize) {
        typeKeys(current->keys + nextKey, 1);
        ++nextKey;
    }
    applyNextStick();
}

void afterDraw(long pass) {
    passesFlown = pass + 1;
    hashFlightState();
    if (passesFlown >= current->frames) quitRequested = 1;
}

}  // namespace

long flyOnce(const FlightInput& input) {
    restoreProgramStart();
    current = &input;
    nextKey = 0;
    nextStick = 0;
    passesFlown = 0;
    flightHash = 0xcbf29ce484222325ull;
    writePlane(input.plane, input.planeSize);

    if (input.noFile) typeKeys("y");   // the prompt's answer: any other ends the process
    if (input.keySize > 0) {
        typeKeys(input.keys, 1);       // the title's key
        nextKey = 1;
    }
    applyNextStick();                  // the calibration's reading
    frameHooks = FrameHooks{beforePass, nullptr, afterDraw};
    char programName[] = "aerovant";
    char* argv[] = {programName, input.noFile ? nullptr : planePath, nullptr};
    runProgram(input.noFile ? 1 : 2, argv);
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};
    current = nullptr;
    return passesFlown;
}

std::uint64_t lastFlightHash() { return flightHash; }
