// camera.cpp -- placeholder until this part is built.
#include "view/camera.h"

float cameraMatrix[3][3] = {};
Extended directionAngle(double, double) { return 0; }
void aimCamera(const Vec3&, float[3][3]) {}
void worldToCamera(const Vec3&, const float[3][3], Vec3&) {}
