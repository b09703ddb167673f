// test_console.cpp -- the keyboard queue behind kbhit and getch in text and graphics mode, the text
// console of standard input, and the headless backend's joystick, shown pages and PNG pictures.
#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.h"
#include "platform/console.h"
#include "platform/device.h"
#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "platform/joyservice.h"
#include "system/printable.h"
#include "platform/graphicsmode.h"
#include "system/terminal.h"

namespace {

void openGraphics() {
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
}

// The same queue is read before initgraph, in graphics mode and after restorecrtmode.
enum class Mode { text, graphics, textAgain };

class ConsoleModes : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        restoreProgramStart();
        if (GetParam() != Mode::text) openGraphics();
        if (GetParam() == Mode::textAgain) restorecrtmode();
        ASSERT_EQ(graphicsModeOpen(), GetParam() == Mode::graphics);
    }
};

TEST_P(ConsoleModes, KeysComeOutInTheOrderTyped) {
    const std::uint8_t keys[] = {'y', 0, 72, 27, 13, 255};
    typeKeys(keys, sizeof keys);
    for (std::uint8_t k : keys) EXPECT_EQ(getch(), k);
    typeKeys("ab");
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 'b');
}

TEST_P(ConsoleModes, KbhitConsumesNothing) {
    EXPECT_EQ(kbhit(), 0);
    typeKeys("q");
    EXPECT_NE(kbhit(), 0);
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(getch(), 'q');
    EXPECT_EQ(kbhit(), 0);
}

TEST_P(ConsoleModes, EmptyQueueGivesEscapeWithoutWaiting) {
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(kbhit(), 0);
    typeKeys("x");   // still usable afterwards
    EXPECT_EQ(getch(), 'x');
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleModes, testing::Values(Mode::text, Mode::graphics, Mode::textAgain),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param == Mode::text       ? "BeforeInitgraph"
                                                : info.param == Mode::graphics ? "GraphicsMode"
                                                                               : "AfterRestorecrtmode");
                         });

TEST(Console, FullQueueDropsTheNewestKeys) {
    restoreProgramStart();
    for (int i = 0; i < 5000; ++i) queueKey(static_cast<std::uint8_t>(i));
    int taken = 0;
    while (kbhit()) {
        ASSERT_EQ(getch(), taken % 256) << taken;
        ++taken;
    }
    EXPECT_EQ(taken, 4096);
    EXPECT_EQ(getch(), 27);
}

// Once the user has closed the window, no key comes any more: Esc for ever, kbhit non-zero, even with
// keys still queued; a new initgraph opens a fresh window.
TEST(Console, ClosedWindowGivesEscapeForEver) {
    restoreProgramStart();
    openGraphics();
    typeKeys("ab");
    noteDisplayClosed();
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(getch(), 27);
    EXPECT_NE(kbhit(), 0);
    openGraphics();
    EXPECT_FALSE(displayClosed());
    EXPECT_EQ(getch(), 'a');
}

TEST(Console, ResetHeadlessEmptiesTheQueueAndLeavesGraphicsMode) {
    restoreProgramStart();
    openGraphics();
    typeKeys("abc");
    setcolor(4);
    line(0, 0, 10, 0);
    resetHeadless();
    resetGraphicsState();
    EXPECT_FALSE(graphicsModeOpen());
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(pagePixels(0)[0], 0);
    EXPECT_EQ(shownPageIndices(), nullptr);
    EXPECT_EQ(shownPagePalette(), nullptr);
    EXPECT_EQ(shownPageCount(), 0);
}

// ---------------------------------------------------------------------------------------------------
// The text console of standard input, here a pipe.

class TerminalFromPipe : public testing::Test {
protected:
    void SetUp() override {
        savedStdin_ = dup(STDIN_FILENO);
        ASSERT_GE(savedStdin_, 0);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_GE(dup2(fds[0], STDIN_FILENO), 0);
        close(fds[0]);
        writeEnd_ = fds[1];
    }
    void TearDown() override {
        if (writeEnd_ >= 0) close(writeEnd_);
        dup2(savedStdin_, STDIN_FILENO);
        close(savedStdin_);
    }
    void send(const char* bytes, std::size_t n) { ASSERT_EQ(write(writeEnd_, bytes, n), ssize_t(n)); }
    void endInput() {
        close(writeEnd_);
        writeEnd_ = -1;
    }

private:
    int savedStdin_ = -1;
    int writeEnd_ = -1;
};

