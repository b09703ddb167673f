// real.h -- the extended-precision arithmetic of the flight and view code, and its conversion to
// 16-bit screen and panel integers.
#pragma once

#include <cstdint>

// Intermediate results are carried in the x87's 80-bit format (64-bit significand) and rounded only
// where a value is stored into a float or a double.
using Extended = long double;

// Truncates toward zero and keeps the low 16 bits as a signed value (so 40000 becomes -25536).
// A value that is NaN, infinite or outside the 64-bit integer range has no whole part to keep: it
// becomes -32768, a point far off the screen to the left and above it.
inline std::int16_t truncToInt16(Extended value) {
    constexpr Extended limit = 9223372036854775808.0L;  // 2^63
    if (!(value > -limit && value < limit)) return INT16_MIN;
    const auto whole = static_cast<std::int64_t>(value);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
}
