// frame.cpp -- placeholder until this part is built.
#include "view/frame.h"
#include "platform/graphics.h"

std::int16_t frameCount = 0;
void drawFrame() { setvisualpage(frameCount & 1); ++frameCount; setactivepage(frameCount & 1); }
void restoreViewDefaults() {}
