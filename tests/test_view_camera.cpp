// test_view_camera.cpp -- the angle function, the camera matrix aimed at the airplane, and world points
// in camera coordinates.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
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
