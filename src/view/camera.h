// camera.h -- the pilot's line of sight, aimed at the airplane from the eye at the world origin.
#pragma once

#include "flight/real.h"
#include "flight/vec3.h"

// Rows: camera right (horizontal), camera up, line of sight. Rewritten by aimCamera every step.
extern float cameraMatrix[3][3];

// The angle of the direction (u, v) from the u axis toward the v axis, 0 to 2 pi, with pi to eight
// digits; returned unrounded.
Extended directionAngle(double u, double v);
// Builds the matrix that looks from the origin at target, with a level horizon.
void aimCamera(const Vec3& target, float matrix[3][3]);
// Expresses a world point in camera coordinates (x right, y up, z depth), by Cramer's rule.
void worldToCamera(const Vec3& point, const float matrix[3][3], Vec3& out);

// For the tests: directionAngle(u, v) rounded to a double, for floats, formed as aimCamera forms it
// (through extendedQuotientRounded and extendedSumRounded, flight/exact.h).
double directionAngleRounded(double u, double v);
