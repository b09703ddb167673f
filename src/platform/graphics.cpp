// graphics.cpp -- placeholder until this part is built.
#include "platform/graphics.h"
#include "platform/device.h"

static int result = 0;
void initgraph(int*, int*, const char*) { result = openDevice() ? 0 : -2; }
int graphresult() { return result; }
void restorecrtmode() { closeDevice(); }
void setactivepage(int) {}
void setvisualpage(int) { static std::uint8_t px[640*350] = {}; static Rgb pal[16] = {}; showPage(px, pal); }
void setbkcolor(int) {}
void cleardevice() {}
void setcolor(int) {}
void setfillstyle(int, int) {}
void settextjustify(int, int) {}
void line(int, int, int, int) {}
void rectangle(int, int, int, int) {}
void bar(int, int, int, int) {}
void fillpoly(int, const ScreenPoint*) {}
void fillellipse(int, int, int, int) {}
void outtextxy(int, int, const char*) {}
