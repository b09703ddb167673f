// graphics.h -- the graphics mode: 640 x 350 pixels, 16 colours, two pages, under the classic DOS graphics names.
//
// Every operation draws into the active page in memory; a page reaches the screen only through
// setvisualpage. Coordinates are pixels, x to the right from 0 to 639, y downward from 0 to 349; any
// 16-bit coordinate may be passed, and everything is clipped to the screen at no more cost than what
// is visible. Lines are one pixel wide with both end points drawn; bar covers both corners; fillpoly
// fills by the even-odd rule and then outlines in the current colour.
//
// Callers: setup (initgraph, graphresult), the main sequence (settextjustify, restorecrtmode),
// the title screen, the frame drawing and the control panel.
#pragma once

#include "raster/screen.h"

// The numbers of the 16-colour palette that the program draws with.
namespace colour {
constexpr int black = 0;
constexpr int blue = 1;
constexpr int green = 2;
constexpr int red = 4;
constexpr int lightGrey = 7;
constexpr int darkGrey = 8;
constexpr int lightRed = 12;
constexpr int white = 15;
}  // namespace colour
constexpr int solidFill = 1;   // the fill pattern of every setfillstyle call

// Opens the graphics mode in its default state: pages 0 active and shown, colour 15, solid white
// fill, background 0 (black), text left/top. The driver and mode (EGA, EGA high) and the driver path
// are what the caller passes; only a display that cannot be opened makes it fail.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
// 0 after a successful initgraph; non-zero when the graphics mode could not be opened.
int graphresult();
// Back to the text console that was there before initgraph.
void restorecrtmode();

void setactivepage(int page);          // 0 or 1: where drawing goes
void setvisualpage(int page);          // 0 or 1: shown at once (at the display's next tick)
void setbkcolor(int color);            // colour index 0 shows as this palette colour
void cleardevice();                    // the whole active page to index 0 (the background)
void setcolor(int color);              // lines, outlines and text
void setfillstyle(int pattern, int color);  // pattern 1 (solid) is the only one used
void settextjustify(int horiz, int vert);   // (0, 2) left/top, (1, 1) centre/centre

void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
void fillpoly(int numpoints, const ScreenPoint* points);
void fillellipse(int x, int y, int xradius, int yradius);
void outtextxy(int x, int y, const char* text);
