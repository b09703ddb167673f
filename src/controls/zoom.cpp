// zoom.cpp -- the view's zoom, shared by the keyboard and the joystick.
#include "controls/zoom.h"

#include "airplane/scenery.h"
#include "flight/state.h"

// Zoom factor and home value: float constants, the arithmetic on zoom is in doubles.
constexpr float zoomFactor = 1.5f;
constexpr float zoomHome = 256.0f;

void changeZoom(std::int16_t kind) {
    switch (kind) {
    case 0: zoom = zoomHome; break;
    case 1: zoom = zoom * zoomFactor; break;
    case 2: zoom = zoom / zoomFactor; break;
    default: break;
    }
    updateMarkerSizes();
}
