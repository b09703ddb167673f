// state.h -- the one airplane's state, shared by every subsystem; defined in state.cpp.
//
// All of it lives for the whole run. The airplane parameters start at their defaults (the default
// airplane); every vector, control, flag and saved copy starts at zero.
#pragma once

#include <cstdint>

#include "flight/vec3.h"

// AirplaneParams: the seven airplane-file values, in the file's order, and its joystick flag.
extern double enginePower;   // thrust per unit of throttle; above 0.002 the flight starts on the ice
extern double dragFactor;    // drag per unit of speed; the working value (ground, flight, crash)
extern double liftFactor;    // lift per unit of speed; also sizes the wing
extern double gravity;       // downward velocity change per step
extern double rollRate;      // effect of the aileron
extern double pitchRate;     // effect of the elevator
extern double zoom;          // focal length of the view, pixels across the screen
extern std::int16_t joystickEnabled;   // 0 off, 1 on

// The values a reset restores, taken by the setup.
extern double savedDragFactor;
extern double savedZoom;

// The controls.
extern double throttle;   // 0 idle .. 1 full thrust
extern double aileron;    // -1 .. 1; positive raises the right wing
extern double elevator;   // -1 .. 1; positive pushes the nose down

// FlightState: the airplane's motion. Lengths in world units, velocities in world units per step.
extern Vec3 position;       // the airplane's centre; the pilot's eye is the origin, z up
extern Vec3 velocity;
extern double speed;        // length of velocity at the start of the latest step
extern Vec3 noseAxis;       // unit vectors of the body frame
extern Vec3 rightAxis;
extern Vec3 upAxis;
extern Vec3 gravityVector;  // (0, 0, -gravity), built once by the setup

// Flags, 0 or 1.
extern std::int16_t quitRequested;   // set by q and Esc; ends the frame loop after that pass
extern std::int16_t crashed;         // set by a crash; cleared by a reset
extern std::int16_t airborne;        // 0 on the ice, 1 after lifting off

// Puts every variable above back to its program-start value (tests run many flights in one process).
void restoreFlightStateDefaults();
