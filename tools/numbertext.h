// numbertext.h -- a number as the tools write it: the text of printf's %.*g, with a NaN written "nan" or
// "-nan" by its sign, as glibc and musl print it (mingw-w64's printf leaves the sign out), so that a
// trace is the same bytes on every system.
//
// Written by integer arithmetic where it reaches (appendFloat9, appendDouble17), elsewhere by
// std::to_chars, which gives %.*g's text exactly (the C++ library defines it so), or printf where the
// C++ library lacks it: a trace row is 21 numbers, and printf's cost for them was more than the flight's.
// TraceNumbers.* holds it to printf over a table of values that matter and many random ones.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The longest text appendNumber writes: %.17g of a double takes at most 24 characters.
constexpr std::size_t numberTextLimit = 32;

// %.9g of a float and %.17g of a double (a trace's numbers), from their bits: the exact value rounded to
// that many significant digits, half to even, by integer arithmetic. The same text as to_chars (the
// definition, which appendNumber calls with fastNumberText off and for every other number), in a
// fraction of its time. false where the value's digits do not fit the 128 bits used here (a float
// below 1e-21 or from 1e30 on, a double below 1e-6 or from 2^74 on) or it is not finite: the caller
// then writes it by the definition.
inline bool fastNumberText = true;

namespace numbertext {
using U128 = unsigned __int128;
constexpr struct Powers {
    U128 of[31];
    constexpr Powers() : of{} {
        of[0] = 1;
        for (int i = 1; i < 31; ++i) of[i] = of[i - 1] * 10;
    }
} powers;

inline int bitLength(U128 v) {
    const std::uint64_t high = static_cast<std::uint64_t>(v >> 64), low = static_cast<std::uint64_t>(v);
    return high != 0 ? 128 - __builtin_clzll(high) : low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// m x 2^e (m > 0, below 2^53) with P significant digits, after the sign.
template <int P>
bool appendExact(char*& out, std::uint64_t m, int e, bool negative) {
    const std::uint64_t limit = static_cast<std::uint64_t>(powers.of[P]);   // 10^P: one digit too many
    // The value lies in [2^b, 2^(b+1)): its decimal exponent k is at least floor(b log10 2), which
    // b * 1233 >> 12 does not exceed; raised until the digits fit.
    const int b = bitLength(m) - 1 + e;
    int k = (b * 1233) >> 12;
    std::uint64_t q;
    bool above, half;   // the remainder against half a unit of the last digit
    for (;;) {
        const int j = P - 1 - k;   // value x 10^j has P digits before the point
        if (j > 30 || j < -30) return false;
        U128 whole, rest = 0, middle = 1;   // the remainder measured against middle
        if (j >= 0) {
            // m x 10^j within 128 bits: 851 / 256 is a little above log2 10.
            if (bitLength(m) + ((j * 851) >> 8) + 1 > 128) return false;
            const U128 scaled = U128{m} * powers.of[j];
            if (e >= 0) {
                if (bitLength(scaled) + e > 128) return false;
                whole = scaled << e;
            } else {
                const int s = -e;
                if (s >= 127) return false;
                whole = scaled >> s;
                rest = scaled & ((U128{1} << s) - 1);
                middle = U128{1} << (s - 1);
            }
            above = rest > middle;
            half = rest == middle;
        } else {
            if (e < 0 || bitLength(m) + e > 128) return false;
            const U128 scaled = U128{m} << e, ten = powers.of[-j];
            whole = scaled / ten;
            rest = scaled % ten;
            above = 2 * rest > ten;
            half = 2 * rest == ten;
        }
        if (whole >= limit) {
            ++k;
            continue;
        }
        q = static_cast<std::uint64_t>(whole);
        break;
    }
    if (above || (half && (q & 1))) ++q;
    if (q == limit) {
        q = limit / 10;
        ++k;
    }
    char digits[P];
    for (int i = P - 1; i >= 0; --i, q /= 10) digits[i] = static_cast<char>('0' + q % 10);
    int kept = P;   // %g leaves out the trailing zeros
    while (kept > 1 && digits[kept - 1] == '0') --kept;
    char* p = out;
    if (negative) *p++ = '-';
    if (k >= -4 && k < P) {
        if (k < 0) {
            *p++ = '0';
            *p++ = '.';
            for (int i = -1; i > k; --i) *p++ = '0';
            for (int i = 0; i < kept; ++i) *p++ = digits[i];
        } else {
            for (int i = 0; i <= k; ++i) *p++ = digits[i];
            if (kept > k + 1) {
                *p++ = '.';
                for (int i = k + 1; i < kept; ++i) *p++ = digits[i];
            }
        }
    } else {
        *p++ = digits[0];
        if (kept > 1) {
            *p++ = '.';
            for (int i = 1; i < kept; ++i) *p++ = digits[i];
        }
        *p++ = 'e';
        *p++ = k < 0 ? '-' : '+';
        const int x = k < 0 ? -k : k;
        if (x >= 100) *p++ = static_cast<char>('0' + x / 100);
        *p++ = static_cast<char>('0' + x / 10 % 10);
        *p++ = static_cast<char>('0' + x % 10);
    }
    out = p;
    return true;
}
}  // namespace numbertext

inline bool appendFloat9(char*& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int field = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (field == 0xFF || (field == 0 && fraction == 0)) return false;
    return numbertext::appendExact<9>(out, field == 0 ? fraction : fraction | 0x800000u,
                                      field == 0 ? -149 : field - 150, bits >> 31);
}

inline bool appendDouble17(char*& out, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    if (field == 0x7FF || (field == 0 && fraction == 0)) return false;
    return numbertext::appendExact<17>(out, field == 0 ? fraction : fraction | (std::uint64_t{1} << 52),
                                       field == 0 ? -1074 : field - 1075, bits >> 63);
}

// Writes the number's text at out, which has room for numberTextLimit characters (no terminating
// zero); returns the end of what it wrote.
inline char* appendNumber(char* out, double value, int digits) {
    if (std::isnan(value)) {
        const char* nan = std::signbit(value) ? "-nan" : "nan";
        const std::size_t length = std::strlen(nan);
        std::memcpy(out, nan, length);
        return out + length;
    }
    if (fastNumberText) {
        if (digits == 9 && static_cast<double>(static_cast<float>(value)) == value &&
            appendFloat9(out, static_cast<float>(value)))
            return out;
        if (digits == 17 && appendDouble17(out, value)) return out;
    }
#ifdef __cpp_lib_to_chars
    return std::to_chars(out, out + numberTextLimit, value, std::chars_format::general, digits).ptr;
#else
    // A C++ library without to_chars for floating point (the browser build's): printf, the same text.
    return out + std::snprintf(out, numberTextLimit, "%.*g", digits, value);
#endif
}

// A whole number in decimal, as printf's %ld; the same contract.
inline char* appendWhole(char* out, long value) { return std::to_chars(out, out + numberTextLimit, value).ptr; }

// Writes the number into text (at most size bytes, with the terminating zero, as snprintf does);
// returns its length.
inline int formatNumber(char* text, std::size_t size, double value, int digits) {
    char number[numberTextLimit];
    const std::size_t length = static_cast<std::size_t>(appendNumber(number, value, digits) - number);
    if (size > 0) {
        const std::size_t kept = length < size ? length : size - 1;
        std::memcpy(text, number, kept);
        text[kept] = '\0';
    }
    return static_cast<int>(length);
}
