// files.h -- the tests' files: read and written byte for byte, scratch folders removed again, the
// checkout's own files (the shipped airplanes among them), and one scratch folder per test process for
// tests that write many small files.
#pragma once

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <cstddef>
#include <iterator>
#include <string>
#include <system_error>

// The whole file's bytes ('' when it cannot be read).
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes as given (no line-end translation), replacing the file.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline long testProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

// A fresh folder under the system's temporary one, removed with everything in it when the object
// ends -- in the process that made it only, not in the child of a death test, which ends with exit
// and would otherwise take it away from its parent.
class ScratchDir {
public:
    ScratchDir() {
        static int made = 0;
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        for (int tries = 0; tries < 1000 && path_.empty(); ++tries) {
            const std::filesystem::path p =
                temp / ("aerovant-test-" + std::to_string(owner_) + "-" + std::to_string(made++));
            std::error_code error;
            if (std::filesystem::create_directory(p, error)) path_ = p;
        }
    }
    ~ScratchDir() {
        if (testProcessId() != owner_ || path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    long owner_ = testProcessId();
    std::filesystem::path path_;
};

// A file of the checkout, by its path from the top.
inline std::string sourcePath(const std::string& relative) { return std::string(AEROVANT_SOURCE_DIR) + "/" + relative; }
inline std::string planeFile(const std::string& name) { return sourcePath("planes/" + name); }

// The shipped default airplane's bytes, as planes/default.txt holds them.
inline const std::string& defaultAirplaneText() {
    static const std::string text = readFile(planeFile("default.txt"));
    return text;
}

// The lines of text with line `number` (from 1) in place of the one there; each line ends with '\n'.
inline std::string withLine(const std::string& text, int number, const std::string& line) {
    std::string out;
    int at = 1;
    for (std::size_t start = 0; start < text.size(); ++at) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out += (at == number ? line : text.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    return out;
}

// The default airplane with line `number` (1 engine power ... 8 joystick) in place of its own.
inline std::string defaultAirplaneWith(int number, const std::string& line) {
    return withLine(defaultAirplaneText(), number, line);
}

namespace testfiles {

// One scratch folder for the whole test process.
inline const ScratchDir& processScratch() {
    static ScratchDir dir;
    return dir;
}
inline std::string directory() { return processScratch().path().string(); }

// Writes contents byte for byte into the process's folder and returns the file's path.
inline std::string writeFile(const std::string& name, const std::string& contents) {
    const std::string path = processScratch() / name;
    ::writeFile(path, contents);
    return path;
}

// A path in the process's folder where no file is.
inline std::string missingPath(const std::string& name) {
    const std::string path = processScratch() / name;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return path;
}

}  // namespace testfiles
