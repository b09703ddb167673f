// test_replay_run.h -- runs the aerovant-replay binary from a test and collects what it did: exit
// status, standard output and error, and the files it wrote into a scratch directory of its own.
//
// The tool is the one built with the tests. AEROVANT_REPLAY_TOOL names another build of it instead
// (the WebAssembly one), started through the program in AEROVANT_REPLAY_RUNNER when that is set
// (node): the same tests then hold for that build.
#pragma once

#include <png.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"
#include "tools/replayargs.h"

extern char** environ;

struct ReplayResult {
    int status = -1;     // exit status; -1 when the tool did not exit normally
    std::string out;     // standard output (the file prompt)
    std::string err;     // standard error (usage, --stats)
};

// The command that starts a program of this build: in a cross build the emulator and its options,
// separated by '|', go before it.
inline std::vector<std::string> builtProgramCommand(const std::string& program) {
    std::vector<std::string> command;
#ifdef AEROVANT_EMULATOR
    for (std::string_view rest = AEROVANT_EMULATOR; !rest.empty();) {
        const std::size_t bar = rest.find('|');
        command.emplace_back(rest.substr(0, bar));
        rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
    }
#endif
    command.push_back(program);
    return command;
}

inline std::vector<std::string> builtReplayCommand() { return builtProgramCommand(AEROVANT_REPLAY); }

// Starts the built tool with these arguments and the test's own descriptors, without waiting: its
// process id, or -1.
inline pid_t startReplay(const std::vector<std::string>& args) {
    std::vector<std::string> all = builtReplayCommand();
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// The same as words of a shell command line, each in single quotes.
inline std::string builtReplayShellCommand() {
    std::string line;
    for (const std::string& word : builtReplayCommand()) line += (line.empty() ? "'" : " '") + word + "'";
    return line;
}

// The command that starts the tool under test, before its arguments.
inline std::vector<std::string> replayCommand() {
    const char* tool = std::getenv("AEROVANT_REPLAY_TOOL");
    const char* runner = std::getenv("AEROVANT_REPLAY_RUNNER");
    if (tool == nullptr || *tool == '\0') return builtReplayCommand();
    if (runner == nullptr || *runner == '\0') return {tool};
    return {runner, tool};
}

// Runs this command with these arguments (not through a shell: every argument arrives as given), in
// the directory named, or in this one.
inline ReplayResult runCommand(std::vector<std::string> all, const std::vector<std::string>& args,
                               const ScratchDir& scratch, const std::string& directory = "") {
    ReplayResult result;
    const std::string outPath = scratch / ".stdout", errPath = scratch / ".stderr";
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.err = "cannot start " + all[0];
        return result;
    }
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// Runs the tool under test with these arguments.
inline ReplayResult runReplay(const std::vector<std::string>& args, const ScratchDir& scratch) {
    return runCommand(replayCommand(), args, scratch);
}

// An RGB picture read with libpng.
struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::array<int, 3> at(unsigned x, unsigned y) const {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline bool readPicture(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// The rows of a CSV text, header first, each split at the commas.
inline std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) rows.push_back(inputscript::splitAtCommas(line));
    return rows;
}
