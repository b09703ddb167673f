// vec3.cpp -- placeholder until this part is built.
#include "flight/vec3.h"

double vecLength(const Vec3&) { return 0; }
void vecCross(const Vec3&, const Vec3&, Vec3&) {}
void vecNormalize(const Vec3&, Vec3&) {}
