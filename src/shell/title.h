// title.h -- the title screen with the key help, shown once before the flight.
#pragma once

constexpr double titleScale = 1.2;   // vertical stretch of the airplane drawing

// Draws the title on page 0 while page 1 is shown, shows it, waits for a key, then clears to the
// flight's light grey. Called by main after the setup.
void showTitleScreen();
// The title's airplane drawing, filled red and white and outlined in the current colour, at its place
// on the title. Called by showTitleScreen and by the icon tool.
void drawTitleAirplane();
