// webpacing.cpp -- which animation frames show a page: one every 1/60 s, whatever the screen's rate.
#include "backends/web/webpacing.h"

#include <cstring>

namespace {

constexpr double earlyMs = retracePeriodMs / 4;   // a frame this much before its tick still takes it
// Later than this, the page has missed its tick. Half a period lets a 75 Hz screen give every tick a
// frame (four of its five), where a quarter would leave it at 50 pages a second.
constexpr double lateMs = retracePeriodMs / 2;

}  // namespace

bool takeRetrace(RetracePacer& pacer, double now) {
    if (pacer.fresh) {
        pacer.fresh = false;
        pacer.nextDue = now + retracePeriodMs;
        ++pacer.pages;
        return true;
    }
    if (now < pacer.nextDue - earlyMs) return false;
    const double late = now - pacer.nextDue;
    if (late > lateMs) {
        // Every tick from the due one up to now went by without a page; this page takes the last.
        // (Capped at a day of ticks, so that the conversion always fits: a hidden page gets no frames.)
        constexpr double dayOfTicks = 24 * 60 * 60 * 60.0;
        double behind = 1 + (late - lateMs) / retracePeriodMs;
        if (!(behind < dayOfTicks)) behind = dayOfTicks;
        pacer.missedTicks += static_cast<long>(behind);
        pacer.nextDue = now + retracePeriodMs;
    } else {
        pacer.nextDue += retracePeriodMs;
    }
    ++pacer.pages;
    return true;
}

void restartRetraces(RetracePacer& pacer) {
    pacer.fresh = true;
}

ChangedRows convertChangedRows(CanvasPicture& picture, const std::uint8_t* indices, const Rgb palette[16]) {
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = 0xFF000000u | std::uint32_t{palette[i].b} << 16 | std::uint32_t{palette[i].g} << 8 | palette[i].r;
    const bool whole = !picture.valid || std::memcmp(palette, picture.palette, sizeof picture.palette) != 0;
    int first = screenHeight, end = 0;
    for (int y = 0; y < screenHeight; ++y) {
        const int row = y * screenWidth;
        if (!whole && std::memcmp(indices + row, picture.indices + row, screenWidth) == 0) continue;
        for (int x = row; x < row + screenWidth; ++x) picture.rgba[x] = colours[indices[x] & 15];
        std::memcpy(picture.indices + row, indices + row, screenWidth);
        if (first == screenHeight) first = y;
        end = y + 1;
    }
    std::memcpy(picture.palette, palette, sizeof picture.palette);
    picture.valid = true;
    return end > first ? ChangedRows{first, end - first} : ChangedRows{0, 0};
}
