// realmath.h -- the sine, cosine and arctangent of the view, the same bits on every processor.
//
// C libraries differ in the last bit of these functions (and one picks a different variant by
// processor), which would move a line of the picture. These are computed in plain double arithmetic
// only (no fused multiply-add, no wider type), in double-double precision with an error far below
// half a unit in the last place, and then rounded once: the results are the correctly rounded values
// except where the exact value lies within 2^-90 of a value's width from a halfway point between two
// doubles, which the tests against an exact reference have not met. A quick evaluation comes first
// and is used only where its proven error bound decides the rounding (all but one in several
// thousand of the view's arguments); the careful one decides the rest, so the results are those of
// the careful one alone. Called by view/camera.cpp.
#pragma once

double realSin(double x);   // radians; NaN for an infinite x
double realCos(double x);
double realAtan(double x);  // -pi/2 .. pi/2
// Both of the same angle from one evaluation, each rounded (or handed to the careful path) on its own:
// the same bits as realSin(x) and realCos(x).
void realSinCos(double x, double& sine, double& cosine);
// The quick evaluation holds in the default rounding of double arithmetic (to nearest, subnormals kept):
// this looks at the rounding, and until a look finds the default again every call takes the careful
// path alone. The view looks once a pass, as for its other fast paths; the program starts in the default.
void checkTrigRounding();

// For the tests: the careful evaluation alone; a quick phase whose rounding test always fails (every
// call then takes the careful path); how many calls the quick phase has left to the careful one.
double carefulSin(double x);
double carefulCos(double x);
double carefulAtan(double x);
void forceQuickPhaseFallback(bool on);
long quickPhaseFallbacks();
