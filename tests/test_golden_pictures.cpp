// test_golden_pictures.cpp -- whole pictures: the title page and flight pages drawn by the replay tool,
// and the menu's pages (aerovant --menu, drawn headless), compared pixel for pixel with the PNGs
// committed in tests/golden/pictures/.
//
// Every pixel counts, so any change to a text, a mark, the panel or the scene's drawing fails here.
// A failing picture leaves NAME-actual.png (what was drawn) and NAME-diff.png (the expected picture
// faded, every differing pixel in magenta) in golden-pictures/ beside the test binary (the build's
// tests/ folder); the message names both and the box around the differences.
//
// To regenerate after a deliberate change of the picture (with the native tool, whose PNGs are
// compressed):
//   AEROVANT_UPDATE_GOLDEN=1 ./aerovant_tests --gtest_filter='GoldenPictures.*'
// then look at every changed PNG before committing it.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "shell/controlsetup.h"
#include "shell/menu.h"
#include "test_replay_run.h"

namespace {

const std::string pictureDir = std::string(AEROVANT_SOURCE_DIR) + "/tests/golden/pictures/";

struct GoldenPicture {
    const char* name;   // tests/golden/pictures/NAME.png
    const char* file;   // the replay tool's picture: title.png or frame-NNNNNN.png
};

struct PictureFlight {
    std::vector<std::string> args;   // the tool's arguments, without --png and --every
    std::vector<GoldenPicture> pictures;
};

// The default airplane twice: the golden trace's flight (ground start, climb, a turn seen from above
// and from below, the dive into the ice) and one zoomed in six times (x 11.4) that crashes close up.
const std::vector<PictureFlight>& pictureFlights() {
    static const std::vector<PictureFlight> flights = {
        {{"--frames", "461", "--keys",
          "y @0 s @100 2222222 @118 88 @150 + @170 - @200 8 @250 44 @256 5 @330 66 @336 5 @380 x888"},
         {{"title", "title.png"},
          {"ground-start", "frame-000000.png"},
          {"seen-from-above", "frame-000200.png"},
          {"seen-from-below", "frame-000250.png"}}},
        {{"--frames", "471", "--keys", "y @0 s @100 2222222 @118 88 @190 ++++++ @380 x888"},
         {{"large-zoom", "frame-000240.png"}, {"crash", "frame-000470.png"}}},
    };
    return flights;
}

bool updating() {
    const char* update = std::getenv("AEROVANT_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1";
}

bool writePicture(const std::string& path, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

// What differs between two pictures of one size: how many pixels, the box around them, and a picture
// of them (the expected picture faded towards white, the differing pixels magenta).
struct Difference {
    long pixels = 0;
    unsigned left = 0, top = 0, right = 0, bottom = 0;
    Picture picture;
};

Difference compare(const Picture& expected, const Picture& actual) {
    Difference d;
    d.picture = expected;
    d.left = expected.width;
    d.top = expected.height;
    for (unsigned y = 0; y < expected.height; ++y) {
        for (unsigned x = 0; x < expected.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * expected.width + x) * 3;
            const bool same = std::equal(&expected.rgb[i], &expected.rgb[i] + 3, &actual.rgb[i]);
            for (int c = 0; c < 3; ++c)
                d.picture.rgb[i + c] = same ? static_cast<unsigned char>(170 + expected.rgb[i + c] / 3)
                                            : (c == 1 ? 0 : 255);
            if (same) continue;
            ++d.pixels;
            d.left = std::min(d.left, x);
            d.top = std::min(d.top, y);
            d.right = std::max(d.right, x);
            d.bottom = std::max(d.bottom, y);
        }
    }
    return d;
}

// Checks one drawn picture against its golden PNG; on a difference writes the actual and diff PNGs.
void checkPicture(const std::string& name, const std::filesystem::path& drawn) {
    const std::string golden = pictureDir + name + ".png";
    if (updating()) {
        std::filesystem::create_directories(pictureDir);
        std::filesystem::copy_file(drawn, golden, std::filesystem::copy_options::overwrite_existing);
        std::printf("rewrote %s\n", golden.c_str());
        return;
    }
    Picture expected, actual;
    ASSERT_TRUE(readPicture(golden, expected)) << golden << " is missing; generate it with AEROVANT_UPDATE_GOLDEN=1";
    ASSERT_TRUE(readPicture(drawn.string(), actual)) << name << ": the tool wrote no " << drawn;
    const bool sameSize = actual.width == expected.width && actual.height == expected.height;
    const Difference d = sameSize ? compare(expected, actual) : Difference{};
    if (sameSize && d.pixels == 0) return;

    std::error_code noLink;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", noLink);
    const std::filesystem::path out =
        (noLink ? std::filesystem::current_path() : binary.parent_path()) / "golden-pictures";
    std::filesystem::create_directories(out);
    const std::string actualPath = (out / (name + "-actual.png")).string();
    const std::string diffPath = (out / (name + "-diff.png")).string();
    EXPECT_TRUE(writePicture(actualPath, actual)) << actualPath;
    if (!sameSize) {
        ADD_FAILURE() << name << ": drawn " << actual.width << " x " << actual.height << ", golden "
                      << expected.width << " x " << expected.height << "; drawn: " << actualPath;
        return;
    }
    EXPECT_TRUE(writePicture(diffPath, d.picture)) << diffPath;
    ADD_FAILURE() << name << ": " << d.pixels << " pixels differ, within x " << d.left << ".." << d.right
                  << ", y " << d.top << ".." << d.bottom << "\n  drawn: " << actualPath
                  << "\n  differences: " << diffPath;
}

TEST(GoldenPictures, TitleAndFlightPagesMatchPixelForPixel) {
    int checked = 0;
    for (const PictureFlight& flight : pictureFlights()) {
        ScratchDir scratch;
        std::vector<std::string> args = flight.args;
        args.insert(args.end(), {"--every", "10", "--png", scratch / "pictures"});
        ReplayResult r = runReplay(args, scratch);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const GoldenPicture& picture : flight.pictures) {
            SCOPED_TRACE(picture.name);
            checkPicture(picture.name, scratch.path() / "pictures" / picture.file);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 6);
}

// The menu's pages as a person opens them, the keys typed two frames apart and a picture taken of the
// page shown after each: the main page, Fly, the trainer's first flight, Keys, Your flights (with two
// kept flights, one crashed and one cut short), the controller moving the highlight and its second
// button going back. The state folder has a fixed name, since Your flights shows it.
struct MenuPicture {
    const char* name;      // tests/golden/pictures/NAME.png; null: no picture
    const char* keys;      // typed after the picture; v, ^, <, > are the arrow keys
    int stick;             // the controller after it: 0 centred, 1 pushed down, 2 its first button, 3 its second
};
const MenuPicture menuPictures[] = {
    {"menu-main", "\r", 0},
    {"menu-fly", ">", 0},                               // right arrow: the highlighted airplane's recipe
    {"menu-first-flight", "\x1bvv\r", 0},               // Esc, down twice, Enter: Keys
    {"menu-keys", "\x1b", 0},                           // back; the stick pushed down twice: Your flights
    {nullptr, "", 1},
    {nullptr, "", 0},
    {nullptr, "", 1},
    {nullptr, "", 0},
    {"menu-main-controller", "", 2},                    // its first button opens Your flights
    {nullptr, "", 0},
    {"menu-flights", "", 3},                            // its second button goes back
    {nullptr, "", 0},
    {"menu-main-back", "\x1b", 0},                      // Esc on the main page quits
};
std::size_t menuPicture = 0;
std::string menuPictureDir;

void menuPictureFrame(long frame) {
    // Keys typed at one frame show on the page drawn at the next: a picture every other frame.
    if (frame % 2 == 0) return;
    if (menuPicture >= std::size(menuPictures)) {   // a menu that did not quit: Esc until it does
        typeKeys("\x1b");
        return;
    }
    const MenuPicture& p = menuPictures[menuPicture++];
    if (p.name != nullptr)
        writePagePng((menuPictureDir + "/" + p.name + ".png").c_str(), shownPageIndices(), shownPagePalette());
    for (const char* k = p.keys; *k != '\0'; ++k) {
        const std::string arrow = "^v<>";
        const std::size_t a = arrow.find(*k);
        const std::uint8_t scan[] = {72, 80, 75, 77};
        const std::uint8_t bytes[2] = {a == std::string::npos ? static_cast<std::uint8_t>(*k) : std::uint8_t{0},
                                       a == std::string::npos ? std::uint8_t{0} : scan[a]};
        typeKeys(bytes, a == std::string::npos ? 1 : 2);
    }
    setHeadlessJoystick(true, 50, p.stick == 1 ? 95 : 50, 60, p.stick == 2, p.stick == 3);
}

TEST(GoldenPictures, MenuPagesMatchPixelForPixel) {
    const std::string state = "/tmp/aerovant-golden-menu-state";
    std::filesystem::remove_all(state);
    const std::string flights = state + "/aerovant/flights";
    std::filesystem::create_directories(flights);
    {
        std::ofstream(flights + "/2027-01-02_10-15-00_trainer.flight") << "aerovant-recording 1\nend 2250 0\n";
        std::ofstream(flights + "/2027-01-03_18-40-12_dart.flight")
            << "aerovant-recording 1\n# crashed @400\nend 3721 0\n";
        std::ofstream(flights + "/2027-01-03_18-45-59_sport.flight") << "aerovant-recording 1\ncheck @59 0\n";
    }
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    ScratchDir scratch;
    resetHeadless();
    resetGraphicsState();
    menuPictureDir = scratch.path().string();
    menuPicture = 0;
    menuFrame = menuPictureFrame;
    controlSetupFrame = [](long) { typeKeys("\x1b"); };   // a set-up opened by mistake is left at once
    EXPECT_EQ(runMenu(MenuOptions{}), 0);
    menuFrame = nullptr;
    controlSetupFrame = nullptr;
    resetHeadless();
    resetGraphicsState();
    if (saved) setenv("XDG_STATE_HOME", savedValue.c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
    std::filesystem::remove_all(state);
    EXPECT_EQ(menuPicture, std::size(menuPictures)) << "the menu ended early";
    for (const MenuPicture& p : menuPictures) {
        if (p.name == nullptr) continue;
        SCOPED_TRACE(p.name);
        checkPicture(p.name, scratch.path() / (std::string(p.name) + ".png"));
    }
}

// The first-flight page shows each airplane's steps as docs/first-flights.md has them, every one and
// whole: the doc's text with its markup and line breaks taken out holds each shown step, and its
// section has as many numbered steps. The menu lists the hangar's airplanes, the trainer first.
TEST(MenuTexts, TheFirstFlightPageHoldsTheDocsSteps) {
    std::ifstream in(std::string(AEROVANT_SOURCE_DIR) + "/docs/first-flights.md");
    std::string doc, line;
    std::vector<std::string> sections;
    std::vector<int> stepCounts;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            sections.emplace_back();
            stepCounts.push_back(0);
        }
        if (sections.empty()) continue;
        if (line.size() > 2 && line[0] >= '1' && line[0] <= '9' && line[1] == '.') ++stepCounts.back();
        std::string plain;
        for (char c : line)
            if (c != '`' && c != '*') plain += c;
        const std::size_t start = plain.find_first_not_of(' ');
        sections.back() += " " + (start == std::string::npos ? std::string() : plain.substr(start));
    }
    const auto& planes = menuAirplanes();
    ASSERT_EQ(planes.size(), 6u);
    EXPECT_EQ(planes[0].name, "trainer");
    for (const char* name : {"trainer", "default", "glider", "sport", "bigwing", "dart"}) {
        SCOPED_TRACE(name);
        const auto plane = std::find_if(planes.begin(), planes.end(), [&](const MenuAirplane& p) { return p.name == name; });
        ASSERT_NE(plane, planes.end());
        std::size_t section = 0;
        while (section < sections.size() && sections[section].find(std::string("aerovant ") + name + ":") == std::string::npos &&
               sections[section].find(std::string("aerovant ") + name + " ") == std::string::npos)
            ++section;
        ASSERT_LT(section, sections.size());
        EXPECT_EQ(static_cast<int>(plane->steps.size()), stepCounts[section]);
        EXPECT_FALSE(plane->character.empty());
        EXPECT_NE(sections[section].find(plane->character), std::string::npos) << plane->character;
        for (std::size_t i = 0; i < plane->steps.size(); ++i)
            EXPECT_NE(sections[section].find(std::to_string(i + 1) + ". " + plane->steps[i]), std::string::npos)
                << plane->steps[i];
    }
}

// The comparison itself: one changed pixel is found, boxed and drawn in the diff picture.
TEST(GoldenPictures, OneChangedPixelIsFoundAndShown) {
    Picture expected;
    expected.width = 4;
    expected.height = 3;
    expected.rgb.assign(4 * 3 * 3, 0);
    Picture actual = expected;
    EXPECT_EQ(compare(expected, actual).pixels, 0);
    actual.rgb[(1 * 4 + 2) * 3 + 1] = 1;   // the green of pixel (2, 1)
    const Difference d = compare(expected, actual);
    EXPECT_EQ(d.pixels, 1);
    EXPECT_EQ(d.left, 2u);
    EXPECT_EQ(d.right, 2u);
    EXPECT_EQ(d.top, 1u);
    EXPECT_EQ(d.bottom, 1u);
    EXPECT_EQ(d.picture.at(2, 1), (std::array<int, 3>{255, 0, 255}));
    EXPECT_EQ(d.picture.at(0, 0), (std::array<int, 3>{170, 170, 170}));
}

}  // namespace
