// test_extended_differential.cpp -- the software Extended against the x87 itself, bit for bit, over
// millions of random operands drawn where soft floating point breaks. Runs where long double is the
// x87 format (in the native and the portable build alike). AEROVANT_DIFF_SAMPLES sets the count per
// operation; the seed and the count are printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "flight/extended.h"

#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64

namespace {

long double hardware(Extended e) {
    long double x = 0;
    const std::uint64_t significand = e.significand();
    const std::uint16_t signExponent = e.signExponent();
    std::memcpy(&x, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &signExponent, 2);
    return x;
}

Extended software(long double x) {
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, &x, 8);
    std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    return Extended::fromBits(signExponent, significand);
}

bool same(long double expected, Extended actual) {
    const Extended e = software(expected);
    return e.signExponent() == actual.signExponent() && e.significand() == actual.significand();
}

long samples() {
    const char* text = std::getenv("AEROVANT_DIFF_SAMPLES");
    if (text) return std::atol(text);
#if defined(__SANITIZE_ADDRESS__)
    return 200000;   // the same draws, fewer of them, under the sanitizers
#else
    return 2000000;
#endif
}

// Draws x87 values where soft floating point goes wrong: every exponent, the edges of the range and of
// float and double (overflow and underflow on storing), subnormals, significands with long runs of
// ones or zeros and exact halfway points for float and double, infinities, NaNs (quiet and
// signalling), zeros of both signs.
class Operands {
public:
    explicit Operands(std::uint64_t seed) : random_(seed) {}

    Extended next() {
        std::uint64_t significand = random_();
        int exponent;
        switch (random_() % 8) {
        case 0: exponent = static_cast<int>(random_() % 0x7FFF); break;                      // anywhere
        case 1: exponent = 16383 + static_cast<int>(random_() % 130) - 65; break;            // near 1
        case 2: exponent = static_cast<int>(random_() % 70); break;                          // subnormal edge
        case 3: exponent = 0x7FFE - static_cast<int>(random_() % 70); break;                 // overflow edge
        case 4: exponent = 16383 - 1022 - 60 + static_cast<int>(random_() % 130); break;     // double's bottom
        case 5: exponent = 16383 + 1023 - 5 + static_cast<int>(random_() % 10); break;       // double's top
        case 6: exponent = 16383 - 126 - 30 + static_cast<int>(random_() % 60); break;       // float's bottom
        default: exponent = 16383 + 127 - 5 + static_cast<int>(random_() % 10); break;       // float's top
        }
        switch (random_() % 8) {
        case 0: significand &= ~std::uint64_t{0} << (random_() % 64); break;                 // trailing zeros
        case 1: significand |= ~std::uint64_t{0} >> (random_() % 64); break;                 // trailing ones
        case 2: significand = (significand & ~std::uint64_t{0x7FF}) | 0x400; break;          // double halfway
        case 3: significand = (significand & ~((std::uint64_t{1} << 40) - 1)) | (std::uint64_t{1} << 39); break;
        default: break;
        }
        if (exponent == 0) significand &= ~(std::uint64_t{1} << 63);
        else significand |= std::uint64_t{1} << 63;
        switch (random_() % 64) {
        case 0: exponent = 0; significand = 0; break;                                        // zero
        case 1: exponent = 0x7FFF; significand = std::uint64_t{1} << 63; break;              // infinity
        case 2: exponent = 0x7FFF; significand |= std::uint64_t{3} << 62; break;             // quiet NaN
        case 3: exponent = 0x7FFF; significand = (std::uint64_t{1} << 63) | (1 + (significand >> 3)); break;
        default: break;
        }
        return Extended::fromBits(static_cast<std::uint16_t>(exponent | (random_() & 1) << 15), significand);
    }

    // A second operand: independent, or close to the first (cancellation, equal exponents, the same
    // value of either sign, one unit in the last place away).
    Extended partner(Extended a) {
        switch (random_() % 4) {
        case 0: return Extended::fromBits(a.signExponent() ^ static_cast<std::uint16_t>((random_() & 1) << 15),
                                          a.significand() ^ (random_() % 4));
        case 1: {   // a nearby exponent, the same significand
            const auto signExponent = static_cast<std::uint16_t>(a.signExponent() ^ random_() % 4);
            const std::uint64_t integerBit = (signExponent & 0x7FFF) ? std::uint64_t{1} << 63 : 0;
            return Extended::fromBits(signExponent, (a.significand() & ~(std::uint64_t{1} << 63)) | integerBit);
        }
        default: return next();
        }
    }

    std::uint64_t bits() { return random_(); }

private:
    std::mt19937_64 random_;
};

constexpr std::uint64_t seed = 0xAE80'0087'2026;

