// soak.cpp -- the soak test: the whole program on extreme airplanes with random keys and joystick
// readings, many passes each, built with AddressSanitizer and UndefinedBehaviorSanitizer. A clean
// end means no sanitizer report (either would stop the run) and resident memory that stays flat.
//
//   aerovant-soak PASSES [SEED]   PASSES per airplane; prints the resident memory as it goes
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flight.h"
#include "flight/filtered.h"
#include "flight/real.h"

namespace {

// Values that stretch every part of the flight: zero, signs, the ends of the double range, values
// that overflow to infinity when read, the hand-launch threshold and its neighbour.
const char* const extremes[] = {"0",       "-1",     "1e-300",  "1e300",        "1.7976931348623157e308",
                                "-1e308",  "1e999",  "-1e999",  "0.002",        "0.0020000000000000001",
                                "5",       "-5",     "4.9e-324", "100000",      "0.5"};
constexpr int extremeCount = sizeof extremes / sizeof extremes[0];

// Airplane files: 25 made from the extremes, plus odd files.
std::vector<std::string> airplanes() {
    std::vector<std::string> planes;
    for (int k = 0; k < 25; ++k) {
        std::string text;
        for (int line = 0; line < 7; ++line) text += std::string(extremes[(k * 7 + line * 3 + k / 5) % extremeCount]) + "\n";
        text += k % 3 == 0 ? "F\n" : "T\n";
        planes.push_back(text);
    }
    planes.push_back("");                                              // empty: the defaults
    planes.push_back("0.003");                                         // one line without an end
    planes.push_back(std::string(300, '9') + "\n1\n");                 // a line cut in pieces
    planes.push_back("0.005\r\n0.01\r\n0.001\r\n0.01\r\n0.2\r\n0.1\r\n1e-320\r\n\r\n");
    planes.push_back(std::string("0.004\0junk\n0\n", 13) + "0\n0\n0\n0\n0\n");
    planes.push_back("-0\n-0\n-0\n-0\n-0\n-0\n-0\n");
    planes.push_back("1e308\n1e308\n1e308\n1e308\n1e308\n1e308\n1e308\n");
    planes.push_back("4.9e-324\n4.9e-324\n4.9e-324\n4.9e-324\n4.9e-324\n4.9e-324\n4.9e-324\nx\n");
    return planes;
}

// xorshift64: the same keys and readings for the same seed.
std::uint64_t state = 1;
std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// The keys that fly (and zoom, reset, toggle the joystick); q and Esc would end the run early.
const char flyingKeys[] = "8246 5azsx+-ij0\x3b\x48\x50";

long residentKiB() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(statm);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: aerovant-soak PASSES [SEED]\n");
        return 2;
    }
    const long passes = std::strtol(argv[1], nullptr, 10);
    state = argc > 2 ? std::strtoull(argv[2], nullptr, 10) | 1 : 0x9e3779b97f4a7c15ull;
    if (passes < 1) return 2;

    // One set of buffers for the whole soak: nothing is allocated per airplane once they exist.
    std::vector<std::uint8_t> keys(static_cast<std::size_t>(passes) + 1);
    std::vector<std::uint8_t> stick((static_cast<std::size_t>(passes) + 1) * 7);
    const std::vector<std::string> planes = airplanes();

    long baseline = -1, highest = 0, total = 0;
    for (std::size_t p = 0; p < planes.size(); ++p) {
        for (std::uint8_t& k : keys) k = static_cast<std::uint8_t>(flyingKeys[next() % (sizeof flyingKeys - 1)]);
        for (std::size_t i = 0; i < stick.size(); i += 7) {
            const std::uint64_t r = next();
            // Mostly small counts around a centre, sometimes anything 16 bits hold; now and then gone.
            const bool wild = (r & 0xF) == 0;
            stick[i] = static_cast<std::uint8_t>(((r >> 4) & 0x3F) == 0 ? 0 : 1 | ((r >> 10) & 6));
            for (int axis = 0; axis < 3; ++axis) {
                const std::uint16_t value = wild ? static_cast<std::uint16_t>(r >> (16 + axis * 16))
                                                 : static_cast<std::uint16_t>(20 + (r >> (16 + axis * 8)) % 80);
                stick[i + 1 + axis * 2] = static_cast<std::uint8_t>(value);
                stick[i + 2 + axis * 2] = static_cast<std::uint8_t>(value >> 8);
            }
        }
        const std::string& plane = planes[p];
        FlightInput input{reinterpret_cast<const std::uint8_t*>(plane.data()), plane.size(), p % 11 == 5,
                          keys.data(), keys.size(), stick.data(), stick.size(), passes};
        // Every airplane twice, with the flight step's double path off and on: the same flight.
        setFilteredFlight(false);
        const long flown = flyOnce(input);
        const std::uint64_t extended = lastFlightHash();
        setFilteredFlight(true);
        const long flownAgain = flyOnce(input);
        setFilteredFlight(!AEROVANT_EXTENDED_IS_NATIVE);
        if (flownAgain != flown || lastFlightHash() != extended) {
            std::printf("soak: FAIL, airplane %zu flies otherwise with the double path on\n", p);
            return 1;
        }
        total += flown + flownAgain;
        if (flown != passes) {   // no key of the soak quits: the flight must have run to its end
            std::printf("soak: FAIL, airplane %zu ended after %ld of %ld passes\n", p, flown, passes);
            return 1;
        }
        const long resident = residentKiB();
        if (p == 0) baseline = resident;
        if (resident > highest) highest = resident;
    }
    const long growth = highest - baseline;
    std::printf("soak: %zu airplanes, %ld passes, resident memory %ld KiB after the first, highest %ld KiB "
                "(+%ld KiB)\n",
                planes.size(), total, baseline, highest, growth);
    // Flat: the flight allocates nothing; what the sanitizers' own bookkeeping adds stays small.
    if (baseline < 0 || growth > 8 * 1024) {
        std::printf("soak: FAIL, resident memory grew by %ld KiB\n", growth);
        return 1;
    }
    return 0;
}
