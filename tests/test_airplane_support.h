// test_airplane_support.h -- airplane files written by the tests into a private temporary directory,
// and standard output sent to a file (for the console prompts, checked from a child process).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testfiles {

// One directory per test process, removed when that process ends (not by the children of death
// tests, which end with exit and would otherwise take it away from their parent).
class Directory {
public:
    Directory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "aerovant-h3-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        owner_ = getpid();
    }
    ~Directory() {
        if (getpid() == owner_ && !path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    pid_t owner_ = 0;
};

inline const std::string& directory() {
    static Directory dir;
    return dir.path();
}

// Writes contents byte for byte (no line-end translation) and returns the file's path.
inline std::string writeFile(const std::string& name, const std::string& contents) {
    const std::string path = directory() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return path;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A path in the directory where no file is.
inline std::string missingPath(const std::string& name) {
    const std::string path = directory() + "/" + name;
    std::filesystem::remove(path);
    return path;
}

// From here on standard output goes to the file at path (used inside death-test children).
inline void sendStdoutTo(const std::string& path) {
    std::fflush(stdout);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
}

// Standard output sent to a file for the lifetime of the object, then back to where it was.
class CapturedStdout {
public:
    explicit CapturedStdout(const std::string& path) : path_(path) {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        sendStdoutTo(path);
    }
    ~CapturedStdout() { restore(); }
    // Back to the original output; returns what was written meanwhile.
    std::string finish() {
        restore();
        return readFile(path_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

inline std::string planeFile(const char* name) { return std::string(AEROVANT_SOURCE_DIR) + "/planes/" + name; }

}  // namespace testfiles
