// scenery.cpp -- the four poles and eight ground markers on the ice, and the on-screen size of each
// marker's square for the present zoom.
#include "airplane/scenery.h"

#include <cmath>

#include "flight/real.h"
#include "flight/state.h"

Vec3 sceneryPoints[12] = {};
std::int16_t markerSizes[8] = {};

namespace {

constexpr int firstMarker = 4;        // sceneryPoints[4..11] are the markers, in markerSizes order
constexpr float markerSizeDivisor = 6.0f;   // float on purpose: zoom / 6.0 is formed in extended precision

// Poles 50 to 64 units out; two rows of markers along x = 8 and x = 3 beside the take-off place
// (a ground start stands at x = 4.5, y = -4 between them).
constexpr Vec3 scenery[12] = {
    {-50, -20, groundLevel}, {-30, -40, groundLevel}, {40, -40, groundLevel}, {-40, 50, groundLevel},
    {8, -5, groundLevel},    {8, 10, groundLevel},    {8, 25, groundLevel},   {8, 40, groundLevel},
    {3, -5, groundLevel},    {3, 10, groundLevel},    {3, 25, groundLevel},   {3, 40, groundLevel},
};

}  // namespace

void initScenery() {
    for (int i = 0; i < 12; ++i) sceneryPoints[i] = scenery[i];
}

void updateMarkerSizes() {
    // Half the side of a marker's square is zoom / 6 over the marker's horizontal distance from the
    // pilot: an object a third of a unit across at that distance. It depends on zoom only, so it is
    // recomputed only when zoom changes or the flight is reset.
    for (int k = 0; k < 8; ++k) {
        const Vec3& marker = sceneryPoints[firstMarker + k];
        const double squaredDistance = Extended(marker.x) * marker.x + Extended(marker.y) * marker.y;
        const double distance = std::sqrt(squaredDistance);
        markerSizes[k] = truncToInt16(Extended(zoom) / markerSizeDivisor / distance);
    }
}
