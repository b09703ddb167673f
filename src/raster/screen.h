// screen.h -- the picture's size, a point on it, and the two pages of colour indices it is drawn into.
#pragma once

#include <cstdint>

constexpr int screenWidth = 640;
constexpr int screenHeight = 350;

// A vertex of fillpoly: two 16-bit coordinates, stored with nothing between them, so that a run of
// projected points is directly a polygon.
struct ScreenPoint {
    std::int16_t x;
    std::int16_t y;
};

constexpr int pageCount = 2;
constexpr int pageSize = screenWidth * screenHeight;   // bytes per page: one colour index a pixel, row by row
