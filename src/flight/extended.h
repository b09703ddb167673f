// extended.h -- the x87 80-bit format in software, for processors whose long double is another format.
//
// An Extended holds what an x87 register holds: a sign, a 15-bit biased exponent and a 64-bit
// significand with an explicit integer bit. Every operation gives the bits the x87 gives in its default
// mode (round to nearest, ties to even, 64-bit precision, every exception masked):
//   + - * /, sqrt       correctly rounded; results below 2^-16382 are subnormal, rounded once
//   unary -             flips the sign bit, of a NaN too
//   == != < <= > >=     IEEE comparisons: a NaN is unordered, -0 equals +0
//   from float, double  exact (a signalling NaN comes back quiet); from any integer, exact
//   to float, double    rounded once, to a subnormal or to infinity where the value lies there
// NaNs follow the x87: an invalid operation (inf - inf, 0 * inf, 0 / 0, inf / inf, sqrt of a negative)
// gives the negative quiet NaN with significand 0xC000000000000000; an operation on NaNs returns the
// one with the larger significand (the positive one when they are equal), made quiet.
// Only values these operations produce are handled; the x87's unsupported encodings never arise.
// truncToInt16 for this type is at the end; the one for the native type is in real.h.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

class Extended;

template <class T>
concept ExtendedOperand = std::is_same_v<T, float> || std::is_same_v<T, double> ||
                          (std::is_integral_v<T> && !std::is_same_v<T, bool>);

class Extended {
public:
    Extended() = default;
    constexpr Extended(float value);
    constexpr Extended(double value);
    template <std::integral T>
        requires(!std::is_same_v<T, bool>)
    constexpr Extended(T value);

    constexpr operator float() const;
    constexpr operator double() const;

    // The raw register contents, as the x87 stores them in memory (little-endian, 10 bytes).
    static constexpr Extended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
        Extended e;
        e.sig = significand;
        e.se = signExponent;
        return e;
    }
    constexpr std::uint16_t signExponent() const { return se; }
    constexpr std::uint64_t significand() const { return sig; }

    constexpr Extended operator-() const { return fromBits(se ^ signBit, sig); }
    constexpr Extended operator+() const { return *this; }

    friend constexpr Extended operator+(Extended a, Extended b) { return add(a, b, 0); }
    friend constexpr Extended operator-(Extended a, Extended b) { return add(a, b, signBit); }
    friend constexpr Extended operator*(Extended a, Extended b) { return multiply(a, b); }
    friend constexpr Extended operator/(Extended a, Extended b) { return divide(a, b); }
    friend constexpr std::partial_ordering operator<=>(Extended a, Extended b) { return compare(a, b); }
    friend constexpr bool operator==(Extended a, Extended b) { return compare(a, b) == 0; }

    // Mixed operands convert exactly first, as the x87 loads them.
    template <ExtendedOperand T> friend constexpr Extended operator+(Extended a, T b) { return a + Extended(b); }
    template <ExtendedOperand T> friend constexpr Extended operator+(T a, Extended b) { return Extended(a) + b; }
    template <ExtendedOperand T> friend constexpr Extended operator-(Extended a, T b) { return a - Extended(b); }
    template <ExtendedOperand T> friend constexpr Extended operator-(T a, Extended b) { return Extended(a) - b; }
    template <ExtendedOperand T> friend constexpr Extended operator*(Extended a, T b) { return a * Extended(b); }
    template <ExtendedOperand T> friend constexpr Extended operator*(T a, Extended b) { return Extended(a) * b; }
    template <ExtendedOperand T> friend constexpr Extended operator/(Extended a, T b) { return a / Extended(b); }
    template <ExtendedOperand T> friend constexpr Extended operator/(T a, Extended b) { return Extended(a) / b; }
    template <ExtendedOperand T> friend constexpr std::partial_ordering operator<=>(Extended a, T b) {
        return compare(a, Extended(b));
    }
    template <ExtendedOperand T> friend constexpr bool operator==(Extended a, T b) {
        return compare(a, Extended(b)) == 0;
    }

    constexpr Extended& operator+=(Extended b) { return *this = *this + b; }
    constexpr Extended& operator-=(Extended b) { return *this = *this - b; }
    constexpr Extended& operator*=(Extended b) { return *this = *this * b; }
    constexpr Extended& operator/=(Extended b) { return *this = *this / b; }

    friend constexpr Extended sqrt(Extended a) { return squareRoot(a); }

    static constexpr Extended infinity(bool negative = false) { return fromBits(topExponent | (negative ? signBit : 0), integerBit); }
    // The x87's default NaN, the result of every invalid operation.
    static constexpr Extended indefinite() { return fromBits(signBit | topExponent, integerBit | quietBit); }

