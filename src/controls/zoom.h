// zoom.h -- the view's zoom, as the keyboard's + and - and the joystick's buttons change it.
#pragma once

#include <cstdint>

// kind 0: zoom 256; 1: times 1.5; 2: divided by 1.5; others: unchanged. Then the marker sizes follow.
void changeZoom(std::int16_t kind);
