// projection.h -- places the airplane and its shadow and projects every point to the screen.
#pragma once

#include <cstdint>

#include "flight/vec3.h"
#include "platform/graphics.h"

extern ScreenPoint sceneryScreen[12];   // x = -1 marks a point behind the eye
extern Vec3 worldPoints[13];            // the model placed in the world
extern Vec3 shadowPoints[8];            // tail plane and wing corners dropped onto the ice
extern ScreenPoint airplaneScreen[13];
extern ScreenPoint shadowScreen[8];
extern std::int16_t horizonY;           // 0: no horizon line
extern std::int16_t viewFromBelow;      // 1: the pilot sees the underside
extern std::int16_t noseFarther;        // 1: the nose is farther from the eye than the tail

// Called once per pass, after stepFlight and before drawFrame. Its arithmetic is that of the
// definitions (projectpoint.h), or the fast path that gives their bits (fastlanes.h).
void updateView();
