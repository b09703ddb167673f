// reset.cpp -- puts the airplane at the start of a flight: standing on the ice with the engine idle,
// or thrown from the pilot's hand at full throttle.
#include "airplane/reset.h"

#include "airplane/scenery.h"
#include "flight/ground.h"
#include "flight/state.h"

namespace {

constexpr double groundStartPower = 0.002;   // more engine power than this starts on the ice
constexpr double handLaunchZoom = 1024;      // a thrown airplane is always viewed at this zoom

}  // namespace

void resetFlight() {
    // The body frame is the world frame: nose along +y, right wing along +x, top up.
    noseAxis = Vec3{0, 1, 0};
    rightAxis = Vec3{1, 0, 0};
    upAxis = Vec3{0, 0, 1};
    position.x = 4.5f;
    velocity.y = 0.01f;
    velocity.z = 0;
    if (enginePower > groundStartPower) {
        // On the ice between the two rows of markers, creeping forward with the engine idle.
        position.y = -4;
        position.z = static_cast<float>(restingHeight);
        velocity.x = 0;
        throttle = 0;
    } else {
        // From the pilot's hand, 0.8 above the ice, thrown sideways while the nose still points along
        // +y; the first step turns the nose into the velocity.
        position.y = 0;
        position.z = -1.2f;
        velocity.x = 0.1f;
        savedZoom = handLaunchZoom;
        throttle = 1;
    }
    // Undo a crash and any zooming. airborne is left as the last step set it.
    dragFactor = savedDragFactor;
    zoom = savedZoom;
    aileron = 0;
    elevator = 0;
    crashed = 0;
    updateMarkerSizes();
}
