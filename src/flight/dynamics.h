// dynamics.h -- one step of the flight: forces, new velocity and position, ground contact, new axes.
#pragma once

// Advances the airplane by one step (one drawn frame). Called once per pass of the frame loop, after
// the controls are read and before the view is updated.
void stepFlight();
