// font8x8.h -- the graphics mode's built-in 8 x 8 bitmap font and the drawing of a line of text.
//
// One glyph for each printable character 32 (blank) to 126 (~); every other byte is a blank cell.
// Capitals and digits stand on rows 0 to 6 of their cell, lower case from row 2, and the descenders
// of g, j, p, q, y and the comma reach into row 7; column 7 stays empty as the gap to the next cell.
// Called by graphics.cpp (outtextxy) and the tests.
#pragma once

#include <cstdint>

constexpr int glyphSize = 8;          // pixels across and down; also the advance per character
constexpr int firstGlyph = 32;
constexpr int lastGlyph = 126;

// The 8 rows of c's glyph, top row first; in each row bit 7 is the leftmost pixel. Null when c has
// no glyph (outside 32..126).
const std::uint8_t* glyphRows(unsigned char c);

// Sets the glyph pixels of text in colour color, the first cell's top left pixel at (left, top) and
// each following cell 8 pixels to the right; the other pixels of the cells stay as they were. Clipped
// to the screen cell by cell and row by row; cells wholly off the screen cost nothing.
void rasterText(std::uint8_t* page, std::int64_t left, std::int64_t top, const char* text,
                std::uint8_t color);
