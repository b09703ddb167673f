// dynamics.cpp -- placeholder until this part is built.
#include "flight/dynamics.h"

void stepFlight() {}
