// test_flight_vec3.cpp -- length, cross product and normalisation of Vec3.
#include <gtest/gtest.h>

#include <cmath>

#include "flight/vec3.h"

namespace {

void expectVec(const Vec3& actual, float x, float y, float z) {
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
}

// The length as a plain double evaluation would give it: every partial sum rounded to a double.
double doubleOnlyLength(const Vec3& v) {
    double sum = static_cast<double>(v.x) * v.x;
    sum += static_cast<double>(v.y) * v.y;
    sum += static_cast<double>(v.z) * v.z;
    return std::sqrt(sum);
}

}  // namespace

TEST(VecLength, ExactForAPythagoreanTriple) {
    EXPECT_EQ(vecLength(Vec3{3, 4, 0}), 5.0);
    EXPECT_EQ(vecLength(Vec3{0, 0, -2}), 2.0);
    EXPECT_EQ(vecLength(Vec3{0, 0, 0}), 0.0);
}

// The sum of squares is carried in extended precision and rounded to a double once, not after each
// addition: for (0.12, 0.007, 1) the two differ in the last bit of the length (both values checked
// with exact rational arithmetic).
TEST(VecLength, SumOfSquaresRoundedOnce) {
    const Vec3 v{0.12f, 0.007f, 1.0f};
    EXPECT_EQ(vecLength(v), 0x1.01d7c44be7b97p+0);
    EXPECT_EQ(doubleOnlyLength(v), 0x1.01d7c44be7b96p+0);
}

TEST(VecCross, AxesAndAntisymmetry) {
    struct CrossCase { Vec3 a, b, expected; };
    const CrossCase cases[] = {
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, 0, 0}, {4, 0, 0}, {0, 0, 0}},
    };
    for (const CrossCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.a.x << "," << c.a.y << "," << c.a.z << ") x ("
                                        << c.b.x << "," << c.b.y << "," << c.b.z << ")");
        Vec3 out{9, 9, 9};
        vecCross(c.a, c.b, out);
        expectVec(out, c.expected.x, c.expected.y, c.expected.z);
        vecCross(c.b, c.a, out);
        expectVec(out, -c.expected.x, -c.expected.y, -c.expected.z);
    }
}

TEST(VecNormalize, UnitResultsAndInPlace) {
    Vec3 out{};
    vecNormalize(Vec3{0, 0.01f, 0}, out);
    expectVec(out, 0, 1, 0);

    vecNormalize(Vec3{3, 0, -4}, out);
    expectVec(out, 0.6f, 0, -0.8f);

    // dst may be src: the length is taken before any component is overwritten.
    const Vec3 original{0.1f, 0.01f, -0.0099f};
    Vec3 separate{};
    vecNormalize(original, separate);
    Vec3 inPlace = original;
    vecNormalize(inPlace, inPlace);
    expectVec(inPlace, separate.x, separate.y, separate.z);
    EXPECT_NEAR(vecLength(inPlace), 1.0, 1e-7);
}

// A zero vector has no direction: 0/0 gives NaN in every component (no trap, no crash).
TEST(VecNormalize, ZeroVectorGivesNaN) {
    Vec3 out{1, 1, 1};
    vecNormalize(Vec3{0, 0, 0}, out);
    EXPECT_TRUE(std::isnan(out.x));
    EXPECT_TRUE(std::isnan(out.y));
    EXPECT_TRUE(std::isnan(out.z));
}
