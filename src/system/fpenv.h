// fpenv.h -- the floating-point environment the flight is defined in, taken by every program at start-up.
//
// The flight's numbers are those of IEEE arithmetic rounded to nearest, with subnormal numbers kept,
// and of the x87's 64-bit precision for the extended type. Whatever the environment inherited from a
// parent, a preloaded library or a start-up object (directed rounding, flush-to-zero,
// denormals-are-zero, a shorter x87 precision), the program sets its own: round to nearest, no
// flush-to-zero, no denormals-are-zero, the x87 at 64-bit precision, every exception masked.
//
// Called before anything else of the program runs (a start-up constructor in fpenv.cpp, linked into
// every executable of the build), and again first thing in each entry point's main, after every
// start-up object has run.
#pragma once

void takeFlightFloatingPoint();
// Whether the environment is the flight's now (the tests ask it).
bool flightFloatingPointTaken();