TEST_F(TerminalFromPipe, BytesAsTheyComeThenEscapeAtTheEnd) {
    EXPECT_FALSE(terminalKeyWaiting());
    send("y\n\r\x1b", 4);
    EXPECT_TRUE(terminalKeyWaiting());
    EXPECT_EQ(terminalReadKey(), 'y');
    EXPECT_EQ(terminalReadKey(), '\n');   // a file's bytes are not translated
    EXPECT_EQ(terminalReadKey(), '\r');
    EXPECT_EQ(terminalReadKey(), 27);
    EXPECT_FALSE(terminalKeyWaiting());
    send("\xff", 1);
    EXPECT_EQ(terminalReadKey(), 255);
    endInput();
    EXPECT_TRUE(terminalKeyWaiting());    // the end of input can be read at once
    EXPECT_EQ(terminalReadKey(), 27);
    EXPECT_EQ(terminalReadKey(), 27);
}

// Standard input on a terminal (a pseudo-terminal here): each key without Enter and without echo,
// Enter as 13 and Ctrl-C as 3, and the terminal's own settings back after every read.
TEST(TerminalOnTty, RawForEachReadOnly) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct PutBack {   // standard input and the descriptors, also when an assertion ends the test
        int savedStdin, slave, master;
        ~PutBack() {
            dup2(savedStdin, STDIN_FILENO);
            close(savedStdin);
            close(slave);
            close(master);
        }
    } putBack{dup(STDIN_FILENO), slave, master};
    ASSERT_GE(dup2(slave, STDIN_FILENO), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);   // a line-editing terminal to start with

    EXPECT_FALSE(terminalKeyWaiting());
    ASSERT_EQ(write(master, "y", 1), 1);       // typed ahead, without Enter
    EXPECT_TRUE(terminalKeyWaiting());
    EXPECT_EQ(terminalReadKey(), 'y');
    // A key typed ahead met the terminal's own settings, which echoed it; take that echo away.
    char echoed[16];
    for (pollfd out{master, POLLIN, 0}; poll(&out, 1, 0) > 0;) (void)!read(master, echoed, sizeof echoed);
    // Keys typed while the read waits: Enter and Ctrl-C come as bytes, not as a line end and a signal.
    // Each is typed only once its own read has put the terminal into raw mode: a Ctrl-C that reached
    // the terminal between the two reads, with line editing back on, would be taken as a signal.
    std::atomic<bool> firstTaken{false};
    std::thread typist([master, &firstTaken] {
        const auto typeWhenRaw = [master](const char* key) {
            termios now{};
            do std::this_thread::sleep_for(std::chrono::milliseconds(5));
            while (tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & ICANON) != 0);
            EXPECT_EQ(write(master, key, 1), 1);
        };
        typeWhenRaw("\r");
        while (!firstTaken) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        typeWhenRaw("\x03");
    });
    const int enter = terminalReadKey();
    firstTaken = true;
    const int interrupt = terminalReadKey();
    typist.join();
    EXPECT_EQ(enter, 13);
    EXPECT_EQ(interrupt, 3);
    termios after{};
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    pollfd echo{master, POLLIN, 0};
    EXPECT_EQ(poll(&echo, 1, 50), 0) << "keys typed during the read were echoed";
}

// ---------------------------------------------------------------------------------------------------
// The headless backend

