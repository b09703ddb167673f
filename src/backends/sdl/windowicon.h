// windowicon.h -- the window's icon: the title's airplane, drawn at build time by aerovant-icon
// (tools/icon) into the build folder's generated/windowicon.cpp.
#pragma once

extern const int windowIconSize;                 // pixels on each side
extern const unsigned char windowIconRgba[];     // windowIconSize * windowIconSize * 4 bytes, row by row
