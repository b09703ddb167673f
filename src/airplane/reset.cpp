// reset.cpp -- placeholder until this part is built.
#include "airplane/reset.h"

void resetFlight() {}
