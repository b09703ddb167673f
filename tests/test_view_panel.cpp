// test_view_panel.cpp -- the control panel: read-out texts, throttle bar, stick cross and its ticks,
// checked on the drawn page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "controls/keyboard.h"
#include "support/fixture.h"
#include "flight/state.h"
#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "view/panel.h"

namespace {

struct ReadoutCase {
    double speed;
    float z;
    const char* speedText;
    const char* altitudeText;
};

const ReadoutCase readoutCases[] = {
    {0, -1.8f, "speed:   0", "alt:     0"},              // the ground start: -1.8f + 1.8 is just above 0
    {double{0.01f}, -1.2f, "speed:   0", "alt:     0"},  // the creeping 0.01f is just below 0.01
    {1.5, 0, "speed: 150", "alt:     5"},
    {12, 3.5f, "speed: 1200", "alt:    25"},
    {0.999, -0.81f, "speed:  99", "alt:     0"},
    {0.5, -2.9f, "speed:  50", "alt:    -5"},            // below the resting height: trunc(-1.1) = -1
    {400, 6600, "speed: -25536", "alt:   -32531"},     // 40000 and 6601 x 5 keep their low 16 bits
};

TEST(FormatReadouts, SpeedAndAltitudeTexts) {
    restoreProgramStart();
    for (const ReadoutCase& r : readoutCases) {
        SCOPED_TRACE(testing::Message() << "speed " << r.speed << " z " << r.z);
        speed = r.speed;
        position.z = r.z;
        formatReadouts();
        EXPECT_STREQ(speedText, r.speedText);
        EXPECT_STREQ(altitudeText, r.altitudeText);
    }
}

// Every value of both read-outs as printf's "%3d" prints it, including what the buffer holds after the
// terminating zero (left as it was).
TEST(FormatReadouts, EveryValueAsPrintfFormatsIt) {
    for (const char* label : {"speed: ", "alt:   "}) {
        const std::string format = std::string(label) + "%3d";
        for (int v = INT16_MIN; v <= INT16_MAX; ++v) {
            char expected[20], actual[20];
            std::memset(expected, 'x', sizeof expected);
            std::memset(actual, 'x', sizeof actual);
            std::snprintf(expected, sizeof expected, format.c_str(), v);
            formatReadoutText(actual, label, static_cast<std::int16_t>(v));
            ASSERT_EQ(std::memcmp(expected, actual, sizeof expected), 0) << label << v << ": " << actual;
        }
    }
}

std::uint8_t pixel(int x, int y) { return pagePixels(0)[y * screenWidth + x]; }

// The last column of the throttle bar on row 10, found by walking right from column 10.
int barEnd() {
    int x = 10;
    while (x + 1 < screenWidth && pixel(x + 1, 10) == 4) ++x;
    return x;
}

void drawPanelOnClearPage() {
    setactivepage(0);
    cleardevice();
    settextjustify(1, 1);
    drawPanel();
}

// Bar lengths after 1 to 11 presses of 'a' from idle: the sixth press leaves the double just below
// 0.6, whose product with 200 in extended precision is just below 120.
TEST(DrawPanel, ThrottleBarAfterEachPressOfA) {
    restoreProgramStart();
    const int lengths[] = {20, 40, 60, 80, 100, 119, 139, 159, 179, 199, 200};
    for (int press = 0; press < 11; ++press) {
        SCOPED_TRACE(testing::Message() << "press " << press + 1);
        const std::uint8_t a = 'a';
        typeKeys(&a, 1);
        readControls();
        drawPanelOnClearPage();
        EXPECT_EQ(barEnd(), 10 + lengths[press]);
        EXPECT_EQ(pixel(10 + lengths[press] + 1, 10), 0);
    }
    throttle = 0;
    drawPanelOnClearPage();
    EXPECT_EQ(pixel(10, 10), 4);   // a single pixel
    EXPECT_EQ(pixel(11, 10), 0);
    EXPECT_EQ(pixel(9, 10), 0);
}

struct TickCase {
    double aileron, elevator;
    int tickColumn, tickRow;
};

const TickCase tickCases[] = {
    {0, 0, 340, 20}, {1, 0, 330, 20}, {-1, 0, 350, 20}, {0, 1, 340, 10},
    {0, -1, 340, 30}, {0.55, -0.25, 335, 22}, {0.9999999999999999, 0, 331, 20},
};

TEST(DrawPanel, StickCrossAndTicks) {
    restoreProgramStart();
    for (const TickCase& t : tickCases) {
        SCOPED_TRACE(testing::Message() << "aileron " << t.aileron << " elevator " << t.elevator);
        aileron = t.aileron;
        elevator = t.elevator;
        drawPanelOnClearPage();
        // The cross: column 340 rows 10..30, row 20 columns 330..350.
        for (int y = 10; y <= 30; ++y) EXPECT_EQ(pixel(340, y), 4) << y;
        for (int x = 330; x <= 350; ++x) EXPECT_EQ(pixel(x, 20), 4) << x;
        EXPECT_EQ(pixel(340, 9), 0);
        EXPECT_EQ(pixel(340, 31), 0);
        // The aileron tick spans rows 18..22 in its column, the elevator tick columns 338..342.
        EXPECT_EQ(pixel(t.tickColumn, 18), 4);
        EXPECT_EQ(pixel(t.tickColumn, 22), 4);
        EXPECT_EQ(pixel(338, t.tickRow), 4);
        EXPECT_EQ(pixel(342, t.tickRow), 4);
        // Off the arms the ticks end where they should.
        if (t.tickColumn != 340) {
            EXPECT_EQ(pixel(t.tickColumn, 17), 0);
            EXPECT_EQ(pixel(t.tickColumn, 23), 0);
        }
        if (t.tickRow != 20) {
            EXPECT_EQ(pixel(337, t.tickRow), 0);
            EXPECT_EQ(pixel(343, t.tickRow), 0);
        }
    }
}

// The read-outs are centred on (580, 10) and (580, 20) in the panel's red: a 10-character text covers
// columns 540..619 and rows 6..13 (16..23 for the altitude).
TEST(DrawPanel, ReadoutsCentredOnTheirPoints) {
    restoreProgramStart();
    speed = 1.5;
    position.z = 0;
    formatReadouts();
    drawPanelOnClearPage();
    int inside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 400; x < screenWidth; ++x) {
            const bool speedBox = x >= 540 && x < 620 && y >= 6 && y < 14;
            const bool altitudeBox = x >= 540 && x < 620 && y >= 16 && y < 24;
            if (pixel(x, y) == 4) {
                EXPECT_TRUE(speedBox || altitudeBox) << x << ", " << y;
                ++inside;
            } else {
                EXPECT_EQ(pixel(x, y), 0);
            }
        }
    }
    EXPECT_GT(inside, 50);
}

}  // namespace
