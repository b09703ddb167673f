// scenery.cpp -- placeholder until this part is built.
#include "airplane/scenery.h"

Vec3 sceneryPoints[12] = {};
std::int16_t markerSizes[8] = {};
void initScenery() {}
void updateMarkerSizes() {}
