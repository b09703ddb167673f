// flight.h -- one whole run of the program on the headless backend from raw bytes: the airplane file's
// text, a key stream and joystick readings. Shared by the program fuzz target and the soak test.
#pragma once

#include <cstddef>
#include <cstdint>

struct FlightInput {
    const std::uint8_t* plane;      // the airplane file's bytes (any bytes, NUL included)
    std::size_t planeSize;
    bool noFile;                    // fly without an airplane file: the prompt, answered 'y'
    const std::uint8_t* keys;       // the first byte answers the title; then one byte typed a pass
    std::size_t keySize;
    const std::uint8_t* stick;      // 7 bytes a pass: presence, AX, AY, BY (16 bits each), buttons
    std::size_t stickSize;
    long frames;                    // passes at most (q or Esc may end the flight sooner)
};

// Puts the whole program back to its start, then runs it (setup, title, loop, text mode) with this
// input; returns the number of passes flown. The airplane file is kept in memory, never on disk.
long flyOnce(const FlightInput& input);
// A hash of the flight state after every pass of the last flyOnce (position, velocity, axes, speed,
// drag, controls, flags), for comparing two runs of the same input.
std::uint64_t lastFlightHash();
