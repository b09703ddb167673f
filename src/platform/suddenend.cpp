// suddenend.cpp -- the hook a backend calls before it ends the program at once.
#include "platform/suddenend.h"

void (*beforeSuddenEnd)() = nullptr;
