// hangar.cpp -- looks a bare airplane name up in the hangar installed beside the executable.
#include "shell/hangar.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "system/executable.h"
#include "system/pathtext.h"

namespace {

namespace fs = std::filesystem;

// Relative to the directory of the executable, the first that holds the name: the Debian package's
// (/usr/games and /usr/share/games/aerovant/planes), then cmake --install's (bin/ and
// share/aerovant/planes); the Windows zip has planes\ beside aerovant.exe.
#ifdef _WIN32
constexpr const char* hangarsFromExecutable[] = {"planes"};
#else
constexpr const char* hangarsFromExecutable[] = {"../share/games/aerovant/planes", "../share/aerovant/planes"};
#endif

// A name with a directory in it (or a drive, on Windows) is a path, never an airplane's name.
bool namesDirectory(const char* name) {
    const fs::path path = pathFromText(name);
    return path.has_parent_path() || path.has_root_name();
}

bool exists(const std::string& name) {
    std::error_code ignored;
    return fs::exists(pathFromText(name), ignored);
}

bool isRegularFile(const fs::path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

std::string found;   // the hangar path handed back; kept for the caller

}  // namespace

const char* const hangarHint =
#ifdef _WIN32
    "aerovant: the shipped airplanes are bigwing, dart, default, glider, sport and trainer; fly one by its "
    "name, as `aerovant trainer`, or drop an airplane file on aerovant.exe\n";
#else
    "aerovant: the shipped airplanes are bigwing, dart, default, glider, sport and trainer; fly one by its "
    "name, as `aerovant trainer` (from the source tree: ./run.sh planes/trainer.txt)\n";
#endif

char* findInHangar(char* name) {
    if (name == nullptr || name[0] == '\0' || namesDirectory(name) || exists(name)) return name;
    std::error_code error;
    const fs::path executable = executablePath(error);
    if (error) return name;
    for (const char* hangarFromExecutable : hangarsFromExecutable) {
        const fs::path hangar = executable.parent_path() / hangarFromExecutable;
        for (const std::string& candidate : {std::string(name), std::string(name) + ".txt"}) {
            // "." and ".." are no airplane names; only a regular file in the hangar counts.
            if (candidate == "." || candidate == "..") continue;
            const fs::path path = hangar / pathFromText(candidate);
            if (isRegularFile(path)) {
                found = textFromPath(path.lexically_normal());
                return found.data();
            }
        }
    }
    return name;
}
