// fuzz_controls.cpp -- libFuzzer target: the controls file. The input is the file's text; the mapping
// it gives must read any device within the service's counts and write back as a text that reads the
// same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/controlsfile.h"
#include "input/joymapping.h"

namespace {

void ignore(void*, const char* problem) {
    if (problem[0] == '\0') __builtin_trap();   // every problem says something
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JoystickMapping m;
    parseControlsText(reinterpret_cast<const char*>(data), size, m, ignore, nullptr);

    // Devices at the ends, at rest and with the input's own bytes as readings, of every axis count.
    RawDeviceReading raw;
    for (int count : {0, 3, 12, mappedAxisLimit}) {
        raw.axisCount = count;
        raw.buttonCount = count;
        for (int i = 0; i < count; ++i) {
            const std::size_t k = size > 0 ? static_cast<std::size_t>(i) % size : 0;
            raw.axes[i] = size > 1 ? static_cast<std::int16_t>(data[k] << 8 | data[(k + 1) % size]) : (i % 2 ? 32767 : -32768);
            raw.buttons[i] = size > 0 && (data[k] & 1) != 0;
        }
        const JoystickCounts c = mappedCounts(m, raw);
        if (c.ax < 0 || c.ax > 100 || c.bx < 0 || c.bx > 100 || c.dx < 0 || c.dx > 60) __builtin_trap();
        if ((c.switches & 0xCF) != 0xC0) __builtin_trap();   // only the first stick's two buttons
    }
    const std::string text = controlsText(m);
    std::vector<std::string> problems;
    const JoystickMapping again = parseControls(text, problems);
    if (!problems.empty() || controlsText(again) != text) __builtin_trap();
    return 0;
}
