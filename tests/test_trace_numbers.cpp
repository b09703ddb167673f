// test_trace_numbers.cpp -- the numbers of a trace (tools/numbertext.h): the text printf's %.*g gives,
// byte for byte, by the fast integer path and by to_chars, over the values that matter and many random ones.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tools/numbertext.h"

namespace {

std::string written(double value, int digits, bool fast) {
    const bool was = fastNumberText;
    fastNumberText = fast;
    char text[numberTextLimit];
    const std::string out(text, appendNumber(text, value, digits));
    fastNumberText = was;
    return out;
}

// The trace's former formatting: the C library's %.*g, NaN by its sign.
std::string printed(double value, int digits) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

void expectSame(double value, int digits) {
    const std::string want = printed(value, digits);
    EXPECT_EQ(written(value, digits, true), want) << std::hexfloat << value << " with " << digits << " digits";
    EXPECT_EQ(written(value, digits, false), want) << std::hexfloat << value << " with " << digits << " digits";
}

}  // namespace

TEST(TraceNumbers, TheValuesThatMatterAreWrittenAsPrintfWritesThem) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double doubles[] = {
        nan, -nan, inf, -inf, 0.0, -0.0, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN,
        std::nextafter(DBL_MIN, 0.0), 1.0, -1.0, 0.1, 1.0 / 3, 2.0 / 3, 0.0001, 0.00009999999999999999,
        1e16, 1e17, 99999999999999999.0, 123456789012345678.0, std::ldexp(1.0, 74), std::ldexp(1.0, 73) * 3,
        1e-6, 9.999999999999999e-7, 1e-300, 1e300,
        // Ties at the last of 17 digits (exact values with 18): half to even, either way.
        1000000000000000.25, 1000000000000000.75, -1000000000000000.25, 1.00000000000000025e15 + 0.5,
        0.3, 0.7, 0.5, 1.5, 2.5, 60.0 / 7, 0.002, 0.0011, 4.9e-324,
    };
    for (double v : doubles) expectSame(v, 17);
    const float floats[] = {
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.0f, -0.0f,
        FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, std::nextafter(FLT_MIN, 0.0f), 1e-21f, 9.99e-22f, 1e30f,
        9.99e29f, 0.1f, -0.1f, 1.0f / 3, 4.6f, -3.9851f, 0.0149f, 100000000.0f, 999999999.0f, 1e9f,
        123456789.0f, 0.0001f, 0.000099999f, 1e-5f, 16777215.0f, 16777216.0f,
        // Ties at the ninth digit (exact values with ten): half to even, either way.
        1000000.125f, 1000000.375f, -1000000.125f, 1000000.625f, 0.5f, 2.5f,
    };
    for (float v : floats) {
        expectSame(v, 9);
        expectSame(v, 17);
    }
}

TEST(TraceNumbers, RandomFloatsAndDoublesAreWrittenAsToCharsWritesThem) {
    std::mt19937_64 random(20270104);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t bits = random();
        float f;
        const std::uint32_t low = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &low, sizeof f);
        double d;
        if (i % 2) {
            std::memcpy(&d, &bits, sizeof d);
        } else {
            // Near the trace's own magnitudes, where the fast path serves.
            d = std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(random() % 100));
        }
        ASSERT_EQ(written(f, 9, true), written(f, 9, false)) << std::hexfloat << f;
        ASSERT_EQ(written(d, 17, true), written(d, 17, false)) << std::hexfloat << d;
        if (i % 64 == 0) {
            ASSERT_EQ(written(f, 9, true), printed(f, 9)) << std::hexfloat << f;
            ASSERT_EQ(written(d, 17, true), printed(d, 17)) << std::hexfloat << d;
        }
    }
}

// formatNumber keeps snprintf's contract: the length it needs, the text cut to the room given.
TEST(TraceNumbers, FormatNumberCutsAsSnprintfDoes) {
    char text[8];
    EXPECT_EQ(formatNumber(text, sizeof text, 0.1, 17), 19);
    EXPECT_STREQ(text, "0.10000");
    EXPECT_EQ(formatNumber(text, 0, 1.5, 17), 3);
    EXPECT_EQ(formatNumber(text, sizeof text, -std::numeric_limits<double>::quiet_NaN(), 9), 4);
    EXPECT_STREQ(text, "-nan");
}
