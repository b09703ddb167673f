// title.cpp -- the title screen: name and claims, the key help, version, flag and a drawing of the
// airplane; shown once before the flight.
#include "shell/title.h"

#include "flight/real.h"
#include "flight/state.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {

using namespace colour;

struct TitleText {
    int x, y;
    const char* text;
};

// The white texts, top to bottom; every blank is part of the text.
constexpr TitleText whiteTexts[] = {
    {110, 26, " ARVEL'S AND DUNST'S"},
    {110, 46, "     MAGNIFICENT"},
    {110, 66, "    AEROVANT!"},
    {112, 100, "Virtual reality!"},
    {112, 115, "Flying on ice on a"},
    {112, 125, "cloudy day!"},
    {112, 140, "Realistic flight"},
    {112, 150, "characteristics!"},
    {112, 165, "Simple, yet powerful"},
    {112, 175, "aircraft design!"},
    {112, 190, "Automatic crash"},
    {112, 200, "detection!"},
    {112, 215, "Embedded on-screen"},
    {112, 225, "control panel!"},
    {112, 250, "'4','6' = aileron"},
    {112, 260, "'8','2' = elevator"},
    {112, 270, "'a','z' = throttle"},
    {112, 280, "'s','x' = fast -\"-"},
    {112, 290, "'5'     = center"},
    {112, 300, "'+','-' = zoom"},
    {112, 310, "'i'     = reset"},
    {112, 320, "'q'     = quit"},
};

struct Mark {
    int left, top, right, bottom;
};

// Eight small blue marks on the right panel, in drawing order.
constexpr Mark marks[] = {
    {328, 263, 332, 266}, {348, 245, 352, 248}, {366, 232, 370, 235}, {382, 222, 386, 225},
    {454, 238, 458, 241}, {450, 228, 454, 231}, {446, 219, 450, 222}, {442, 212, 446, 215},
};

// The airplane drawing's vertices relative to (300, 70): dx in pixels, c stretched by titleScale.
// Laid out like the model: fuselage 0-1-2, fin 2-3-4, tail plane 5-8, wing 9-12.
struct DrawingVertex {
    int dx;
    float c;
};
constexpr DrawingVertex drawing[13] = {
    {80, 0},     {60, 20.0f},   {150, 180.0f}, {175, 154.0f}, {140, 152.0f},
    {100, 170.0f}, {180, 140.0f}, {185, 165.0f}, {118, 200.0f},
    {0, 70.0f},  {160, 20.0f},  {175, 60.0f},  {23, 125.0f},
};
constexpr int drawingX = 300;
constexpr int drawingY = 70;

}  // namespace

// The drawing's corners: y truncates 70 + c x 1.2 in extended precision, and since the double 1.2 lies
// just below 1.2, a product that would be whole lands one lower (c = 20 gives 93, not 94).
void drawTitleAirplane() {
    ScreenPoint v[13];
    for (int i = 0; i < 13; ++i) {
        v[i].x = static_cast<std::int16_t>(drawingX + drawing[i].dx);
        v[i].y = truncToInt16(drawingY + Extended{drawing[i].c} * titleScale);
    }
    setfillstyle(solidFill, red);
    fillpoly(3, &v[0]);   // fuselage
    setfillstyle(solidFill, white);
    fillpoly(4, &v[5]);   // tail plane
    fillpoly(4, &v[9]);   // wing
    setfillstyle(solidFill, red);
    fillpoly(3, &v[2]);   // fin
}

// Called once by main after setupSimulation. Built on page 0 while page 1 is shown; the text is placed
// by its top left corner (the graphics mode's default). Leaves page 0 active and shown, cleared, with
// index 0 showing light grey for the flight.
void showTitleScreen() {
    setactivepage(0);
    setvisualpage(1);
    setbkcolor(black);
    cleardevice();

    setfillstyle(solidFill, darkGrey);
    bar(100, 0, 284, 350);
    setfillstyle(solidFill, lightGrey);
    bar(284, 0, 540, 350);
    setcolor(white);
    rectangle(100, 0, 540, 349);

    setcolor(red);
    setfillstyle(solidFill, red);
    fillellipse(192, 48, 50, 36);

    setcolor(white);
    for (const TitleText& t : whiteTexts) outtextxy(t.x, t.y, t.text);

    setcolor(joystickEnabled != 0 ? green : red);
    outtextxy(112, 330, "'j'     = joystick");

    setcolor(green);
    outtextxy(340, 15, "Version 1.4");

    setcolor(lightRed);
    outtextxy(300, 25, "  Now with joystick");
    outtextxy(300, 35, "   and instruments!");
    outtextxy(300, 45, "Courtesy of Mossvarden");

    setcolor(darkGrey);
    outtextxy(410, 290, "  Yet another");
    outtextxy(410, 300, "quality product");

    // The flag: white field, blue upright and crossbar, a line of origin, a black frame.
    setfillstyle(solidFill, white);
    bar(420, 310, 520, 336);
    setfillstyle(solidFill, blue);
    bar(450, 310, 466, 336);
    bar(420, 319, 520, 327);
    outtextxy(414, 338, " from Istravia");
    setcolor(black);
    rectangle(420, 310, 520, 336);

    setcolor(darkGrey);
    line(284, 220, 539, 180);

    setcolor(blue);   // the fill is still solid blue from the flag
    for (const Mark& m : marks) bar(m.left, m.top, m.right, m.bottom);

    drawTitleAirplane();   // outlined in blue

    setvisualpage(0);
    getch();   // any key, discarded; only one byte of a two-byte key
    setbkcolor(lightGrey);
    cleardevice();
}
