// test_font_golden.cpp -- every glyph of the 8 x 8 font, drawn by rasterText, against one golden picture.
//
// The 95 glyphs (32 to 126) stand 16 to a row of cells in tests/golden/pictures/font.png, a set pixel
// white and a clear one black, one pixel of the picture per pixel of the screen: a single glyph pixel
// changed, a row shifted or a glyph swapped fails, and the message names the character. To regenerate
// after a deliberate change of a glyph:
//   AEROVANT_UPDATE_GOLDEN=1 ./aerovant_tests --gtest_filter='FontGolden.*'
// then look at the PNG before committing it.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/font8x8.h"
#include "raster/screen.h"

namespace {

constexpr int cellsPerRow = 16;
constexpr int cellRows = (lastGlyph - firstGlyph + cellsPerRow) / cellsPerRow;   // 6
constexpr int fontWidth = cellsPerRow * glyphSize, fontHeight = cellRows * glyphSize;
const std::string goldenPath = std::string(AEROVANT_SOURCE_DIR) + "/tests/golden/pictures/font.png";

// The glyphs drawn in colour 15 on colour 0, a row of 16 characters at a time, the block cut out of
// the page as grey levels (255 set, 0 clear).
std::vector<unsigned char> drawnFont() {
    std::vector<std::uint8_t> page(pageSize, 0);
    for (int row = 0; row < cellRows; ++row) {
        std::string text;
        for (int c = firstGlyph + row * cellsPerRow; c <= lastGlyph && text.size() < cellsPerRow; ++c)
            text += static_cast<char>(c);
        rasterText(page.data(), 0, row * glyphSize, text.c_str(), 15);
    }
    std::vector<unsigned char> grey(fontWidth * fontHeight);
    for (int y = 0; y < fontHeight; ++y)
        for (int x = 0; x < fontWidth; ++x) {
            const std::uint8_t p = page[y * screenWidth + x];
            EXPECT_TRUE(p == 0 || p == 15) << "pixel (" << x << ", " << y << ") is " << int(p);
            grey[y * fontWidth + x] = p == 15 ? 255 : 0;
        }
    return grey;
}

TEST(FontGolden, EveryGlyphMatchesThePicturePixelForPixel) {
    const std::vector<unsigned char> drawn = drawnFont();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = fontWidth;
    image.height = fontHeight;
    image.format = PNG_FORMAT_GRAY;
    const char* update = std::getenv("AEROVANT_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        ASSERT_NE(png_image_write_to_file(&image, goldenPath.c_str(), 0, drawn.data(), 0, nullptr), 0) << goldenPath;
        std::printf("rewrote %s\n", goldenPath.c_str());
        return;
    }

    png_image golden{};
    golden.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&golden, goldenPath.c_str()), 0)
        << goldenPath << " is missing; generate it with AEROVANT_UPDATE_GOLDEN=1";
    ASSERT_EQ(golden.width, unsigned(fontWidth));
    ASSERT_EQ(golden.height, unsigned(fontHeight));
    golden.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> expected(PNG_IMAGE_SIZE(golden));
    ASSERT_NE(png_image_finish_read(&golden, nullptr, expected.data(), 0, nullptr), 0) << goldenPath;

    int wrongGlyphs = 0;
    for (int c = firstGlyph; c <= lastGlyph; ++c) {
        const int left = (c - firstGlyph) % cellsPerRow * glyphSize, top = (c - firstGlyph) / cellsPerRow * glyphSize;
        std::string wrong;
        for (int y = top; y < top + glyphSize; ++y)
            for (int x = left; x < left + glyphSize; ++x)
                if (drawn[y * fontWidth + x] != expected[y * fontWidth + x])
                    wrong += " (" + std::to_string(x - left) + ", " + std::to_string(y - top) + ")";
        if (!wrong.empty() && ++wrongGlyphs <= 10)
            ADD_FAILURE() << "glyph '" << char(c) << "' (" << c << ") differs at column, row:" << wrong;
    }
    EXPECT_EQ(wrongGlyphs, 0);
    // The cells after '~' stay clear.
    for (int i = lastGlyph - firstGlyph + 1; i < cellsPerRow * cellRows; ++i)
        for (int y = 0; y < glyphSize; ++y)
            for (int x = 0; x < glyphSize; ++x)
                EXPECT_EQ(drawn[(i / cellsPerRow * glyphSize + y) * fontWidth + i % cellsPerRow * glyphSize + x], 0);
}

}  // namespace
