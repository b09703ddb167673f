// ground.h -- holding the airplane on the ice, telling a landing from a crash.
#pragma once

#include "flight/vec3.h"

constexpr double restingHeight = -1.8;      // the airplane's centre when it stands on the ice
constexpr double crashSinkLimit = -0.03;    // a touchdown sinking faster than this per step crashes
constexpr double groundDragFactor = 0.03;   // drag while rolling on the ice
constexpr int crashDragMultiplier = 10;

// Holds the airplane on the ice and tells a landing from a crash. Called by stepFlight after the
// position is moved and before the axes are turned, so a zeroed sink keeps the nose level.
void groundContact(Vec3& newVelocity);
