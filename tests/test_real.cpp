// test_real.cpp -- the conversion of extended-precision values to 16-bit screen integers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "flight/real.h"
#include "tests/extended_bits.h"

namespace {

// The reference: truncation of the exact value, by long division of the whole part.
std::int16_t reference(Extended value) {
    const long double v = exactLongDouble(value);
    if (!(v >= -9223372036854775808.0L && v < 9223372036854775808.0L)) return INT16_MIN;
    const long double whole = std::trunc(v);
    const long double low = std::fmod(whole, 65536.0L);                 // exact, sign of whole
    const long bits = static_cast<long>(low < 0 ? low + 65536.0L : low);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
}

// The neighbour one unit in the last place further from zero, or nearer to it.
Extended awayFromZero(Extended v) {
    const ExtendedBits b = bitsOf(v);
    if (b.significand == ~std::uint64_t{0}) return extendedFromBits(b.signExponent + 1, std::uint64_t{1} << 63);
    return extendedFromBits(b.signExponent, b.significand + 1);
}
Extended towardZero(Extended v) {
    const ExtendedBits b = bitsOf(v);
    if (b.significand == std::uint64_t{1} << 63) return extendedFromBits(b.signExponent - 1, ~std::uint64_t{0});
    return extendedFromBits(b.signExponent, b.significand - 1);
}

}  // namespace

struct TruncCase {
    Extended value;
    std::int16_t expected;
};

TEST(TruncToInt16, TruncatesTowardZeroAndWrapsSixteenBits) {
    const Extended inf = std::numeric_limits<double>::infinity();
    const Extended huge = Extended{1e300} * 1e300 * 1e300;   // beyond every double
    const TruncCase cases[] = {
        {0.0, 0},          {-0.0, 0},           {0.5, 0},          {-0.5, 0},
        {1.5, 1},          {-1.5, -1},          {2.5, 2},          {-2.5, -2},
        {Extended{120} - std::ldexp(1.0, -52), 119},              {-0.999999999, 0}, {32767.9, 32767},
        {32768.0, -32768}, {40000.0, -25536},   {-32769.0, 32767}, {65536.5, 0},
        {INT64_C(4611686018427387903), -1},     {INT64_C(4611686018427387904), 0},
        {INT64_C(-9223372036854775807), 1},     {INT64_MIN, 0},
        {9223372036854775808.0, INT16_MIN},
        {inf, INT16_MIN},  {-inf, INT16_MIN},   {std::numeric_limits<double>::quiet_NaN(), INT16_MIN},
        {huge, INT16_MIN}, {-huge, INT16_MIN},  {Extended{1e-300} * 1e-300 * 1e-300, 0},
    };
    for (const TruncCase& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(truncToInt16(c.value), c.expected);
        EXPECT_EQ(reference(c.value), c.expected);
#if AEROVANT_EXTENDED_IS_NATIVE
        EXPECT_EQ(truncToInt16Slow(c.value), c.expected);
        EXPECT_EQ(truncToInt16Rounding(c.value), c.expected);
        if (hasTruncatingStore) {
            EXPECT_EQ(truncToInt16Store(c.value), c.expected);
        }
#endif
    }
}

TEST(TruncToInt16, FastPathMatchesTheExactTruncationEverywhere) {
    // Whole numbers and their neighbours one unit in the last place away, at every magnitude, and
    // random values: the conversion must agree with the exact one.
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int exponent = -4; exponent < 64; ++exponent) {
        for (int i = 0; i < 2000; ++i) {
            const Extended base =
                Extended(static_cast<std::int64_t>(std::floor(unit(random) * 4096.0))) * powerOfTwo(exponent - 12);
            const Extended random_value = Extended{unit(random)} * powerOfTwo(exponent);
            if (base == 0) {
                ASSERT_EQ(truncToInt16(random_value), reference(random_value)) << static_cast<double>(random_value);
                continue;
            }
            for (const Extended v : {base, awayFromZero(base), towardZero(base), base + 0.5, base - 0.5, random_value}) {
                ASSERT_EQ(truncToInt16(v), reference(v)) << static_cast<double>(v);
#if AEROVANT_EXTENDED_IS_NATIVE
                // Both ways of the native conversion, whichever this processor uses.
                ASSERT_EQ(truncToInt16Rounding(v), reference(v)) << static_cast<double>(v);
                if (hasTruncatingStore) {
                    ASSERT_EQ(truncToInt16Store(v), reference(v)) << static_cast<double>(v);
                }
#endif
            }
        }
    }
}
