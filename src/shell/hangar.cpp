// hangar.cpp -- looks a bare airplane name up in the hangar installed beside the executable.
#include "shell/hangar.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Relative to the directory of the executable, as cmake --install and the Debian package lay it out.
constexpr const char* hangarFromExecutable = "../share/aerovant/planes";

bool exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

bool isRegularFile(const fs::path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

std::string found;   // the hangar path handed back; kept for the caller

}  // namespace

const char* const hangarHint =
    "aerovant: the shipped airplanes are bigwing, dart, default, glider, sport and trainer; fly one by its "
    "name, as `aerovant trainer` (from the source tree: ./run.sh planes/trainer.txt)\n";

char* findInHangar(char* name) {
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || exists(name)) return name;
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return name;
    const fs::path hangar = executable.parent_path() / hangarFromExecutable;
    for (const std::string& candidate : {std::string(name), std::string(name) + ".txt"}) {
        // "." and ".." are no airplane names; only a regular file in the hangar counts.
        if (candidate == "." || candidate == "..") continue;
        const fs::path path = hangar / candidate;
        if (isRegularFile(path)) {
            found = path.lexically_normal().string();
            return found.data();
        }
    }
    return name;
}
