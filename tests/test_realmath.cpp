// test_realmath.cpp -- the view's sine, cosine and arctangent give the same, correctly rounded bits on
// every target, also for arguments where the C library's last bit is wrong. The expected values are
// the exact results rounded to double (from MPFR; the MPFR test in tests/realmath checks many more).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "flight/realmath.h"

namespace {

struct MathCase {
    const char* function;
    double x, expected;
};

const MathCase cases[] = {
    // Where the x86-64 C library rounds the other way.
    {"sin", 0x1.605fdb404536bp+1, 0x1.840ce8c615744p-2},  {"sin", 0x1.acc4136156d7bp-2, 0x1.a058b3840db3bp-2},
    {"sin", 0x1.48d8bc5775904p+2, -0x1.d246418f265d7p-1}, {"sin", 0x1.7571ef9fe0705p+2, -0x1.bba8604d27eb1p-2},
    {"cos", 0x1.23607b36fde0bp+0, 0x1.ad4c9eb021a41p-2},  {"cos", 0x1.18dc0a6adf755p+1, -0x1.2ae9b2f939d3dp-1},
    {"cos", 0x1.0ceec44649ad9p+2, -0x1.f42cfbed6e9ddp-2}, {"cos", 0x1.0d14ee2a33d38p+0, 0x1.fc88ea6d1ccabp-2},
    {"atan", 0x1.dfdb0ac51a14ep-4, 0x1.ddada1e8d3d8p-4},  {"atan", -0x1.68539236c8252p-3, -0x1.64ad10625c9bp-3},
    {"atan", 0x1.96801e11b78a6p-4, 0x1.952c78d21f93p-4},  {"atan", -0x1.d30f9edefa9abp-4, -0x1.d10d6658c414p-4},
    // The view's quarter turns, zero of both signs, the edge of the first-term-only range, a huge angle.
    {"sin", 1.5707963, 0x1.ffffffffffffdp-1}, {"cos", 3.1415926, -0x1.ffffffffffff3p-1},   {"sin", -0.0, -0.0},
    {"cos", 0x1p-27, 1.0},             {"atan", 0.0, 0.0},         {"atan", -0.0, -0.0},
    {"atan", std::numeric_limits<double>::infinity(), 0x1.921fb54442d18p+0},
    {"atan", -1.0, -0x1.921fb54442d18p-1},
};

double call(const char* function, double x) {
    if (std::strcmp(function, "sin") == 0) return realSin(x);
    if (std::strcmp(function, "cos") == 0) return realCos(x);
    return realAtan(x);
}

}  // namespace

TEST(RealMath, CorrectlyRoundedBitsOnEveryTarget) {
    for (const MathCase& c : cases) {
        const double actual = call(c.function, c.x);
        EXPECT_EQ(std::memcmp(&actual, &c.expected, sizeof actual), 0)
            << c.function << "(" << std::hexfloat << c.x << ") = " << actual << ", expected " << c.expected;
    }
}
