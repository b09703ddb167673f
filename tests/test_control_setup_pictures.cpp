// test_control_setup_pictures.cpp -- the guided joystick set-up's pages on the headless backend, pixel for
// pixel against golden pictures (tests/golden/pictures/setup-*.png), led through every step by a scripted
// device and keys, and the file it writes.
//
// A failing page leaves NAME-actual.png beside the test binary (golden-pictures/); the message says how
// many pixels differ and where. To regenerate after a deliberate change of a page:
//   AEROVANT_UPDATE_GOLDEN=1 ./aerovant_tests --gtest_filter='ControlSetupPictures.*'
// then look at every changed PNG before committing it.
#include <gtest/gtest.h>

#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "support/fixture.h"
#include "raster/screen.h"
#include "shell/controlsetup.h"

namespace {

const std::string pictureDir = std::string(AEROVANT_SOURCE_DIR) + "/tests/golden/pictures/";

// One frame of the set-up: the device's reading from then on (none: unchanged; an empty one: the
// device unplugged), the keys typed, and the name of the golden picture of the page drawn in it.
struct SetupFrame {
    std::vector<int> axes;
    std::vector<int> buttons;
    bool unplug = false;
    const char* keys = "";
    const char* picture = nullptr;
};

const std::vector<SetupFrame>* script = nullptr;
long currentFrame = -1;
std::map<long, std::vector<std::uint8_t>> shownPages;   // the page shown in each frame
std::vector<Rgb> shownPalette;

void frameHook(long frame) {
    currentFrame = frame;
    if (frame >= static_cast<long>(script->size())) {
        typeKeys("\x1b");   // the script ran out: leave
        return;
    }
    const SetupFrame& f = (*script)[frame];
    if (f.unplug) setHeadlessDevice(nullptr);
    if (!f.axes.empty()) {
        RawDeviceReading raw;
        raw.axisCount = static_cast<int>(f.axes.size());
        std::copy(f.axes.begin(), f.axes.end(), raw.axes);
        raw.buttonCount = static_cast<int>(f.buttons.size());
        for (std::size_t b = 0; b < f.buttons.size(); ++b) raw.buttons[b] = f.buttons[b] != 0;
        setHeadlessDevice(&raw);
    }
    typeKeys(f.keys);
}

void pageHook() {
    shownPages[currentFrame].assign(shownPageIndices(), shownPageIndices() + pageSize);
    shownPalette.assign(shownPagePalette(), shownPagePalette() + 16);
}

int runScripted(const std::vector<SetupFrame>& frames, const std::string& path) {
    restoreProgramStart();
    shownPages.clear();
    script = &frames;
    currentFrame = -1;
    controlSetupFrame = frameHook;
    onPageShown = pageHook;
    const int status = runControlSetup(path.c_str());
    controlSetupFrame = nullptr;
    restoreProgramStart();
    return status;
}

bool readRgb(const std::string& path, std::vector<unsigned char>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    if (image.width != unsigned(screenWidth) || image.height != unsigned(screenHeight)) return false;
    rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

std::filesystem::path outputDir() {
    std::error_code noLink;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", noLink);
    return (noLink ? std::filesystem::current_path() : binary.parent_path()) / "golden-pictures";
}

// Every picture the frames name, against its golden PNG.
void checkPictures(const std::vector<SetupFrame>& frames) {
    const bool updating = std::getenv("AEROVANT_UPDATE_GOLDEN") != nullptr &&
                          std::string(std::getenv("AEROVANT_UPDATE_GOLDEN")) == "1";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].picture == nullptr) continue;
        const std::string name = frames[i].picture;
        SCOPED_TRACE(name);
        ASSERT_EQ(shownPages.count(static_cast<long>(i)), 1u) << "no page was shown in frame " << i;
        std::filesystem::create_directories(outputDir());
        const std::string actualPath = (outputDir() / (name + "-actual.png")).string();
        ASSERT_TRUE(writePagePng(actualPath.c_str(), shownPages[static_cast<long>(i)].data(), shownPalette.data()));
        const std::string golden = pictureDir + name + ".png";
        if (updating) {
            std::filesystem::copy_file(actualPath, golden, std::filesystem::copy_options::overwrite_existing);
            std::printf("rewrote %s\n", golden.c_str());
            continue;
        }
        std::vector<unsigned char> expected, actual;
        ASSERT_TRUE(readRgb(golden, expected)) << golden << " is missing; generate it with AEROVANT_UPDATE_GOLDEN=1";
        ASSERT_TRUE(readRgb(actualPath, actual));
        long differing = 0;
        int left = screenWidth, top = screenHeight, right = -1, bottom = -1;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                const std::size_t p = (static_cast<std::size_t>(y) * screenWidth + x) * 3;
                if (std::equal(&expected[p], &expected[p] + 3, &actual[p])) continue;
                ++differing;
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
        if (differing == 0) {
            std::filesystem::remove(actualPath);
            continue;
        }
        ADD_FAILURE() << name << ": " << differing << " pixels differ, within x " << left << ".." << right << ", y "
                      << top << ".." << bottom << "\n  drawn: " << actualPath;
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Six axes at rest (the throttle, axis 2, at its idle end), four buttons, 1 and 3 held.
const std::vector<int> rest = {0, 0, -32768, 100, -200, 300};
std::vector<int> with(std::vector<int> axes, int axis, int value) {
    axes[static_cast<std::size_t>(axis)] = value;
    return axes;
}

// Every step in turn: no device yet, a step refused, each stick and the throttle moved, the result.
const std::vector<int> held = {0, 1, 0, 1};
const std::vector<SetupFrame> wholeSetup = {
    {{}, {}, false, "\r"},                                                     // 0 no joystick: Enter
    {{}, {}, false, "", "setup-no-device"},                                    // 1
    {rest, held, false, "", "setup-aileron"},                                  // 2 the device comes
    {with(rest, 0, 32767), held, false, "\r"},                                 // 3 aileron right
    {{}, {}, false, "\r", "setup-elevator"},                                   // 4 Enter, nothing moved
    {{}, {}, false, "", "setup-not-far"},                                      // 5
    {with(rest, 1, -32768), held, false, " "},                                 // 6 forward; space takes it
    {rest, held, false, "", "setup-throttle"},                                 // 7
    {with(rest, 2, 32767), held, false, ""},                                   // 8 throttle full
    {rest, held, false, "\r"},                                                 // 9 and back to idle
    {with(with(rest, 0, -32768), 1, 32767), held, false, "", "setup-travel"},  // 10 the far corners
    {rest, held, false, "\r"},                                                 // 11
    {{}, {}, false, "\r", "setup-centre"},                                     // 12 let go: written
    {{}, {}, false, "", "setup-result"},                                       // 13
    {{}, {}, false, "x"},                                                      // 14 any key leaves
};

struct ScratchDir {
    std::string path;
    ScratchDir() {
        char pattern[] = "/tmp/aerovant-setup-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
};

TEST(ControlSetupPictures, EveryStepsPageAndTheResultMatchPixelForPixel) {
    // The result page names the file: one name in the scratch folder, whatever the folder is called.
    ScratchDir scratch;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path);
    testing::internal::CaptureStderr();
    const int status = runScripted(wholeSetup, "controls.txt");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");   // a key on the result page leaves quietly
    std::filesystem::current_path(before);
    const std::string path = scratch.path + "/controls.txt";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(currentFrame, 14);   // left in the frame the key was typed
    checkPictures(wholeSetup);
    EXPECT_EQ(readFile(path),
              "# Aerovant controls: one setting a line (docs/controls.md)\n"
              "device headless device\n"
              "aileron 0\nelevator 1\nthrottle 2 reversed\n"
              "axis 0 -32768 0 32767\naxis 1 -32768 0 32767\naxis 2 -32768 -32768 32767\n");
}

TEST(ControlSetupPictures, ADeviceWithMoreAxesAndButtonsThanShownAndOneThatGoesAway) {
    std::vector<int> axes(40, 0), buttons(40, 0);
    for (int a = 0; a < 40; ++a) axes[a] = a * 1600 - 32000;
    for (int b = 0; b < 40; b += 3) buttons[b] = 1;
    const std::vector<SetupFrame> frames = {
        {axes, buttons, false, "", "setup-many-axes"},
        {{}, {}, true, "\r"},   // unplugged: Enter
        {{}, {}, false, "\x1b", "setup-unplugged"},
    };
    ScratchDir scratch;
    testing::internal::CaptureStderr();
    EXPECT_EQ(runScripted(frames, scratch.path + "/controls.txt"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "aerovant: set-up left; nothing written\n");
    checkPictures(frames);
    EXPECT_FALSE(std::filesystem::exists(scratch.path + "/controls.txt"));   // Esc writes nothing
}

// A file name longer than the line: its end is shown, after "...".
TEST(ControlSetupPictures, ALongFileNameIsCutAtItsStart) {
    ScratchDir scratch;
    const std::string folder = "a-folder-whose-name-is-rather-long/and-another-one-inside-it/and-a-third";
    std::filesystem::create_directories(scratch.path + "/" + folder);
    std::vector<SetupFrame> frames = wholeSetup;
    for (SetupFrame& f : frames) f.picture = nullptr;
    frames[13].picture = "setup-result-long-name";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path);
    const int status = runScripted(frames, folder + "/controls.txt");
    std::filesystem::current_path(before);
    EXPECT_EQ(status, 0);
    checkPictures(frames);
}

TEST(ControlSetupPictures, AFileThatCannotBeWrittenIsStatusOne) {
    ScratchDir scratch;
    std::ofstream(scratch.path + "/file") << "";
    EXPECT_EQ(runScripted(wholeSetup, scratch.path + "/file/controls.txt"), 1);
    EXPECT_FALSE(std::filesystem::exists(scratch.path + "/file/controls.txt"));
}

}  // namespace
