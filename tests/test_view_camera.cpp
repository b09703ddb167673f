// test_view_camera.cpp -- the angle function, the camera matrix aimed at the airplane, and world points
// in camera coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "support/fixture.h"
#include "flight/realmath.h"
#include "flight/exact.h"
#include "view/camera.h"

namespace {

struct AngleCase {
    double u, v;
    Extended expected;
};

// The sums come back unrounded: pi to eight digits plus the double arctangent, in extended precision.
const AngleCase angleCases[] = {
    {1, 1, std::atan(1.0)},
    {-1, 1, Extended{3.1415926} + std::atan(-1.0)},
    {-1, -1, Extended{3.1415926} + std::atan(1.0)},
    {1, -1, Extended{6.2831852} + std::atan(-1.0)},
    {0, 0, 1.5707963},
    {0, 5, 1.5707963},
    {0, -2, 4.7123889},
    {2, 0, 0},
    {3, 4, std::atan(4.0 / 3.0)},
    {3, -4, Extended{6.2831852} + std::atan(-4.0 / 3.0)},
};

TEST(DirectionAngle, QuadrantsAxesAndUnroundedSums) {
    for (const AngleCase& c : angleCases) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << " v " << c.v);
        EXPECT_EQ(directionAngle(c.u, c.v), c.expected);
    }
    // The sum is not rounded to a double on the way out.
    const Extended sum = directionAngle(3, -4);
    EXPECT_NE(sum, static_cast<Extended>(static_cast<double>(sum)));
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Signed zeros and NaN come through as the arctangent gives them: no turn is added to them.
TEST(DirectionAngle, SignedZerosAndNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The zero is the quotient's: v / u with its sign.
    const struct {
        double u, v;
        bool negative;
    } zeros[] = {{1, 0.0, false}, {1, -0.0, true}, {-1, 0.0, true}, {-1, -0.0, false}};
    for (const auto& z : zeros) {
        const double angle = static_cast<double>(directionAngle(z.u, z.v)), rounded = directionAngleRounded(z.u, z.v);
        EXPECT_TRUE(angle == 0 && std::signbit(angle) == z.negative) << z.u << " " << z.v;
        EXPECT_TRUE(sameBits(rounded, angle)) << z.u << " " << z.v;
    }
    for (const double u : {1.0, -1.0, nan}) {
        for (const double v : {1.0, -1.0, nan}) {
            if (!std::isnan(u) && !std::isnan(v)) continue;
            EXPECT_TRUE(std::isnan(static_cast<double>(directionAngle(u, v))) && std::isnan(directionAngleRounded(u, v)))
                << u << " " << v;
        }
    }
}

long draws() {
#if defined(__SANITIZE_ADDRESS__) || !defined(__x86_64__) || !AEROVANT_EXTENDED_IS_NATIVE
    return 20000;   // the same draws, fewer of them, under the sanitizers, the emulator, the software type
#else
    return 400000;
#endif
}

// A float of either sign whose magnitude spreads over 2^-20 .. 2^20.
float wideFloat(std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(1, 2);
    const double sign = random() & 1 ? -1.0 : 1.0;
    return static_cast<float>(sign * std::ldexp(unit(random), static_cast<int>(random() % 41) - 20));
}

// The double forms round as the extended operations do, also where the plain double operation does not
// (which the draws must meet, or they would not show it).
TEST(ExtendedRoundedInDouble, SameBitsAsTheExtendedOperations) {
    std::mt19937_64 random(14);
    long quotientsRoundedOtherwise = 0, sumsRoundedOtherwise = 0;
    for (long i = 0; i < draws(); ++i) {
        const double v = wideFloat(random), u = wideFloat(random);
        const double expected = static_cast<double>(Extended{v} / u);
        if (!sameBits(v / u, expected)) ++quotientsRoundedOtherwise;
        ASSERT_TRUE(sameBits(extendedQuotientRounded(v, u), expected)) << std::hexfloat << v << " / " << u;
        // Sums of squares, and a turn plus an angle.
        const double a = double{static_cast<float>(u)} * u, b = double{static_cast<float>(v)} * v;
        const double turn = (random() & 1) ? 3.1415926 : 6.2831852, t = std::atan(v / u);
        for (const auto& [p, q] : {std::pair{a, b}, std::pair{turn, t}}) {
            const double sum = static_cast<double>(Extended{p} + q);
            if (!sameBits(p + q, sum)) ++sumsRoundedOtherwise;
            ASSERT_TRUE(sameBits(extendedSumRounded(p, q), sum)) << std::hexfloat << p << " + " << q;
        }
    }
    // Just below half a last place: rounded to 64 bits first, the sum becomes the halfway point, and then
    // the even neighbour. Exactly halfway: both round to the even neighbour.
    const double hard[][2] = {{1 + 0x1p-52, 0x1p-53 - 0x1p-66}, {3.1415926, 0x1p-52 - 0x1p-65},
                              {1.5, -0x1p-53 + 0x1p-67}, {1, 0x1p-53}, {1, -0x1p-54}, {2, -0x1p-53},
                              {1.5, 0x1p-53}, {1.5 + 0x1p-52, 0x1p-53}, {3.1415926, -0x1p-52}};
    for (const auto& h : hard) {
        EXPECT_TRUE(sameBits(extendedSumRounded(h[0], h[1]), static_cast<double>(Extended{h[0]} + h[1])))
            << std::hexfloat << h[0] << " + " << h[1];
    }
    EXPECT_FALSE(sameBits(1 + 0x1p-52 + (0x1p-53 - 0x1p-66), static_cast<double>(Extended{1 + 0x1p-52} + (0x1p-53 - 0x1p-66))));
    EXPECT_GT(quotientsRoundedOtherwise, 0);
    EXPECT_GT(sumsRoundedOtherwise, 0);
}