private:
    __extension__ typedef unsigned __int128 Wide;

    static constexpr std::uint16_t signBit = 0x8000;
    static constexpr std::uint16_t topExponent = 0x7FFF;   // infinities and NaNs
    static constexpr int bias = 16383;
    static constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t quietBit = std::uint64_t{1} << 62;

    std::uint64_t sig;   // the significand, integer bit on top
    std::uint16_t se;    // the sign (bit 15) and the biased exponent

    constexpr bool negative() const { return se & signBit; }
    constexpr int exponent() const { return se & topExponent; }
    constexpr bool isNaN() const { return exponent() == topExponent && (sig << 1) != 0; }
    constexpr bool isInfinite() const { return exponent() == topExponent && (sig << 1) == 0; }
    constexpr bool isZero() const { return exponent() != topExponent && sig == 0; }
    // The exponent that scales the significand: a subnormal's is 1, like the smallest normal's.
    constexpr int scale() const { return exponent() == 0 ? 1 : exponent(); }

    static constexpr Extended zero(bool negative) { return fromBits(negative ? signBit : 0, 0); }

    static constexpr int leadingZeros(Wide x) {
        const auto high = std::uint64_t(x >> 64);
        return high ? std::countl_zero(high) : 64 + std::countl_zero(std::uint64_t(x));
    }

    // x >> n with every bit shifted out gathered into the lowest bit, so rounding still sees it.
    static constexpr Wide shiftRightSticky(Wide x, int n) {
        if (n <= 0) return x;
        if (n >= 128) return x != 0;
        return (x >> n) | Wide((x << (128 - n)) != 0);
    }

    // Rounds the nonzero value wide * 2^(exponent - bias - 127) to the format: to nearest, ties to even,
    // to a subnormal below 2^-16382 and to infinity above the largest finite value.
    static constexpr Extended roundAndPack(bool negative, int exponent, Wide wide) {
        const int shift = leadingZeros(wide);
        wide <<= shift;
        exponent -= shift;
        const bool subnormal = exponent <= 0;
        if (subnormal) wide = shiftRightSticky(wide, 1 - exponent);
        std::uint64_t kept = std::uint64_t(wide >> 64);
        const std::uint64_t rest = std::uint64_t(wide);
        const bool up = rest > integerBit || (rest == integerBit && (kept & 1));
        const std::uint16_t sign = negative ? signBit : 0;
        if (subnormal) {
            kept += up;   // may reach 2^63: the smallest normal value
            return fromBits(sign | (kept >> 63), kept);
        }
        if (up && ++kept == 0) {
            kept = integerBit;
            ++exponent;
        }
        if (exponent >= topExponent) return infinity(negative);
        return fromBits(sign | std::uint16_t(exponent), kept);
    }

    static constexpr Extended propagateNaN(Extended a, Extended b) {
        Extended r = a.isNaN() ? a : b;
        if (a.isNaN() && b.isNaN()) {
            if (b.sig > a.sig || (b.sig == a.sig && !b.negative())) r = b;
        }
        r.sig |= quietBit;
        return r;
    }

    // a + b, or a - b when flip is the sign bit. Two normal operands take a path with few branches,
    // since the signs and the order of the magnitudes are unpredictable.
    static constexpr Extended add(Extended a, Extended b, std::uint16_t flip) {
        const int ea = a.exponent(), eb = b.exponent();
        if (ea - 1u < topExponent - 1u && eb - 1u < topExponent - 1u) {
            b.se ^= flip;
            const bool swapped = ea < eb || (ea == eb && a.sig < b.sig);
            const Extended larger = swapped ? b : a, smaller = swapped ? a : b;
            const int distance = larger.exponent() - smaller.exponent();
            const Wide high = Wide{larger.sig} << 63;   // one bit of room above for a carry
            const Wide low = distance < 64 ? Wide{smaller.sig} << (63 - distance)
                                           : shiftRightSticky(Wide{smaller.sig} << 63, distance);
            const Wide mask = Wide(0) - Wide(((larger.se ^ smaller.se) & signBit) != 0);
            const Wide sum = high + ((low ^ mask) - mask);   // high - low for opposite signs
            if (sum == 0) return zero(false);                 // exact cancellation gives +0
            const int shift = leadingZeros(sum);
            const int exponent = larger.exponent() + 1 - shift;
            if (exponent > 0) return roundNormal(larger.se & signBit, exponent, sum << shift);
            return roundAndPack(larger.negative(), larger.exponent() + 1, sum);
        }
        if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
        b.se ^= flip;
        return addSpecial(a, b);
    }

    // Either is zero, subnormal or infinite; neither is NaN.
    static constexpr Extended addSpecial(Extended a, Extended b) {
        if (a.isInfinite() || b.isInfinite()) {
            if (a.isInfinite() && b.isInfinite() && a.negative() != b.negative()) return indefinite();
            return a.isInfinite() ? a : b;
        }
        if (b.sig == 0) return a.sig == 0 ? zero(a.negative() && b.negative()) : a;
        if (a.sig == 0) return b;
        // The larger magnitude first, chosen without a branch (the order is unpredictable).
        const bool swapped = a.scale() < b.scale() || (a.scale() == b.scale() && a.sig < b.sig);
        const Extended first = swapped ? b : a, second = swapped ? a : b;
        a = first;
        b = second;
        const int distance = a.scale() - b.scale();
        const Wide larger = Wide{a.sig} << 63;   // one bit of room above for a carry
        const Wide smaller = distance < 64 ? Wide{b.sig} << (63 - distance) : shiftRightSticky(Wide{b.sig} << 63, distance);
        if (a.negative() == b.negative()) {
            const Wide sum = larger + smaller;   // top bit 126 or 127
            if (a.exponent() != 0) {
                return sum >> 127 ? roundNormal(a.se & signBit, a.exponent() + 1, sum)
                                  : roundNormal(a.se & signBit, a.exponent(), sum << 1);
            }
            return roundAndPack(a.negative(), a.scale() + 1, sum);
        }
        const Wide difference = larger - smaller;
        if (difference == 0) return zero(false);   // exact cancellation gives +0
        return roundAndPack(a.negative(), a.scale() + 1, difference);
    }

    // Rounds wide * 2^(exponent - bias - 127), whose top bit (bit 127) is set, when the result is normal.
    static constexpr Extended roundNormal(std::uint16_t sign, int exponent, Wide wide) {
        std::uint64_t kept = std::uint64_t(wide >> 64);
        const std::uint64_t rest = std::uint64_t(wide);
        kept += (rest > integerBit) | ((rest == integerBit) & kept);   // no branch: either way is as likely
        if (kept == 0) {                                                // carried out of the top
            kept = integerBit;
            ++exponent;
        }
        if (exponent >= topExponent) return fromBits(sign | topExponent, integerBit);
        return fromBits(sign | std::uint16_t(exponent), kept);
    }

    static constexpr Extended multiply(Extended a, Extended b) {
        const int ea = a.exponent(), eb = b.exponent();
        const std::uint16_t sign = (a.se ^ b.se) & signBit;
        if (ea - 1u < topExponent - 1u && eb - 1u < topExponent - 1u) {   // both normal: the common case
            const Wide product = Wide{a.sig} * b.sig;                      // top bit 126 or 127
            const int below = 1 - int(product >> 127);                     // no branch: either is as likely
            const int exponent = ea + eb - bias + 1 - below;
            if (exponent > 0) return roundNormal(sign, exponent, product << below);
        }
        if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
        const bool negative = a.negative() != b.negative();
        if (a.isInfinite() || b.isInfinite()) {
            if (a.isZero() || b.isZero()) return indefinite();
            return infinity(negative);
        }
        if (a.sig == 0 || b.sig == 0) return zero(negative);
        return roundAndPack(negative, a.scale() + b.scale() - bias + 1, Wide{a.sig} * b.sig);
    }

    static constexpr Extended divide(Extended a, Extended b) {
        if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
        const bool negative = a.negative() != b.negative();
        if (a.isInfinite()) return b.isInfinite() ? indefinite() : infinity(negative);
        if (b.isInfinite()) return zero(negative);
        if (b.sig == 0) return a.sig == 0 ? indefinite() : infinity(negative);
        if (a.sig == 0) return zero(negative);
        const int shiftA = std::countl_zero(a.sig), shiftB = std::countl_zero(b.sig);
        const std::uint64_t dividend = a.sig << shiftA, divisor = b.sig << shiftB;
        // 2^64 dividend / divisor lies in (2^63, 2^65); one more step gives the bit below it exactly.
        const Wide numerator = Wide{dividend} << 64;
        Wide quotient = numerator / divisor;
        Wide remainder = (numerator - quotient * divisor) << 1;
        quotient <<= 1;
        if (remainder >= divisor) {
            quotient |= 1;
            remainder -= divisor;
        }
        const Wide wide = (quotient << 62) | Wide(remainder != 0);
        return roundAndPack(negative, (a.scale() - shiftA) - (b.scale() - shiftB) + bias, wide);
    }

    static constexpr Extended squareRoot(Extended a) {
        if (a.isNaN()) return propagateNaN(a, a);
        if (a.sig == 0) return a;
        if (a.negative()) return indefinite();
        if (a.isInfinite()) return a;
        const int shift = std::countl_zero(a.sig);
        const int power = a.scale() - shift - bias - 63;   // a = significand * 2^power
        const int extra = (power & 1) ? 63 : 64;           // makes the power even
        Wide rest = Wide{a.sig << shift} << extra;         // in [2^126, 2^128)
        // Digit by digit: root = floor(sqrt(rest)), remainder = rest - root^2.
        Wide root = 0, remainder = 0;
        for (int i = 0; i < 64; ++i) {
            remainder = (remainder << 2) | (rest >> 126);
            rest <<= 2;
            const Wide trial = (root << 2) | 1;
            root <<= 1;
            if (remainder >= trial) {
                remainder -= trial;
                root |= 1;
            }
        }
        // The root is never halfway between two values; it lies above root + 1/2 when the remainder
        // exceeds the root. It never carries out: rest < (2^64 - 1/2)^2.
        const std::uint64_t rounded = std::uint64_t(root) + (remainder > root);
        return fromBits(std::uint16_t((power - extra) / 2 + 63 + bias), rounded);
    }

    static constexpr std::partial_ordering compare(Extended a, Extended b) {
        if (a.isNaN() || b.isNaN()) return std::partial_ordering::unordered;
        if (a.isZero() && b.isZero()) return std::partial_ordering::equivalent;
        if (a.negative() != b.negative()) {
            return a.negative() ? std::partial_ordering::less : std::partial_ordering::greater;
        }
        // Sign and magnitude: the exponent then the significand orders subnormals and normals alike.
        const Wide keyA = (Wide{std::uint16_t(a.exponent())} << 64) | a.sig;
        const Wide keyB = (Wide{std::uint16_t(b.exponent())} << 64) | b.sig;
        if (keyA == keyB) return std::partial_ordering::equivalent;
        return (keyA < keyB) != a.negative() ? std::partial_ordering::less : std::partial_ordering::greater;
    }

    // An IEEE binary format with the given precision (integer bit included) to this one, exactly.
    template <class Binary, class Bits, int precision>
    static constexpr Extended fromBinary(Binary value) {
        constexpr int fractionBits = precision - 1;
        constexpr int exponentBits = int(sizeof(Bits)) * 8 - 1 - fractionBits;
        constexpr int top = (1 << exponentBits) - 1;
        constexpr int binaryBias = top / 2;
        const auto bits = __builtin_bit_cast(Bits, value);
        const bool negative = bits >> (sizeof(Bits) * 8 - 1);
        const int field = int(bits >> fractionBits) & top;
        const std::uint64_t fraction = bits & ((Bits{1} << fractionBits) - 1);
        const auto sign = std::uint16_t(unsigned(negative) << 15);   // no branch: signs are unpredictable
        if (field == top) {
            if (fraction == 0) return infinity(negative);
            return fromBits(sign | topExponent, integerBit | quietBit | (fraction << (63 - fractionBits)));
        }
        if (field == 0) {
            if (fraction == 0) return zero(negative);
            const int shift = std::countl_zero(fraction);   // a subnormal becomes a normal value here
            return fromBits(sign | std::uint16_t(bias + 63 - (binaryBias - 1 + fractionBits) - shift),
                            fraction << shift);
        }
        return fromBits(sign | std::uint16_t(field - binaryBias + bias),
                        (fraction | (std::uint64_t{1} << fractionBits)) << (63 - fractionBits));
    }

    template <std::integral T>
    static constexpr Extended fromInteger(T value) {
        const bool negative = value < 0;
        const std::uint64_t magnitude = negative ? std::uint64_t{0} - std::uint64_t(value) : std::uint64_t(value);
        if (magnitude == 0) return zero(false);
        const int shift = std::countl_zero(magnitude);
        return fromBits((negative ? signBit : 0) | std::uint16_t(bias + 63 - shift), magnitude << shift);
    }

    // This value rounded once to an IEEE binary format, returned as its bits.
    template <int precision, int exponentBits>
    constexpr std::uint64_t toBinary() const {
        constexpr int fractionBits = precision - 1;
        constexpr int top = (1 << exponentBits) - 1;
        constexpr int binaryBias = top / 2;
        const std::uint64_t sign = std::uint64_t(negative()) << (fractionBits + exponentBits);
        const int normalField = exponent() - bias + binaryBias;
        if (exponent() != 0 && normalField > 0 && normalField < top) {   // normal in both: the common case
            std::uint64_t kept = sig >> (63 - fractionBits);                // integer bit included
            const std::uint64_t rest = sig << (fractionBits + 1);           // the bits dropped, on top
            kept += (rest > integerBit) | ((rest == integerBit) & kept);
            return sign | ((std::uint64_t(normalField - 1) << fractionBits) + kept);
        }
        const std::uint64_t infinite = sign | (std::uint64_t(top) << fractionBits);
        if (isNaN()) return infinite | (((sig | quietBit) >> (63 - fractionBits)) & ((std::uint64_t{1} << fractionBits) - 1));
        if (isInfinite()) return infinite;
        if (sig == 0) return sign;
        const int shift = std::countl_zero(sig);
        int field = scale() - shift - bias + binaryBias;   // of the value's leading bit
        if (field >= top) return infinite;
        int drop = 63 - fractionBits;
        if (field <= 0) {                                  // subnormal in the narrower format
            drop += 1 - field;
            field = 0;
        }
        const Wide wide = shiftRightSticky(Wide{sig << shift} << 64, drop);
        std::uint64_t kept = std::uint64_t(wide >> 64);
        const std::uint64_t rest = std::uint64_t(wide);
        kept += rest > integerBit || (rest == integerBit && (kept & 1));
        // A carry out of the significand steps the exponent, up to infinity at the top.
        if (field == 0) return sign | kept;
        return sign | ((std::uint64_t(field - 1) << fractionBits) + kept);
    }
};

