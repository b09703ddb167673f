// test_real.cpp -- the conversion of extended-precision values to 16-bit screen integers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "flight/real.h"

namespace {

// The reference: truncation of the exact value, by long division of the whole part.
std::int16_t reference(Extended v) {
    if (!(v >= -9223372036854775808.0L && v < 9223372036854775808.0L)) return INT16_MIN;
    const Extended whole = std::trunc(v);
    const Extended low = std::fmod(whole, 65536.0L);                 // exact, sign of whole
    const long bits = static_cast<long>(low < 0 ? low + 65536.0L : low);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
}

}  // namespace

struct TruncCase {
    Extended value;
    std::int16_t expected;
};

TEST(TruncToInt16, TruncatesTowardZeroAndWrapsSixteenBits) {
    const Extended inf = std::numeric_limits<Extended>::infinity();
    const TruncCase cases[] = {
        {0.0L, 0},          {-0.0L, 0},           {0.5L, 0},          {-0.5L, 0},
        {1.5L, 1},          {-1.5L, -1},          {2.5L, 2},          {-2.5L, -2},
        {119.99999999999999556L, 119},            {-0.999999999L, 0}, {32767.9L, 32767},
        {32768.0L, -32768}, {40000.0L, -25536},   {-32769.0L, 32767}, {65536.5L, 0},
        {4611686018427387903.0L, -1},             {4611686018427387904.0L, 0},
        {-9223372036854775807.0L, 1},             {-9223372036854775808.0L, 0},
        {9223372036854775808.0L, INT16_MIN},
        {inf, INT16_MIN},   {-inf, INT16_MIN},    {std::numeric_limits<Extended>::quiet_NaN(), INT16_MIN},
        {1e4000L, INT16_MIN},
    };
    for (const TruncCase& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(truncToInt16(c.value), c.expected);
        EXPECT_EQ(truncToInt16Slow(c.value), c.expected);
    }
}

TEST(TruncToInt16, FastPathMatchesTheExactTruncationEverywhere) {
    // Whole numbers and their neighbours one unit in the last place away, at every magnitude, and
    // random values: the conversion without a rounding-mode switch must agree with the exact one.
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int exponent = -4; exponent < 64; ++exponent) {
        for (int i = 0; i < 2000; ++i) {
            const Extended base = std::ldexp(Extended{std::floor(unit(random) * 4096.0)}, exponent - 12);
            for (const Extended v : {base, std::nextafter(base, 1e30L), std::nextafter(base, -1e30L),
                                     base + 0.5L, base - 0.5L, std::ldexp(Extended{unit(random)}, exponent)}) {
                ASSERT_EQ(truncToInt16(v), reference(v)) << static_cast<double>(v);
            }
        }
    }
}
