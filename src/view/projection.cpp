// projection.cpp -- placeholder until this part is built.
#include "view/projection.h"

ScreenPoint sceneryScreen[12] = {};
Vec3 worldPoints[13] = {};
Vec3 shadowPoints[8] = {};
ScreenPoint airplaneScreen[13] = {};
ScreenPoint shadowScreen[8] = {};
std::int16_t horizonY = 0;
std::int16_t viewFromBelow = 0;
std::int16_t noseFarther = 0;
void updateView() {}
void projectToScreen(const Vec3&, ScreenPoint&) {}
