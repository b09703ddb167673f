// extended_bits.h -- the raw contents of an Extended, the same way for the native and the software type.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "flight/real.h"

struct ExtendedBits {
    std::uint16_t signExponent;
    std::uint64_t significand;
    bool operator==(const ExtendedBits&) const = default;
};

inline ExtendedBits bitsOf(Extended value) {
#if AEROVANT_EXTENDED_IS_NATIVE
    ExtendedBits b{};
    std::memcpy(&b.significand, &value, 8);
    std::memcpy(&b.signExponent, reinterpret_cast<const char*>(&value) + 8, 2);
    return b;
#else
    return {value.signExponent(), value.significand()};
#endif
}

inline Extended extendedFromBits(std::uint16_t signExponent, std::uint64_t significand) {
#if AEROVANT_EXTENDED_IS_NATIVE
    Extended value = 0;
    std::memcpy(&value, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &signExponent, 2);
    return value;
#else
    return Extended::fromBits(signExponent, significand);
#endif
}

// 2^power, for powers in the normal range.
inline Extended powerOfTwo(int power) {
    return extendedFromBits(static_cast<std::uint16_t>(16383 + power), std::uint64_t{1} << 63);
}

// The exact value as this machine's long double: the x87 format itself, or binary128, which holds every
// x87 value exactly. Infinities and NaNs keep their kind.
inline long double exactLongDouble(Extended value) {
    const ExtendedBits b = bitsOf(value);
    const int exponent = b.signExponent & 0x7FFF;
    const bool negative = b.signExponent & 0x8000;
    long double magnitude;
    if (exponent == 0x7FFF) {
        magnitude = (b.significand << 1) == 0 ? HUGE_VALL : std::nanl("");
    } else {
        magnitude = std::ldexp(static_cast<long double>(b.significand), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    }
    return negative ? -magnitude : magnitude;
}
