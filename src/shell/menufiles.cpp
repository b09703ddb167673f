// menufiles.cpp -- the menu's state file and its folder of kept flights.
#include "shell/menufiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "system/childprogram.h"
#include "system/pathtext.h"

namespace {

namespace fs = std::filesystem;

// Keeps two things under the state directory: menu.txt, holding one airplane name, and the flights
// folder of .flight recordings. A flight's facts travel in its file name: newFlightPath writes the
// local time and airplane there, and keptFlights cuts them out again by position, so the two must
// change together. Both listing and pruning start from flightFiles. An empty state directory turns
// lookups into empty results and writes into no-ops.
std::string stateFile() {
    const std::string state = stateDirectory();
    return state.empty() ? state : textFromPath(pathFromText(state) / "menu.txt");
}

// Accepts 1 to 64 characters of a-z, 0-9, '-' and '_'. With no space, dot or slash, a name stays
// one word in menu.txt and one component of a file name.
bool safeName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
    return true;
}

}  // namespace

std::string flightsDirectory() {
    const std::string state = stateDirectory();
    return state.empty() ? state : textFromPath(pathFromText(state) / "flights");
}

std::string lastFlown() {
    const std::string path = stateFile();
    if (path.empty()) return std::string();
    std::ifstream in(pathFromText(path));
    std::string word, name;
    // Reads word pairs, so a pair with another key or a refused name is skipped. A file that did
    // not open ends the loop at once.
    while (in >> word >> name)
        if (word == "last-flown" && safeName(name)) return name;
    return std::string();
}

void rememberFlown(const std::string& airplane) {
    const std::string path = stateFile();
    if (path.empty() || !safeName(airplane)) return;
    std::error_code ignored;
    fs::create_directories(pathFromText(stateDirectory()), ignored);
    std::ofstream out(pathFromText(path), std::ios::trunc);
    out << "last-flown " << airplane << "\n";
}

std::string newFlightPath(const std::string& airplane) {
    const std::string dir = flightsDirectory();
    if (dir.empty() || !safeName(airplane)) return std::string();
    std::error_code error;
    fs::create_directories(pathFromText(dir), error);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The Windows function takes the result first, the POSIX one takes it last.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    // Flights started within the same second get -2, -3 up to -99 before the airplane; after that
    // the result is empty.
    for (int n = 1; n < 100; ++n) {
        const std::string name = std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + "_" + airplane + ".flight";
        const std::string path = textFromPath(pathFromText(dir) / pathFromText(name));
        if (fs::exists(pathFromText(path), error)) continue;
        // Creating the empty file now claims the name, so the next call finds it and moves on to
        // another number.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return std::string();
        std::fclose(file);
        return path;
    }
    return std::string();
}

namespace {

// The recordings of the folder, oldest first (their names sort by time).
std::vector<fs::path> flightFiles() {
    std::vector<fs::path> files;
    const std::string dir = flightsDirectory();
    std::error_code error;
    if (dir.empty()) return files;
    // The error_code forms do not throw: a folder that cannot be opened gives an empty list.
    for (fs::directory_iterator it(pathFromText(dir), error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".flight" && it->is_regular_file(error)) files.push_back(it->path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return files;
}

}  // namespace

void keepNewestFlights() {
    std::vector<fs::path> files = flightFiles();
    std::error_code ignored;
    // Adding on the left avoids unsigned wraparound when there are few files. With 52 files,
    // indices 0 and 1 go; with 3, none.
    for (std::size_t i = 0; i + flightsKept < files.size(); ++i) fs::remove(files[i], ignored);
}

std::vector<KeptFlight> keptFlights() {
    std::vector<KeptFlight> flights;
    const std::vector<fs::path> files = flightFiles();
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        KeptFlight f;
        f.path = textFromPath(*it);
        const std::string name = textFromPath(it->stem());
        // 2027-01-04_23-41-08[-N]_trainer
        if (name.size() > 20 && name[10] == '_') {
            f.date = name.substr(0, 10) + " " + name.substr(11, 2) + ":" + name.substr(14, 2);
            // The time stamp fills positions 0 to 18, so searching from 19 passes its own
            // underscore and any -N. The first hit ends the search, which keeps underscores inside
            // the airplane name.
            const std::size_t under = name.find('_', 19);
            if (under != std::string::npos) f.airplane = name.substr(under + 1);
        }
        std::ifstream in(*it);
        std::string line;
        while (std::getline(in, line)) {
            // rfind from position 0 tests the prefix alone. "end 1200" sets passes to 1200;
            // without such a line it stays -1.
            if (line.rfind("# crashed", 0) == 0) f.crashed = true;
            else if (line.rfind("end ", 0) == 0) f.passes = std::atol(line.c_str() + 4);
        }
        flights.push_back(f);
    }
    return flights;
}
