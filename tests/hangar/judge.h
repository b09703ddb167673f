// judge.h -- whether a flight of the hangar succeeded, from its trace (the replay tool's --trace CSV):
// off the ice (or thrown), at least half a circle of turn in the air, a touch-down after it without a
// crash, and at rest on the ice at the end. The hangar test and the person's window trial judge alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "flight/ground.h"
#include "shell/inputscript.h"

namespace judge {

// One trace row: the columns the judge needs.
struct Row {
    double x, y, z, vx, vy, vz, zoom;
    int crashed, airborne;
};

inline std::vector<Row> readTrace(const std::string& text) {
    std::vector<Row> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);   // the header
    while (std::getline(lines, line)) {
        const std::vector<std::string> c = inputscript::splitAtCommas(line);
        if (c.size() < 24) continue;
        auto num = [&](int k) { return std::strtod(c[static_cast<std::size_t>(k)].c_str(), nullptr); };
        rows.push_back({num(1), num(2), num(3), num(4), num(5), num(6), num(20), std::atoi(c[22].c_str()),
                        std::atoi(c[23].c_str())});
    }
    return rows;
}

constexpr double liftOffHeight = 0.3;    // units above the ice that count as off it
constexpr double turnHeight = 1;         // turning is counted above this height only
constexpr double turnNeeded = 180;       // degrees, before the touch-down that counts
constexpr double stoppedSpeed = 0.005;   // per pass, at the end

struct Verdict {
    bool ok = false;
    std::string why;            // what failed, for the message
    double turned = 0;          // degrees, while above turnHeight, up to the touch-down
    long liftOff = -1;          // first pass above liftOffHeight
    long landing = -1;          // the first touch-down after the turn
    double landingDistance = 0; // from the pilot
    double landingSink = 0;     // units a pass, in the pass before the touch-down
    double medianDistance = 0;  // from the pilot's eye, in flight
    double maxHeight = 0;
};

inline double heightOf(const Row& r) { return r.z - restingHeight; }

inline Verdict judge(const std::vector<Row>& rows) {
    Verdict v;
    if (rows.empty()) {
        v.why = "no trace";
        return v;
    }
    double previousHeading = NAN;
    std::vector<double> distances;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const double h = heightOf(r);
        v.maxHeight = std::max(v.maxHeight, h);
        if (v.liftOff < 0 && r.airborne && h > liftOffHeight) v.liftOff = static_cast<long>(i);
        const double level = std::hypot(r.vx, r.vy), total = std::hypot(level, r.vz);
        const double heading = std::atan2(r.vy, r.vx);
        // Steep parts (a loop) turn the heading without a turn: only fairly level flight counts.
        if (v.landing < 0 && r.airborne && h > turnHeight && level > 0.7 * total && !std::isnan(previousHeading)) {
            double d = heading - previousHeading;
            while (d > M_PI) d -= 2 * M_PI;
            while (d < -M_PI) d += 2 * M_PI;
            v.turned += d * 180 / M_PI;
        }
        previousHeading = level > 1e-4 ? heading : NAN;
        if (v.liftOff >= 0) distances.push_back(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z));
        if (i > 0 && rows[i - 1].airborne && !r.airborne && !r.crashed && v.landing < 0 && std::fabs(v.turned) >= turnNeeded) {
            v.landing = static_cast<long>(i);
            v.landingDistance = std::hypot(r.x, r.y);
            v.landingSink = -rows[i - 1].vz;
        }
        if (r.crashed && v.why.empty()) v.why = "crashed in pass " + std::to_string(i);
    }
    if (!distances.empty()) {
        std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
        v.medianDistance = distances[distances.size() / 2];
    }
    if (!v.why.empty()) return v;
    const Row& last = rows.back();
    const double lastSpeed = std::sqrt(last.vx * last.vx + last.vy * last.vy + last.vz * last.vz);
    if (v.liftOff < 0) v.why = "never left the ice";
    else if (std::fabs(v.turned) < turnNeeded) v.why = "turned only " + std::to_string(static_cast<int>(v.turned)) + " degrees";
    else if (v.landing < 0) v.why = "no touch-down after the turn";
    else if (last.airborne) v.why = "in the air at the end";
    else if (lastSpeed > stoppedSpeed) v.why = "still rolling at the end";
    else v.ok = true;
    return v;
}

}  // namespace judge
