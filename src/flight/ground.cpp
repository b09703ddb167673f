// ground.cpp -- placeholder until this part is built.
#include "flight/ground.h"

void groundContact(Vec3&) {}
