// fuzz_replay_args.cpp -- libFuzzer target: the replay tool's command line (options, key and joystick
// scripts). The input is the arguments after the tool's name, separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "system/printable.h"
#include "tools/replayargs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args = {"aerovant-replay"};
    std::string arg;
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg.push_back(static_cast<char>(data[i]));
        }
    }
    if (!arg.empty() && args.size() < 64) args.push_back(arg);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    ReplayOptions options;
    std::string error;
    if (parseReplayArguments(static_cast<int>(args.size()), argv.data(), options, error)) {
        // What the tool relies on after a successful parse.
        if (options.frames < 1 || options.every < 1) __builtin_trap();
        for (std::size_t g = 1; g < options.keys.groups.size(); ++g)
            if (options.keys.groups[g].frame < options.keys.groups[g - 1].frame) __builtin_trap();
        for (std::size_t c = 1; c < options.joystick.changes.size(); ++c)
            if (options.joystick.changes[c].frame < options.joystick.changes[c - 1].frame) __builtin_trap();
        if (options.keys.beforeStart.size() > keyQueueCapacity) __builtin_trap();
        if (!options.hasPng && options.every != 1) __builtin_trap();   // --every alone is refused
        // Every file named is listed for the same-file check: the airplane file first, the trace.
        if (options.hasAirplaneFile &&
            (options.files.empty() || options.files[0].path != options.airplaneFile || options.files[0].output))
            __builtin_trap();
        bool traceListed = false;
        for (const FileUse& use : options.files) traceListed |= use.output && use.path == options.traceFile;
        if (options.hasTrace != traceListed) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();   // a refusal always says why
    } else {
        // The refusal as the tool prints it holds no byte a terminal obeys: no C0 control, no DEL,
        // no C1 control in UTF-8, no one-byte CSI outside a character.
        const std::string shown = printableText(error);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto byte = static_cast<std::uint8_t>(shown[i]);
            const auto before = i > 0 ? static_cast<std::uint8_t>(shown[i - 1]) : 0;
            if (byte < 0x20 || byte == 0x7f || (before == 0xc2 && byte >= 0x80 && byte <= 0x9f) ||
                (byte == 0x9b && before < 0x80))
                __builtin_trap();
        }
    }
    return 0;
}