// The double forms stand for the extended operations only while the double and the extended unit both
// round as the program starts. With the x87 alone rounding up (the SSE unit still to nearest), aimCamera
// sends every quotient and sum to the extended operation.
#if (defined(__x86_64__) || defined(__i386__)) && AEROVANT_EXTENDED_IS_NATIVE
void setX87Rounding(std::uint16_t roundingBits) {
    std::uint16_t control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>((control & ~0x0C00) | roundingBits);
    __asm__ volatile("fldcw %0" : : "m"(control));
}

TEST(ExtendedRoundedInDouble, AnX87RoundingOtherwiseTakesTheExtendedOperations) {
    std::mt19937_64 random(15);
    const Vec3 target{3, 40, 5};
    float matrix[3][3];
    setX87Rounding(0x0800);      // up
    aimCamera(target, matrix);   // looks at the rounding
    long differ = 0;
    for (long i = 0; i < draws(); ++i) {
        const double v = wideFloat(random), u = wideFloat(random);
        if (!sameBits(extendedQuotientRounded(v, u), static_cast<double>(Extended{v} / u))) ++differ;
        const double a = double{static_cast<float>(u)} * u, b = double{static_cast<float>(v)} * v;
        if (!sameBits(extendedSumRounded(a, b), static_cast<double>(Extended{a} + b))) ++differ;
    }
    setX87Rounding(0);           // to nearest
    aimCamera(target, matrix);   // back to the double forms
    EXPECT_EQ(differ, 0);
}
#endif

// The matrix as the extended operations define it, step by step.
void definedAim(const Vec3& target, float m[3][3]) {
    auto angle = [](double u, double v) -> Extended {
        if (u == 0) return v < 0 ? 4.7123889 : 1.5707963;
        const double t = realAtan(static_cast<double>(Extended{v} / u));
        if (u < 0 && v < 0) return Extended{3.1415926} + t;
        if (t < 0 && v >= 0) return Extended{3.1415926} + t;
        if (t < 0) return Extended{6.2831852} + t;
        return t;
    };
    const float x = target.x == 0 ? 0.000001f : target.x, y = target.y, z = target.z;
    const Extended azimuth = angle(y, -x);
    const float horizontal = static_cast<float>(std::sqrt(static_cast<double>(Extended{x} * x + Extended{y} * y)));
    const Extended elevation = angle(-z, horizontal);
    const float sinE = static_cast<float>(realSin(static_cast<double>(elevation)));
    const float cosE = static_cast<float>(realCos(static_cast<double>(elevation)));
    const double sinA = realSin(static_cast<double>(azimuth)), cosA = realCos(static_cast<double>(azimuth));
    const float rows[3][3] = {{static_cast<float>(cosA), static_cast<float>(sinA), 0},
                              {static_cast<float>(-Extended{sinA} * cosE), static_cast<float>(Extended{cosA} * cosE), sinE},
                              {static_cast<float>(-Extended{sinA} * sinE), static_cast<float>(Extended{cosA} * sinE), -cosE}};
    std::memcpy(m, rows, sizeof rows);
}

TEST(AimCamera, SameBitsAsItsDefinition) {
    std::mt19937_64 random(1414);
    auto coordinate = [&random]() -> float {
        switch (random() % 8) {
        case 0: return 0;
        case 1: return -0.0f;
        case 2: return static_cast<float>(static_cast<int>(random() % 41) - 20);   // whole feet, and the axes
        default: return wideFloat(random);
        }
    };
    for (long i = 0; i < draws(); ++i) {
        const Vec3 target{coordinate(), coordinate(), coordinate()};
        float actual[3][3], expected[3][3];
        aimCamera(target, actual);
        definedAim(target, expected);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_TRUE(sameBits(actual[r][c], expected[r][c]))
                    << "target " << std::hexfloat << target.x << ", " << target.y << ", " << target.z << " [" << r
                    << "][" << c << "] " << actual[r][c] << ", defined " << expected[r][c];
            }
        }
        EXPECT_TRUE(sameBits(directionAngleRounded(target.y, -target.x), static_cast<double>(directionAngle(target.y, -target.x))))
            << std::hexfloat << target.y << " " << -target.x;
    }
}

void expectRow(int row, float x, float y, float z) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    EXPECT_NEAR(cameraMatrix[row][0], x, 1e-5);
    EXPECT_NEAR(cameraMatrix[row][1], y, 1e-5);
    EXPECT_NEAR(cameraMatrix[row][2], z, 1e-5);
}

