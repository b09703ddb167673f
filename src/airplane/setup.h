// setup.h -- the start-up: airplane file, airplane model, scenery, gravity, graphics mode, saved values.
#pragma once

#include "flight/vec3.h"

extern double wingSpan;         // centre line to each wing tip, model units; negative mirrors the wing
extern Vec3 modelPoints[13];    // the airplane in its body frame: x right, y forward, z up

// Runs once, first thing in main. Returns with everything in place and the graphics mode open, or
// ends the program (file declined, or "Could not initialize graphics!").
void setupSimulation(const char* name);
// x when x >= 0.1, otherwise 0.1.
double atLeastTenth(double x);
// Puts the model, wing span and scenery back to their program-start zeros (tests).
void restoreAirplaneDefaults();
