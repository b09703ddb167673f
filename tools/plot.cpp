// plot.cpp -- the flight picture of aerovant-replay --plot: height and speed over time and the ground
// track from above, as one SVG file written when the replay ends.
#include "plot.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "airplane/scenery.h"
#include "flight/ground.h"
#include "flight/state.h"
#include "system/outputfile.h"

namespace {

constexpr double passesPerSecond = 60;
constexpr std::size_t mostPoints = 1200;   // per curve: longer flights are thinned evenly
// The panel's read-outs: "alt" is 5 for every world unit above the ice, "speed" 100 for every world
// unit a pass (both shown truncated to whole numbers on the panel; the curves are not).
constexpr double altPerUnit = 5, speedPerUnit = 100;
// Back on the ice after rising no higher than this since the last touch-down: a hop of that landing.
constexpr float hopHeight = 0.5f;

struct Sample {
    float x, y, height;   // world units; height above the resting height (0 on the ice)
    double speed;         // world units per pass
    bool crashed, airborne;
};
std::vector<Sample> samples;

enum class EventKind { touchDown, crash };
struct Event {
    long pass;
    EventKind kind;
};

// Landings (back on the ice without a crash) and crashes, in pass order. A landing that bounces is one
// touch-down: coming back to the ice without having risen above hopHeight since the last touch-down is
// a hop of it. A reset starts over.
std::vector<Event> events() {
    std::vector<Event> found;
    float highest = samples.empty() ? 0 : samples[0].height;   // since the last touch-down
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const Sample& before = samples[i - 1];
        const Sample& now = samples[i];
        const bool reset = std::hypot(now.x - before.x, now.y - before.y) > 5;
        if (reset) highest = now.height;
        highest = std::max(highest, now.height);
        if (!before.crashed && now.crashed) {
            found.push_back({static_cast<long>(i), EventKind::crash});
        } else if (before.airborne && !now.airborne && !now.crashed) {
            if (highest > hopHeight) found.push_back({static_cast<long>(i), EventKind::touchDown});
            highest = 0;
        }
    }
    return found;
}

// A round step for an axis that spans range in about count steps: 1, 2 or 5 times a power of ten.
double niceStep(double range, int count) {
    const double raw = std::max(range, 1e-9) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

std::string fmt(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Text for an SVG text node: the markup characters escaped.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (static_cast<unsigned char>(c) >= 32) out += c;
    }
    return out;
}

bool finite(const Sample& s) { return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.height) && std::isfinite(s.speed); }

}  // namespace

void startPlot(long passes) {
    samples.clear();
    samples.reserve(static_cast<std::size_t>(std::max(0L, std::min(passes, 10'000'000L))));
}

void recordPlotPass() {
    samples.push_back({position.x, position.y, static_cast<float>(position.z - restingHeight), speed,
                       crashed != 0, airborne != 0});
}

