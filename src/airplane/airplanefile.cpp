// airplanefile.cpp -- placeholder until this part is built.
#include "airplane/airplanefile.h"

void readAirplaneFile(const char*) {}
