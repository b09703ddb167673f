// setup.cpp -- placeholder until this part is built.
#include "airplane/setup.h"
#include "platform/graphics.h"

double wingSpan = 0;
Vec3 modelPoints[13] = {};
void setupSimulation(const char*) { int d = 3, m = 1; initgraph(&d, &m, ""); }
double atLeastTenth(double x) { return x >= 0.1 ? x : 0.1; }
void restoreAirplaneDefaults() {}
