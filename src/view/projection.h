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

// Called once per pass, after stepFlight and before drawFrame.
void updateView();
// One component of a model point placed in the world: ((m.x right + m.y nose) + m.z up) + centre,
// in extended precision, rounded once to the float that is stored.
float placeComponent(const Vec3& m, float right, float nose, float up, float centre);
// Perspective projection of a camera point, centre (320, 110), focal length zoom.
void projectToScreen(const Vec3& c, ScreenPoint& out);
