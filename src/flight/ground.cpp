// ground.cpp -- holds the airplane on the ice, tells a landing from a crash and switches the drag
// between its ground, flight and crash values.
#include "flight/ground.h"

#include "flight/real.h"
#include "flight/state.h"

void groundContact(Vec3& newVelocity) {
    // Both comparisons are made in double against the double constants. The held height is the float
    // nearest -1.8 (-1.79999995), which is not below -1.8: an airplane resting there without sinking
    // counts as above the ice.
    if (static_cast<double>(position.z) < restingHeight) {
        position.z = static_cast<float>(restingHeight);
        airborne = 0;
        if (static_cast<double>(newVelocity.z) < crashSinkLimit && crashed == 0) {
            // A crash: the drag grows tenfold and the controls freeze at nose-neutral, full right
            // wing up and engine off until the next reset. The sink is kept, so the nose goes down.
            dragFactor = static_cast<double>(crashDragMultiplier * Extended(dragFactor));
            elevator = 0;
            aileron = 1;
            throttle = 0;
            crashed = 1;
        }
        // Tested after the crash test, so neither the crash step nor any later contact while crashed
        // rolls on the ice.
        if (crashed == 0) {
            newVelocity.z = 0;
            dragFactor = groundDragFactor;
        }
    } else if (airborne == 0) {
        // Lift-off (also the first step of a hand launch): back to the flight drag.
        dragFactor = savedDragFactor;
        airborne = 1;
    }
}