TEST(HeadlessJoystick, AbsentUntilSetAndButtonsActiveLow) {
    restoreProgramStart();
    std::uint8_t switches = 0x5A;
    std::int16_t ax = 1, bx = 2, cx = 3, dx = 4;
    EXPECT_FALSE(readJoystickSwitches(switches));
    EXPECT_FALSE(readJoystickPositions(ax, bx, cx, dx));
    EXPECT_EQ(switches, 0x5A);   // nothing read

    struct Case {
        bool held1, held2;
        std::uint8_t switches;
    };
    const Case cases[] = {{false, false, 0xF0}, {true, false, 0xE0}, {false, true, 0xD0}, {true, true, 0xC0}};
    for (const Case& c : cases) {
        setHeadlessJoystick(true, 48, 52, 60, c.held1, c.held2);
        ASSERT_TRUE(readJoystickSwitches(switches));
        EXPECT_EQ(switches, c.switches);
    }
    ASSERT_TRUE(readJoystickPositions(ax, bx, cx, dx));
    EXPECT_EQ(ax, 48);
    EXPECT_EQ(bx, 52);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(dx, 60);

    setHeadlessJoystick(false, 1, 1, 1, false, false);
    EXPECT_FALSE(readJoystickSwitches(switches));
    EXPECT_FALSE(readJoystickPositions(ax, bx, cx, dx));
    setHeadlessJoystick(true, 0, 0, 0, false, false);
    resetHeadless();
    resetGraphicsState();
    EXPECT_FALSE(readJoystickSwitches(switches));
}

int pagesSeenByHook = 0;
const std::uint8_t* pageSeenByHook = nullptr;

TEST(HeadlessDisplay, ShownPageIsTheLivePageAndTheHookSeesIt) {
    restoreProgramStart();
    openGraphics();
    pagesSeenByHook = 0;
    onPageShown = [] {
        ++pagesSeenByHook;
        pageSeenByHook = shownPageIndices();
    };
    setactivepage(1);
    setvisualpage(1);
    EXPECT_EQ(pagesSeenByHook, 1);
    EXPECT_EQ(pageSeenByHook, pagePixels(1));
    EXPECT_EQ(shownPageIndices(), pagePixels(1));
    setcolor(12);
    line(5, 5, 5, 5);
    EXPECT_EQ(shownPageIndices()[5 * screenWidth + 5], 12);   // no copy: later drawing shows through
    setvisualpage(0);
    EXPECT_EQ(shownPageCount(), 2);
    EXPECT_EQ(pagesSeenByHook, 2);
    resetHeadless();
    resetGraphicsState();
    EXPECT_EQ(onPageShown, nullptr);
    setvisualpage(0);
    EXPECT_EQ(pagesSeenByHook, 2);
}

TEST(HeadlessDisplay, WritesPagesAsRgbPng) {
    restoreProgramStart();
    openGraphics();
    setbkcolor(7);
    setfillstyle(1, 4);
    bar(10, 20, 10, 20);
    setvisualpage(0);
    const std::string path = testing::TempDir() + "aerovant_headless_page.png";
    ASSERT_TRUE(writePagePng(path.c_str(), shownPageIndices(), shownPagePalette()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
    EXPECT_EQ(image.width, unsigned(screenWidth));
    EXPECT_EQ(image.height, unsigned(screenHeight));
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, unsigned(PNG_FORMAT_FLAG_COLOR));
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    const std::size_t red = (20 * screenWidth + 10) * 3, grey = 0;
    EXPECT_EQ(rgb[red], 170);
    EXPECT_EQ(rgb[red + 1], 0);
    EXPECT_EQ(rgb[red + 2], 0);
    EXPECT_EQ(rgb[grey], 170);
    EXPECT_EQ(rgb[grey + 1], 170);
    EXPECT_EQ(rgb[grey + 2], 170);
    std::remove(path.c_str());

    EXPECT_FALSE(writePagePng("/nonexistent-directory/page.png", shownPageIndices(), shownPagePalette()));
}

}  // namespace

// The one escaping of outside text: controls a terminal obeys become \xHH, characters stay.
TEST(PrintableText, EscapesWhatATerminalObeysAndKeepsCharacters) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plane.txt", "plane.txt"},
        {"a\tb\nc\x1b[2J", "a\\x09b\\x0ac\\x1b[2J"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b" "1m \xc2\x85", "\\xc2\\x9b1m \\xc2\\x85"},   // C1 controls in UTF-8
        {"raw\x9b" "2m", "raw\\x9b2m"},                         // the one-byte CSI
        {"\xc3\xa4 \xc4\x9b \xc2\xa0 \xe2\x80\xae", "\xc3\xa4 \xc4\x9b \xc2\xa0 \xe2\x80\xae"},   // characters, 0x9b inside one
        {"cut \xc4", "cut \xc4"},                                 // a lone lead byte is no control
    };
    for (const auto& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << c.text;
}
