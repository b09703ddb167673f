// numbertext.h -- a number as the tools write it: printf's %.*g, with a NaN written "nan" or "-nan" by
// its sign, as glibc and musl print it (mingw-w64's printf leaves the sign out), so that a trace is the
// same bytes on every system.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>

// Writes the number into text (at most size bytes, with the terminating zero); returns its length.
inline int formatNumber(char* text, std::size_t size, double value, int digits) {
    if (std::isnan(value)) return std::snprintf(text, size, "%s", std::signbit(value) ? "-nan" : "nan");
    return std::snprintf(text, size, "%.*g", digits, value);
}
