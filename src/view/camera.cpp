// camera.cpp -- aims the pilot's line of sight at the airplane and expresses world points in camera
// coordinates.
#include "view/camera.h"

#include <cmath>

#include "flight/exact.h"
#include "flight/realmath.h"

// The quarter turns with pi to eight digits, exactly as the angles have always been measured here:
// they are not full-precision multiples of pi, and the view depends on these values.
constexpr double quarterTurn = 1.5707963;
constexpr double halfTurn = 3.1415926;
constexpr double threeQuarterTurn = 4.7123889;
constexpr double fullTurn = 6.2831852;

// Stands in for an airplane x of exactly 0, so that both angles stay defined straight above, below
// or at the eye.
constexpr float nearZeroX = 0.000001f;

float cameraMatrix[3][3] = {};

// The turns directionAngle adds to the arctangent t of q = v / u: a half turn where u < 0 and v < 0 or
// where t < 0 and v >= 0, a full turn where t < 0 elsewhere, and -0 (which leaves every t as it is, -0
// and NaN included) otherwise. t < 0 exactly where q < 0 (the arctangent keeps the sign; -0 and NaN are
// not below 0), so the choice is made from q, before the arctangent.
static double turnsToAdd(double u, double v, double q) {
    if ((u < 0 && v < 0) || (q < 0 && v >= 0)) return halfTurn;
    return q < 0 ? fullTurn : -0.0;
}

Extended directionAngle(double u, double v) {
    if (u == 0) return v < 0 ? threeQuarterTurn : quarterTurn;
    // The quotient is formed in extended precision and rounded once, to the double the arctangent takes.
    const double q = static_cast<double>(Extended{v} / u);
    return Extended{turnsToAdd(u, v, q)} + realAtan(q);   // realAtan: -pi/2 .. pi/2
}

double directionAngleRounded(double u, double v) {
    if (u == 0) return v < 0 ? threeQuarterTurn : quarterTurn;
    const double q = extendedQuotientRounded(v, u);
    return extendedSumRounded(turnsToAdd(u, v, q), realAtan(q));
}

// Rows: right = (cos A, sin A, 0); up = (-sin A cos E, cos A cos E, sin E);
// sight = (-sin A sin E, cos A sin E, -cos E), with A the azimuth (0 toward +y, counter-clockwise seen
// from above) and E the angle from the downward vertical. Called once per step by updateView.
void aimCamera(const Vec3& target, float matrix[3][3]) {
    float x = target.x;
    const float y = target.y;
    const float z = target.z;
    if (x == 0) x = nearZeroX;
    checkExtendedRounding();
    checkTrigRounding();

    // The elevation first: its chain (through the square root) is the longer one. The squares of
    // floats are exact doubles; their sum is rounded through the extended format.
    const float horizontal = static_cast<float>(std::sqrt(extendedSumRounded(double{x} * x, double{y} * y)));
    const double elevation = directionAngleRounded(-z, horizontal);
    const double azimuth = directionAngleRounded(y, -x);

    double sinElevation, cosElevation, sinA, cosA;
    realSinCos(elevation, sinElevation, cosElevation);
    realSinCos(azimuth, sinA, cosA);
    const float sinE = static_cast<float>(sinElevation);
    const float cosE = static_cast<float>(cosElevation);

    matrix[0][0] = static_cast<float>(cosA);
    matrix[0][1] = static_cast<float>(sinA);
    matrix[0][2] = 0;
    matrix[1][0] = static_cast<float>(-Extended{sinA} * cosE);
    matrix[1][1] = static_cast<float>(Extended{cosA} * cosE);
    matrix[1][2] = sinE;
    matrix[2][0] = static_cast<float>(-Extended{sinA} * sinE);
    matrix[2][1] = static_cast<float>(Extended{cosA} * sinE);
    matrix[2][2] = -cosE;
}

// The determinant is expanded along the first column in extended precision, in this order:
//   N[0][0] (N[1][1] N[2][2] - N[2][1] N[1][2]) - N[1][0] (N[0][1] N[2][2] - N[2][1] N[0][2])
//     + N[2][0] (N[0][1] N[1][2] - N[1][1] N[0][2]).
// Cramer's rule replaces one row by the point; the cofactor of that row's first element does not
// involve the row, so each of the four determinants shares one cofactor with the matrix's own, which
// is formed once (the same expression, hence the same extended value).
static Extended cofactor(const float a[3], const float b[3]) {
    return Extended{a[1]} * b[2] - Extended{b[1]} * a[2];
}

static Extended expand(Extended first0, Extended cof0, Extended first1, Extended cof1, Extended first2,
                       Extended cof2) {
    return first0 * cof0 - first1 * cof1 + first2 * cof2;
}

// Solves point = out.x row 0 + out.y row 1 + out.z row 2 by Cramer's rule. The matrices aimCamera
// builds have determinant -1, so the division is always defined. Called 34 times per step.
void worldToCamera(const Vec3& point, const float matrix[3][3], Vec3& out) {
    const float* r0 = matrix[0];
    const float* r1 = matrix[1];
    const float* r2 = matrix[2];
    const float p[3] = {point.x, point.y, point.z};
    const Extended c12 = cofactor(r1, r2), c02 = cofactor(r0, r2), c01 = cofactor(r0, r1);
    const double d = static_cast<double>(expand(r0[0], c12, r1[0], c02, r2[0], c01));
    out.x = static_cast<float>(expand(p[0], c12, r1[0], cofactor(p, r2), r2[0], cofactor(p, r1)) / d);
    out.y = static_cast<float>(expand(r0[0], cofactor(p, r2), p[0], c02, r2[0], cofactor(r0, p)) / d);
    out.z = static_cast<float>(expand(r0[0], cofactor(r1, p), r1[0], cofactor(r0, p), p[0], c01) / d);
}
