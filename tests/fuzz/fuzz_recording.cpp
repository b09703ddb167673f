// fuzz_recording.cpp -- libFuzzer target: the flight recording reader. The input is a recording file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "shell/recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Recording r;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!parseRecording(text, r, error)) {
        // Every refusal names its line.
        if (error.compare(0, 5, "line ") != 0) __builtin_trap();
        return 0;
    }
    // What the replay and the player rely on after a successful parse: everything in pass order.
    for (std::size_t g = 1; g < r.keys.groups.size(); ++g)
        if (r.keys.groups[g].frame < r.keys.groups[g - 1].frame) __builtin_trap();
    for (std::size_t c = 1; c < r.joystick.changes.size(); ++c)
        if (r.joystick.changes[c].frame < r.joystick.changes[c - 1].frame) __builtin_trap();
    for (std::size_t l = 1; l < r.laterReadings.size(); ++l)
        if (r.laterReadings[l].frame <= r.laterReadings[l - 1].frame) __builtin_trap();
    for (std::size_t c = 1; c < r.checks.size(); ++c)
        if (r.checks[c].pass <= r.checks[c - 1].pass) __builtin_trap();
    if (r.hasEnd && !r.checks.empty() && r.endPasses <= r.checks.back().pass) __builtin_trap();
    if (r.airplaneMissing && !r.airplane.empty()) __builtin_trap();
    if (r.keys.beforeStart.size() > keyQueueCapacity) __builtin_trap();
    if (recordedPasses(r) < 0 || recordedPasses(r) > maxRecordedPasses) __builtin_trap();   // no endless replay
    // A last line without its line end is left out, and told.
    const std::size_t lastEnd = text.rfind('\n');
    const std::string last = text.substr(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    if (!last.empty() && r.cutLine == 0) __builtin_trap();
    if (last.empty() && r.cutLine != 0) __builtin_trap();
    return 0;
}