struct Mismatch {
    long count = 0;
    void report(const char* what, Extended a, Extended b) {
        if (++count <= 3) {
            ADD_FAILURE() << what << std::hex << " a = " << a.signExponent() << ":" << a.significand()
                          << " b = " << b.signExponent() << ":" << b.significand();
        }
    }
};

}  // namespace

TEST(ExtendedDifferential, ArithmeticMatchesTheX87BitForBit) {
    const long n = samples();
    std::printf("differential arithmetic: seed %#llx, %ld operand pairs per operation\n",
                static_cast<unsigned long long>(seed), n);
    Operands operands(seed);
    Mismatch add, subtract, multiply, divide, root, negate, compare;
    for (long i = 0; i < n; ++i) {
        const Extended a = operands.next(), b = operands.partner(a);
        volatile long double va = hardware(a), vb = hardware(b);   // kept from being folded
        const long double x = va, y = vb;
        if (!same(x + y, a + b)) add.report("+", a, b);
        if (!same(x - y, a - b)) subtract.report("-", a, b);
        if (!same(x * y, a * b)) multiply.report("*", a, b);
        if (!same(x / y, a / b)) divide.report("/", a, b);
        if (!same(std::sqrt(x), sqrt(a))) root.report("sqrt", a, a);
        if (!same(-x, -a)) negate.report("negate", a, a);
        if ((x == y) != (a == b) || (x != y) != (a != b) || (x < y) != (a < b) || (x <= y) != (a <= b) ||
            (x > y) != (a > b) || (x >= y) != (a >= b))
            compare.report("compare", a, b);
    }
    EXPECT_EQ(add.count + subtract.count + multiply.count + divide.count + root.count + negate.count + compare.count, 0);
}

TEST(ExtendedDifferential, ConversionsMatchTheX87BitForBit) {
    const long n = samples();
    std::printf("differential conversions: seed %#llx, %ld values per conversion\n",
                static_cast<unsigned long long>(seed), n);
    Operands operands(seed + 1);
    Mismatch toDouble, toFloat, fromDouble, fromFloat, fromInteger, toInt16;
    for (long i = 0; i < n; ++i) {
        const Extended a = operands.next();
        volatile long double va = hardware(a);
        const long double x = va;
        // Stored once: to double and to float, including overflow to infinity and underflow.
        const volatile double hd = static_cast<double>(x);
        const volatile float hf = static_cast<float>(x);
        const double sd = a;
        const float sf = a;
        const double hdv = hd;
        const float hfv = hf;
        if (std::memcmp(&hdv, &sd, sizeof sd) != 0) toDouble.report("to double", a, a);
        if (std::memcmp(&hfv, &sf, sizeof sf) != 0) toFloat.report("to float", a, a);

        // Loaded from any double and float bit pattern: subnormals, signalling NaNs, infinities.
        const std::uint64_t bits = operands.bits();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if ((bits & 7) == 0) d = std::ldexp(static_cast<double>(static_cast<std::int64_t>(bits >> 12)), -1074);
        float f;
        const auto fbits = static_cast<std::uint32_t>(bits >> 17);
        std::memcpy(&f, &fbits, sizeof f);
        const volatile double vd = d;
        const volatile float vf = f;
        if (!same(static_cast<long double>(vd), Extended(d))) fromDouble.report("from double", Extended(d), Extended(d));
        if (!same(static_cast<long double>(vf), Extended(f))) fromFloat.report("from float", Extended(f), Extended(f));

        // Integers of every width, the extremes included.
        const auto i64 = static_cast<std::int64_t>(bits >> (bits % 64));
        const volatile std::int64_t vi64 = (bits & 0xF) == 0 ? INT64_MIN : i64;
        const volatile std::uint64_t vu64 = bits;
        const volatile std::int32_t vi32 = static_cast<std::int32_t>(bits);
        const volatile std::int16_t vi16 = static_cast<std::int16_t>(bits);
        if (!same(static_cast<long double>(vi64), Extended(std::int64_t{vi64})) ||
            !same(static_cast<long double>(vu64), Extended(std::uint64_t{vu64})) ||
            !same(static_cast<long double>(vi32), Extended(std::int32_t{vi32})) ||
            !same(static_cast<long double>(vi16), Extended(std::int16_t{vi16})))
            fromInteger.report("from integer", a, a);

        // The screen conversion: truncation of the exact value, the low 16 bits, -32768 outside.
        const bool inRange = x >= -9223372036854775808.0L && x < 9223372036854775808.0L;
        const std::int16_t expected =
            inRange ? static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(x))) : INT16_MIN;
        if (truncToInt16(a) != expected) toInt16.report("truncToInt16", a, a);
    }
    EXPECT_EQ(toDouble.count + toFloat.count + fromDouble.count + fromFloat.count + fromInteger.count + toInt16.count, 0);
}

#else

TEST(ExtendedDifferential, NeedsTheX87) { GTEST_SKIP() << "long double is not the x87 format here"; }

#endif