bool writePlot(const char* path, const char* title) {
    bool regular = false;
    std::FILE* out = openOutputFile(path, &regular);
    if (!out) return false;
    const double width = 960, height = 440;
    const double chartLeft = 90, chartRight = 510, chartTop = 64, chartBottom = 390;
    const double mapLeft = 600, mapSize = 340, mapTop = 50;

    double maxHeight = 5, maxSpeed = 10, reach = 70;   // reach: the map shows at least the poles
    for (const Sample& s : samples) {
        if (!finite(s)) continue;
        maxHeight = std::max(maxHeight, s.height * altPerUnit);
        maxSpeed = std::max(maxSpeed, s.speed * speedPerUnit);
        reach = std::max({reach, std::fabs(double{s.x}) * 1.05, std::fabs(double{s.y}) * 1.05});
    }
    const double seconds = std::max(1.0, samples.size() / passesPerSecond);
    const double heightStep = niceStep(maxHeight, 5), speedStep = niceStep(maxSpeed, 5);
    const double heightTop = std::ceil(maxHeight / heightStep) * heightStep;
    const double speedTop = std::ceil(maxSpeed / speedStep) * speedStep;
    auto tx = [&](double pass) { return chartLeft + (chartRight - chartLeft) * (pass / passesPerSecond) / seconds; };
    auto hy = [&](double h) { return chartBottom - (chartBottom - chartTop) * std::max(0.0, h) / heightTop; };
    auto sy = [&](double v) { return chartBottom - (chartBottom - chartTop) * v / speedTop; };
    auto mx = [&](double x) { return mapLeft + mapSize / 2 + x * (mapSize / 2) / reach; };
    auto my = [&](double y) { return mapTop + mapSize / 2 - y * (mapSize / 2) / reach; };

    std::fprintf(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" viewBox=\"0 0 %g %g\" "
                      "font-family=\"sans-serif\" font-size=\"12\">\n", width, height, width, height);
    std::fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    std::fprintf(out, "<text x=\"%g\" y=\"22\" font-size=\"15\">%s</text>\n", chartLeft - 80, escaped(title).c_str());

    // Time chart: grid, axes, the two curves.
    std::fprintf(out, "<g stroke=\"#ddd\">\n");
    for (double h = 0; h <= heightTop + 1e-9; h += heightStep)
        std::fprintf(out, "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\"/>\n", chartLeft, hy(h), chartRight, hy(h));
    std::fprintf(out, "</g>\n<g fill=\"#1f5fbf\" text-anchor=\"end\">\n");
    // Each tick in the panel's number, the world units beside it.
    for (double h = 0; h <= heightTop + 1e-9; h += heightStep)
        std::fprintf(out, "<text x=\"%g\" y=\"%g\">%s <tspan font-size=\"10\" fill=\"#6b8fd0\">(%s)</tspan></text>\n",
                     chartLeft - 6, hy(h) + 4, fmt(h).c_str(), fmt(h / altPerUnit).c_str());
    std::fprintf(out, "</g>\n<g fill=\"#c0392b\">\n");
    for (double v = 0; v <= speedTop + 1e-9; v += speedStep)
        std::fprintf(out, "<text x=\"%g\" y=\"%g\">%s <tspan font-size=\"10\" fill=\"#d98880\">(%s)</tspan></text>\n",
                     chartRight + 6, sy(v) + 4, fmt(v).c_str(), fmt(v / speedPerUnit).c_str());
    std::fprintf(out, "</g>\n<g text-anchor=\"middle\">\n");
    const double timeStep = niceStep(seconds, 8);
    for (double t = 0; t <= seconds + 1e-9; t += timeStep)
        std::fprintf(out, "<text x=\"%g\" y=\"%g\">%s</text>\n", tx(t * passesPerSecond), chartBottom + 16, fmt(t).c_str());
    std::fprintf(out, "<text x=\"%g\" y=\"%g\">time (s, 60 passes a second)</text>\n", (chartLeft + chartRight) / 2,
                 chartBottom + 34);
    std::fprintf(out, "</g>\n");
    std::fprintf(out, "<text x=\"%g\" y=\"%g\" fill=\"#1f5fbf\">height: the panel's alt (world units above the ice)</text>\n",
                 chartLeft - 80, chartTop - 22);
    std::fprintf(out, "<text x=\"%g\" y=\"%g\" fill=\"#c0392b\" text-anchor=\"end\">speed: the panel's speed (world units a pass)</text>\n",
                 chartRight + 80, chartTop - 8);
    std::fprintf(out, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"#888\"/>\n", chartLeft,
                 chartTop, chartRight - chartLeft, chartBottom - chartTop);

    const std::size_t stride = samples.size() / mostPoints + 1;
    auto kept = [&](std::size_t i) { return i % stride == 0 || i + 1 == samples.size(); };
    auto polyline = [&](const char* colour, auto value) {
        std::fprintf(out, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" points=\"", colour);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (!kept(i) || !finite(samples[i])) continue;
            std::fprintf(out, "%.1f,%.1f ", tx(static_cast<double>(i)), value(samples[i]));
        }
        std::fprintf(out, "\"/>\n");
    };
    polyline("#1f5fbf", [&](const Sample& s) { return std::clamp(hy(s.height * altPerUnit), chartTop, chartBottom); });
    polyline("#c0392b", [&](const Sample& s) { return std::clamp(sy(s.speed * speedPerUnit), chartTop, chartBottom); });

    // The map: the ice from above, the pilot at the centre, +y up.
    std::fprintf(out, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"#eef2f5\" stroke=\"#888\"/>\n", mapLeft,
                 mapTop, mapSize, mapSize);
    std::fprintf(out, "<text x=\"%g\" y=\"%g\">ground track from above (%s units across)</text>\n", mapLeft,
                 mapTop - 8, fmt(2 * reach).c_str());
    for (int i = 0; i < 4; ++i)
        std::fprintf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"#555\"/>\n", mx(sceneryPoints[i].x),
                     my(sceneryPoints[i].y));
    for (int i = 4; i < 12; ++i)
        std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"4\" height=\"4\" fill=\"#1f5fbf\"/>\n",
                     mx(sceneryPoints[i].x) - 2, my(sceneryPoints[i].y) - 2);
    std::fprintf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"black\"/>\n", mx(0), my(0));
    std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">pilot</text>\n", mx(0) + 6, my(0) + 4);
    std::fprintf(out, "<polyline fill=\"none\" stroke=\"#333\" stroke-width=\"1\" points=\"");
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        if (!finite(s)) continue;
        // A reset jumps back to the start: the track begins again there.
        if (i > 0 && std::hypot(s.x - samples[i - 1].x, s.y - samples[i - 1].y) > 5)
            std::fprintf(out, "\"/>\n<polyline fill=\"none\" stroke=\"#333\" stroke-width=\"1\" points=\"");
        if (kept(i)) std::fprintf(out, "%.1f,%.1f ", mx(s.x), my(s.y));
    }
    std::fprintf(out, "\"/>\n");
    if (!samples.empty() && finite(samples[0]))
        std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\">start</text>\n", mx(samples[0].x) + 5,
                     my(samples[0].y) + 12);

    // Touch-downs and crashes on both halves.
    for (const Event& e : events()) {
        const Sample& s = samples[static_cast<std::size_t>(e.pass)];
        const bool crash = e.kind == EventKind::crash;
        const char* colour = crash ? "#d00000" : "#109010";
        std::fprintf(out, "<line x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\" stroke=\"%s\" stroke-dasharray=\"4 3\"/>\n",
                     tx(static_cast<double>(e.pass)), chartTop, tx(static_cast<double>(e.pass)), chartBottom, colour);
        if (!finite(s)) continue;
        if (crash)
            std::fprintf(out, "<path d=\"M%.1f %.1fl10 10m0 -10l-10 10\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
                         mx(s.x) - 5, my(s.y) - 5, colour);
        else
            std::fprintf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>\n",
                         mx(s.x), my(s.y), colour);
    }
    std::fprintf(out, "<g font-size=\"11\"><circle cx=\"%g\" cy=\"%g\" r=\"5\" fill=\"none\" stroke=\"#109010\" "
                      "stroke-width=\"2\"/><text x=\"%g\" y=\"%g\">touch-down</text>\n",
                 mapLeft + 8, mapTop + mapSize + 20, mapLeft + 18, mapTop + mapSize + 24);
    std::fprintf(out, "<path d=\"M%g %gl10 10m0 -10l-10 10\" stroke=\"#d00000\" stroke-width=\"2.5\"/><text x=\"%g\" "
                      "y=\"%g\">crash</text>\n",
                 mapLeft + 103, mapTop + mapSize + 15, mapLeft + 118, mapTop + mapSize + 24);
    std::fprintf(out, "<circle cx=\"%g\" cy=\"%g\" r=\"3\" fill=\"#555\"/><text x=\"%g\" y=\"%g\">pole</text>\n",
                 mapLeft + 178, mapTop + mapSize + 20, mapLeft + 186, mapTop + mapSize + 24);
    std::fprintf(out, "<rect x=\"%g\" y=\"%g\" width=\"4\" height=\"4\" fill=\"#1f5fbf\"/><text x=\"%g\" y=\"%g\">marker</text></g>\n",
                 mapLeft + 236, mapTop + mapSize + 18, mapLeft + 246, mapTop + mapSize + 24);
    std::fprintf(out, "</svg>\n");
    // Whole or not at all: a picture cut short (a full disk) is removed, errno tells why.
    int failure = std::fflush(out) != 0 || std::ferror(out) ? (errno != 0 ? errno : EIO) : 0;
    if (failure == 0 && regular && fdatasync(fileno(out)) != 0 && errno != EINVAL) failure = errno;
    if (std::fclose(out) != 0 && failure == 0) failure = errno;
    if (failure == 0) return true;
    if (regular) std::remove(path);
    errno = failure;
    return false;
}
