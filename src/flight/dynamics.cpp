// dynamics.cpp -- one step of the flight: thrust, lift, drag, elevator force and gravity change the
// velocity, the airplane moves, the ice acts on it, and the body axes turn to the new flight path.
//
// Each scalar factor is formed in extended precision and stored once as a double; each component of
// a force, of the new velocity, of the position and of every working vector is formed in extended
// precision and stored once as a float (or taken from double arithmetic where that is proven to give
// the same value: filtered.h). The step allocates nothing and has no loops.
#include "flight/dynamics.h"

#include "flight/filtered.h"
#include "flight/ground.h"
#include "flight/real.h"
#include "flight/state.h"
#include "flight/vec3.h"

namespace {

// Each helper below gives the float of its extended expression; inside a step it takes the double
// result where that is proven to be the same (filtered.h).

// One component of a force: part times factor, rounded to float.
float product(float part, double factor) {
    float out;
    if (filteredStep && provenProduct(part, factor, out)) return out;
    return static_cast<float>(Extended(part) * factor);
}

// direction times factor, component by component, each product rounded to float.
Vec3 scaled(const Vec3& direction, double factor) {
    return Vec3{product(direction.x, factor), product(direction.y, factor), product(direction.z, factor)};
}

// One component of the turned right wing: part plus along times factor, rounded once to float.
float turned(float part, float along, double factor) {
    float out;
    if (filteredStep && provenSumWithProduct(part, along, factor, out)) return out;
    return static_cast<float>(part + Extended(along) * factor);
}

// One component of the new velocity: the six terms added left to right, rounded once.
float velocitySum(float velocityPart, float thrust, float lift, float drag, float gravityPart,
                  float elevatorPart) {
    float out;
    if (filteredStep && provenSum6(velocityPart, thrust, lift, drag, gravityPart, elevatorPart, out)) return out;
    return static_cast<float>(Extended(velocityPart) + thrust + lift + drag + gravityPart + elevatorPart);
}

float moved(float positionPart, float velocityPart) {
    float out;
    if (filteredStep && provenSum2(positionPart, velocityPart, out)) return out;
    return static_cast<float>(x87Operand(positionPart) + velocityPart);
}

}  // namespace

void stepFlight() {
    beginFilteredStep();

    // Thrust along the nose.
    const double thrustFactor = static_cast<double>(Extended(throttle) * enginePower);
    const Vec3 thrustForce = scaled(noseAxis, thrustFactor);

    // The speed before the step: used by lift, drag, the elevator and the roll, and shown by the panel.
    speed = vecLength(velocity);

    // Lift along the up axis, proportional to the speed (not to its square).
    const double liftStep = static_cast<double>(Extended(speed) * liftFactor);
    const Vec3 liftForce = scaled(upAxis, liftStep);

    // Drag against the nose (the negated float is exact, as the extended negation is).
    const double dragStep = static_cast<double>(Extended(speed) * dragFactor);
    const Vec3 dragForce{product(-noseAxis.x, dragStep), product(-noseAxis.y, dragStep),
                         product(-noseAxis.z, dragStep)};

    // Elevator force along the up axis; a positive elevator pushes the path toward the underside.
    const double elevatorStep = static_cast<double>(-Extended(elevator) * speed * pitchRate);
    const Vec3 elevatorForce = scaled(upAxis, elevatorStep);

    // The new velocity; gravity is the vector the setup built.
    Vec3 newVelocity{
        velocitySum(velocity.x, thrustForce.x, liftForce.x, dragForce.x, gravityVector.x, elevatorForce.x),
        velocitySum(velocity.y, thrustForce.y, liftForce.y, dragForce.y, gravityVector.y, elevatorForce.y),
        velocitySum(velocity.z, thrustForce.z, liftForce.z, dragForce.z, gravityVector.z, elevatorForce.z)};

    // Move.
    position = Vec3{moved(position.x, newVelocity.x), moved(position.y, newVelocity.y),
                    moved(position.z, newVelocity.z)};

    // The ice may hold the airplane, zero its sink, change the drag and the controls, or crash it.
    // Of what it changes, only the sink and the aileron act on the axes below; the drag, elevator
    // and throttle act from the next step on.
    groundContact(newVelocity);

    // The nose follows the new velocity.
    vecNormalize(newVelocity, noseAxis);

    // The right wing: across the new nose and the previous up axis (upAxis is still the previous
    // one until it is rebuilt below).
    Vec3 work;
    vecCross(noseAxis, upAxis, work);
    vecNormalize(work, rightAxis);

    // Roll: the right wing turns toward the previous up axis by the angle whose tangent is the
    // factor. Any aileron other than exactly 0 rolls, including the 1 a crash set in this same step.
    if (aileron != 0) {
        const double rollStep = static_cast<double>(Extended(speed) * aileron * rollRate);
        work = Vec3{turned(rightAxis.x, upAxis.x, rollStep), turned(rightAxis.y, upAxis.y, rollStep),
                    turned(rightAxis.z, upAxis.z, rollStep)};
        vecNormalize(work, rightAxis);
    }

    // Up: perpendicular to the right wing and the nose.
    vecCross(rightAxis, noseAxis, work);
    vecNormalize(work, upAxis);

    velocity = newVelocity;
    endFilteredStep();
}
