// keyboard.cpp -- placeholder until this part is built.
#include "controls/keyboard.h"
#include "flight/state.h"
#include "platform/console.h"

void readControls() { if (kbhit()) { int k = getch(); if (k == 27 || k == 113) quitRequested = 1; } }
void changeZoom(std::int16_t) {}
