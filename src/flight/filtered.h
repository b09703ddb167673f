// filtered.h -- the flight step's sums, products and quotients in plain double, each kept only when an
// error bound proves it equal to what the extended-precision expression gives.
//
// The extended expressions stay the definition. A double result is kept when every value within its
// bound rounds to the same float (or double) as the result itself: the extended value, lying within
// the bound, then rounds to it too. Otherwise the caller evaluates the extended expression. The
// software extended type of other processors costs several times more per operation than double,
// and with this most of a step's operations are never made in it; with the x87's own type the checks
// cost more than they save, and the double path is off unless a test turns it on. The derivations
// are in filtered.cpp. The checks they use (rounding mode, keeping a float or a double) are in
// exact.h, shared with the view's double paths.
#pragma once

#include "flight/exact.h"
#include "flight/vec3.h"

// True inside stepFlight while the double results may be used: the switch is on and the rounding is
// the default one (to nearest, subnormals kept, every exception masked). Set by beginFilteredStep,
// first in stepFlight, and cleared by endFilteredStep, last in it: outside a step (the view's
// lengths, the tests) every operation is made in extended precision.
extern bool filteredStep;
void beginFilteredStep();
void endFilteredStep();

// On: the double results where proven (the default with the software extended type); off: every
// operation in extended precision (the default with the x87's).
void setFilteredFlight(bool on);
// Multiplies the error bounds (1 by default): infinite sends every operation to the extended path, a
// tiny factor accepts results it has no right to. For the tests.
void setFlightBoundScale(double scale);
// Operations that kept the double result, and that fell back to the extended path.
struct FlightFilterCounts {
    long kept;
    long fellBack;
};
FlightFilterCounts flightFilterCounts();
void resetFlightFilterCounts();

// The step's operations in double: true, with the result, when it is proven to be the bits of the
// extended expression given; false when the caller must evaluate that expression. Each counts itself.
//   lengthSquared    double(x*x + y*y + z*z), the squares of the three floats summed in that order
//   crossComponent   float(a*b - c*d) of four floats
//   quotient         float(x / length) of a float and a double
//   product          float(f * g) of a float and a double
//   sum6             float(((((a + b) + c) + d) + e) + f) of six floats
//   sum2             float(a + b) of two floats
//   sumWithProduct   float(a + f * g) of two floats and a double
bool provenLengthSquared(const Vec3& v, double& out);
bool provenCrossComponent(float a, float b, float c, float d, float& out);
bool provenQuotient(float x, double length, float& out);
bool provenProduct(float f, double g, float& out);
bool provenSum6(float a, float b, float c, float d, float e, float f, float& out);
bool provenSum2(float a, float b, float& out);
bool provenSumWithProduct(float a, float f, double g, float& out);