// Defined here, once the class is complete, so that every compiler can evaluate them in constants.
constexpr Extended::Extended(float value) : Extended(fromBinary<float, std::uint32_t, 24>(value)) {}
constexpr Extended::Extended(double value) : Extended(fromBinary<double, std::uint64_t, 53>(value)) {}
template <std::integral T>
    requires(!std::is_same_v<T, bool>)
constexpr Extended::Extended(T value) : Extended(fromInteger(value)) {}
constexpr Extended::operator float() const { return __builtin_bit_cast(float, std::uint32_t(toBinary<24, 8>())); }
constexpr Extended::operator double() const { return __builtin_bit_cast(double, toBinary<53, 11>()); }

static_assert(sizeof(Extended) == 16 && std::is_trivially_copyable_v<Extended>);

// Truncates toward zero and keeps the low 16 bits as a signed value (so 40000 becomes -25536). A value
// that is NaN, infinite or outside the 64-bit integer range becomes -32768, as with the native type.
constexpr std::int16_t truncToInt16(Extended value) {
    const int exponent = value.signExponent() & 0x7FFF;
    const bool negative = value.signExponent() & 0x8000;
    const std::uint64_t significand = value.significand();
    if (exponent == 0x7FFF) return INT16_MIN;
    const int power = exponent - 16383;                    // of the integer bit
    if (power < 0) return 0;
    if (power >= 63) return negative && power == 63 && significand == (std::uint64_t{1} << 63) ? 0 : INT16_MIN;
    const auto low = std::uint16_t(significand >> (63 - power));
    return std::int16_t(negative ? std::uint16_t(-low) : low);
}
