// panel.cpp -- placeholder until this part is built.
#include "view/panel.h"

char speedText[20] = {};
char altitudeText[20] = {};
void formatReadouts() {}
void drawPanel() {}
