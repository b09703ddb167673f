// setup.cpp -- the start-up: reads the airplane file, sizes and builds the airplane model, writes the
// scenery, builds the gravity vector, opens the graphics mode and keeps what every reset restores.
#include "airplane/setup.h"

#include <cstdio>
#include <cstdlib>

#include "airplane/airplanefile.h"
#include "airplane/scenery.h"
#include "flight/real.h"
#include "flight/state.h"
#include "platform/graphics.h"

double wingSpan = 0;
Vec3 modelPoints[13] = {};

namespace {

constexpr double defaultLift = 0.001;       // the lift that gives the standard 0.6 wing
constexpr float liftAboveScale = 4000;      // wing growth per unit of lift above the default
constexpr float liftBelowScale = 8000;      // ... and below it (a negative wing, mirrored)
constexpr double wingScale = 0.6;
constexpr float finScale = 0.25f;           // fin height per unit of wing span
constexpr double tailScale = 0.36;          // tail-plane half span per unit of wing span
constexpr int egaDriver = 3;
constexpr int egaHighMode = 1;              // 640 x 350, 16 colours, two pages

// The wing's half span from the lift. The three cases do not join: just above the default lift the
// wing is nearly zero, at it 0.6, below it negative.
double deriveWingSpan(double lift) {
    if (lift > defaultLift) return static_cast<double>((Extended(lift) - defaultLift) * liftAboveScale * wingScale);
    if (lift < defaultLift) return static_cast<double>((Extended(lift) - defaultLift) * liftBelowScale * wingScale);
    return wingScale;
}

// The thirteen points of the model in its body frame (x right, y forward, z up). The fuselage is the
// same for every airplane; the fin, the tail plane and the wing grow with the wing span.
void buildModel() {
    modelPoints[0] = Vec3{0, 0.6f, 0};        // nose, upper corner
    modelPoints[1] = Vec3{0, 0.6f, -0.15f};   // nose, lower corner
    modelPoints[2] = Vec3{0, -0.6f, 0};       // tail end
    const double finHeight = atLeastTenth(static_cast<double>(finScale * Extended(wingSpan)));
    modelPoints[3] = Vec3{0, -0.6f, static_cast<float>(finHeight)};   // tip of the fin
    modelPoints[4] = Vec3{0, -0.45f, 0};      // front foot of the fin
    const double tailSpan = atLeastTenth(static_cast<double>(tailScale * Extended(wingSpan)));
    const float tail = static_cast<float>(tailSpan);
    const float minusTail = static_cast<float>(-tailSpan);
    modelPoints[5] = Vec3{tail, -0.45f, 0};        // tail plane, right front
    modelPoints[6] = Vec3{tail, -0.6f, 0};         // right rear
    modelPoints[7] = Vec3{minusTail, -0.6f, 0};    // left rear
    modelPoints[8] = Vec3{minusTail, -0.45f, 0};   // left front
    const float wing = static_cast<float>(wingSpan);
    const float minusWing = static_cast<float>(-wingSpan);
    modelPoints[9] = Vec3{minusWing, 0.3f, 0};     // wing, left front (right front when the span is negative)
    modelPoints[10] = Vec3{wing, 0.3f, 0};         // right front
    modelPoints[11] = Vec3{wing, 0, 0};            // right rear
    modelPoints[12] = Vec3{minusWing, 0, 0};       // left rear
}

}  // namespace

void setupSimulation(const char* name) {
    readAirplaneFile(name);   // may end the program (the default airplane declined)
    wingSpan = deriveWingSpan(liftFactor);
    buildModel();
    initScenery();
    // Built once: a later change of gravity would not reach the flight.
    gravityVector = Vec3{0, 0, static_cast<float>(-1.0 * Extended(gravity))};

    int driver = egaDriver;
    int mode = egaHighMode;
    initgraph(&driver, &mode, "");   // "": the driver is looked for in the current directory
    if (graphresult() != 0) {
        std::printf("Could not initialize graphics!\n");
        std::fflush(stdout);
        std::exit(1);   // a program that could not start has failed
    }

    savedDragFactor = dragFactor;
    savedZoom = zoom;
    airborne = 0;
}

double atLeastTenth(double x) { return x >= 0.1 ? x : 0.1; }

void restoreAirplaneDefaults() {
    wingSpan = 0;
    for (Vec3& point : modelPoints) point = Vec3{0, 0, 0};
    for (Vec3& point : sceneryPoints) point = Vec3{0, 0, 0};
    for (std::int16_t& size : markerSizes) size = 0;
}
