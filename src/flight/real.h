// real.h -- the extended-precision arithmetic of the flight and view code, and its conversion to
// 16-bit screen and panel integers.
#pragma once

#include <cstdint>
#include <cstring>

// Intermediate results are carried in the x87's 80-bit format (64-bit significand) and rounded only
// where a value is stored into a float or a double. Where long double is that format (x86 and x86-64
// with GCC or Clang) it is the native type; elsewhere, or when AEROVANT_PORTABLE_EXTENDED is defined,
// it is the software type of extended.h, which gives the same bits.
#if defined(AEROVANT_PORTABLE_EXTENDED) || !defined(__LDBL_MANT_DIG__) || __LDBL_MANT_DIG__ != 64
#define AEROVANT_EXTENDED_IS_NATIVE 0
#include "flight/extended.h"

constexpr Extended x87Operand(float value) { return Extended(value); }
#else
#define AEROVANT_EXTENDED_IS_NATIVE 1

using Extended = long double;

static_assert(sizeof(Extended) >= 10 && __LDBL_MANT_DIG__ == 64, "Extended must be the x87 80-bit format");

// A float loaded into an x87 register that the compiler cannot see through. Where the rounded result
// of an operation on two floats is stored as a float, the compiler may carry it out in float
// arithmetic instead: the same value for every finite operand, but of two NaNs an SSE operation keeps
// the first, where the x87 keeps the one with the larger significand (the positive one of two equal
// ones), as the software type does. With this operand the operation stays an x87 one.
inline Extended x87Operand(float value) {
    Extended loaded = value;
    __asm__("" : "+t"(loaded));
    return loaded;
}

// Truncates toward zero and keeps the low 16 bits as a signed value (so 40000 becomes -25536).
// A value that is NaN, infinite or outside the 64-bit integer range has no whole part to keep: it
// becomes -32768, a point far off the screen to the left and above it.
//
// The frame makes dozens of these conversions. A plain cast switches the x87 rounding mode twice per
// conversion, which costs more than the arithmetic around it. The x87's truncating store (FISTTP,
// part of SSE3) truncates whatever the rounding mode; where the processor may lack it, the choice is
// made once at start-up, and the other path stays in the round-to-nearest mode. All three give the
// same value for every input.
inline std::int16_t truncToInt16Slow(Extended value) {
    constexpr Extended limit = 9223372036854775808.0L;  // 2^63
    if (!(value >= -limit && value < limit)) return INT16_MIN;
    const auto whole = static_cast<std::int64_t>(value);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
}

// Values below 2^62 in magnitude: adding 1.5 * 2^63 leaves no fraction bits, the sum's significand is
// the whole number plus that bias, and its low 16 bits are the result.
inline std::int16_t truncToInt16Rounding(Extended value) {
    constexpr Extended fastLimit = 4611686018427387904.0L;   // 2^62
    constexpr Extended bias = 13835058055282163712.0L;       // 1.5 * 2^63: the sums lie in [2^63, 2^64)
    if (!(value > -fastLimit && value < fastLimit)) return truncToInt16Slow(value);
    const Extended rounded = value + bias;      // no fraction bits are left: rounded to a whole number
    Extended whole = rounded - bias;            // nearest whole number (exact)
    if (value >= 0 ? whole > value : whole < value) whole += value >= 0 ? -1 : 1;   // toward zero
    const Extended biased = whole + bias;       // exact; significand = whole + 1.5 * 2^63
    std::uint64_t significand;
    std::memcpy(&significand, &biased, sizeof significand);   // the low 8 bytes hold the significand
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(significand));
}

// FISTTP into 64 bits: exact for every value inside the 64-bit range (the rest is sorted out first).
// Only where the processor has SSE3.
inline std::int16_t truncToInt16Store(Extended value) {
    constexpr Extended limit = 9223372036854775808.0L;  // 2^63
    if (!(value >= -limit && value < limit)) return INT16_MIN;
    std::int64_t whole;
    __asm__("fisttpll %0" : "=m"(whole) : "t"(value) : "st");
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
}

#if defined(__SSE3__)
inline constexpr bool hasTruncatingStore = true;
#else
// Looked up once; a conversion made before that (in another file's start-up) takes the other path.
inline const bool hasTruncatingStore = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse3") != 0;
}();
#endif

inline std::int16_t truncToInt16(Extended value) {
    return hasTruncatingStore ? truncToInt16Store(value) : truncToInt16Rounding(value);
}

#endif
