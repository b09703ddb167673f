// scenery.h -- the ice with its four poles and eight ground markers.
#pragma once

#include <cstdint>

#include "flight/vec3.h"

constexpr float groundLevel = -2.0f;   // the ice is the plane z = -2, two units below the pilot's eye

extern Vec3 sceneryPoints[12];         // 0..3 poles, 4..11 markers
extern std::int16_t markerSizes[8];    // half the side, in pixels, of each marker's square

// Writes the fixed scenery. Called once by the setup.
void initScenery();
// Recomputes markerSizes from zoom. Called by every reset and every zoom change.
void updateMarkerSizes();