TEST(AimCamera, AirplaneDuePlusYAtEyeHeight) {
    restoreProgramStart();
    aimCamera(Vec3{0, 10, 0}, cameraMatrix);
    // x is taken as one millionth: the azimuth is just under 2 pi, the elevation a quarter turn.
    const double azimuth = static_cast<double>(Extended{6.2831852} + std::atan(-0.000001f / 10.0));
    EXPECT_FLOAT_EQ(cameraMatrix[0][0], static_cast<float>(std::cos(azimuth)));
    EXPECT_FLOAT_EQ(cameraMatrix[0][1], static_cast<float>(std::sin(azimuth)));
    EXPECT_FLOAT_EQ(cameraMatrix[1][2], static_cast<float>(std::sin(1.5707963)));
    expectRow(0, 1, 0, 0);
    expectRow(1, 0, 0, 1);
    expectRow(2, 0, 1, 0);

    // A point at +x from the airplane lies to the right on the screen.
    Vec3 c{};
    worldToCamera(Vec3{1, 10, 0}, cameraMatrix, c);
    EXPECT_NEAR(c.x, 1, 1e-5);
    EXPECT_NEAR(c.y, 0, 1e-5);
    EXPECT_NEAR(c.z, 10, 1e-5);
}

TEST(AimCamera, AirplaneDuePlusX) {
    restoreProgramStart();
    aimCamera(Vec3{10, 0, 0}, cameraMatrix);
    EXPECT_FLOAT_EQ(cameraMatrix[0][0], static_cast<float>(std::cos(4.7123889)));
    expectRow(0, 0, -1, 0);
    expectRow(1, 0, 0, 1);
    expectRow(2, 1, 0, 0);
}

TEST(AimCamera, AirplaneStraightOverheadLooksUp) {
    restoreProgramStart();
    aimCamera(Vec3{0, 0, 20}, cameraMatrix);
    // E just under 3.1415926: pi to eight digits less atan(1e-6 / 20).
    const double elevation =
        static_cast<double>(Extended{3.1415926} + std::atan(static_cast<double>(0.000001f) / -20.0));
    EXPECT_LT(elevation, 3.1415926);
    EXPECT_FLOAT_EQ(cameraMatrix[2][2], static_cast<float>(-std::cos(elevation)));
    expectRow(2, 0, 0, 1);
    // The right axis stays horizontal: the camera never rolls.
    EXPECT_EQ(cameraMatrix[0][2], 0.0f);
}

TEST(AimCamera, TargetAtTheEyeKeepsTheAnglesDefined) {
    restoreProgramStart();
    aimCamera(Vec3{0, 0, 0}, cameraMatrix);
    // A = 4.7123889 and E = 1.5707963, so the matrix is finite and still a rotation with a mirror.
    EXPECT_FLOAT_EQ(cameraMatrix[0][0], static_cast<float>(std::cos(4.7123889)));
    EXPECT_FLOAT_EQ(cameraMatrix[1][2], static_cast<float>(std::sin(1.5707963)));
    for (const auto& row : cameraMatrix) {
        for (float element : row) EXPECT_TRUE(std::isfinite(element));
    }
}

// The airplane itself lies on the line of sight, at its distance from the eye, wherever it is; a
// point is expressed by its dot products with the rows (to float precision).
TEST(WorldToCamera, TargetLiesOnTheLineOfSight) {
    restoreProgramStart();
    const Vec3 targets[] = {{4.5f, -4, -1.8f}, {4.5f, 0, -1.2f}, {-30, 12, 5}, {0, -7, -1.9f},
                            {100, 0, 0},       {-100, 0, 0},     {3, 3, 40},  {0.25f, -60, -1.8f}};
    for (const Vec3& t : targets) {
        SCOPED_TRACE(testing::Message() << t.x << ", " << t.y << ", " << t.z);
        aimCamera(t, cameraMatrix);
        Vec3 c{};
        worldToCamera(t, cameraMatrix, c);
        const double distance = std::sqrt(double{t.x} * t.x + double{t.y} * t.y + double{t.z} * t.z);
        EXPECT_NEAR(c.x, 0, 1e-5 * distance);
        EXPECT_NEAR(c.y, 0, 1e-5 * distance);
        EXPECT_NEAR(c.z, distance, 1e-5 * distance);

        const Vec3 other{t.x + 1, t.y - 2, t.z + 0.5f};
        worldToCamera(other, cameraMatrix, c);
        const float* r = cameraMatrix[0];
        EXPECT_NEAR(c.x, r[0] * other.x + r[1] * other.y + r[2] * other.z, 1e-4 * distance);
        r = cameraMatrix[1];
        EXPECT_NEAR(c.y, r[0] * other.x + r[1] * other.y + r[2] * other.z, 1e-4 * distance);
        r = cameraMatrix[2];
        EXPECT_NEAR(c.z, r[0] * other.x + r[1] * other.y + r[2] * other.z, 1e-4 * distance);
    }
}

}  // namespace
