// fuzz_program.cpp -- libFuzzer target: the whole program on the headless backend, fed an airplane
// file, a key stream and joystick readings, for up to 200 passes.
//
// Input: one byte of settings (bit 0: no airplane file, the prompt answered 'y'; bits 1-7: passes,
// 1 to 128, doubled past 64 up to 200), then three sections separated by a NUL byte and a '|':
// the airplane file's text, the keys, the joystick records. Each input is flown twice, with the flight
// step's double path off and on: the two flights must be the same, state for state.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flight.h"
#include "flight/filtered.h"
#include "flight/real.h"

namespace {

const std::uint8_t separator[2] = {0, '|'};

// The next section of the input: up to the next separator, or the rest.
std::size_t section(const std::uint8_t* data, std::size_t size, std::size_t& at) {
    const std::uint8_t* start = data + at;
    const std::uint8_t* end = std::search(start, data + size, separator, separator + 2);
    const std::size_t length = static_cast<std::size_t>(end - start);
    at += length + (end == data + size ? 0 : 2);
    return length;
}

}  // namespace

// The file prompt goes to standard output: sent to /dev/null, libFuzzer reports on standard error.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t settings = data[0];
    long frames = 1 + (settings >> 1);
    if (frames > 64) frames = std::min(200L, 64 + (frames - 64) * 2);
    std::size_t at = 1;
    FlightInput input{};
    input.noFile = (settings & 1) != 0;
    input.plane = data + at;
    input.planeSize = section(data, size, at);
    input.keys = data + at;
    input.keySize = section(data, size, at);
    input.stick = data + at;
    input.stickSize = size - at;
    input.frames = frames;
    setFilteredFlight(false);
    flyOnce(input);
    const std::uint64_t extended = lastFlightHash();
    setFilteredFlight(true);
    flyOnce(input);
    setFilteredFlight(!AEROVANT_EXTENDED_IS_NATIVE);
    if (lastFlightHash() != extended) {
        std::fprintf(stderr, "fuzz_program: the flight differs with the double path on\n");
        std::abort();
    }
    return 0;
}
