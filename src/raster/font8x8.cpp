// font8x8.cpp -- the glyphs of the 8 x 8 font, drawn as pixel art, and text drawing with them.
#include "raster/font8x8.h"

#include <cstddef>
#include <cstring>

#include "raster/screen.h"

namespace {

constexpr int glyphCount = lastGlyph - firstGlyph + 1;   // 95
constexpr int glyphsPerBlock = 8;

// The glyphs in character order, eight to a block; each string is one pixel row of the block's
// glyphs side by side, separated by a blank. 'X' is a set pixel, '.' a clear one.
constexpr const char* glyphArt[] = {
    // ' '      '!'      '"'      '#'      '$'      '%'      '&'      '\''
    "........ ..XX.... .XX.XX.. .XX.XX.. ..XX.... ........ ..XXX... ..XX....",
    "........ .XXXX... .XX.XX.. .XX.XX.. .XXXXX.. XX...XX. .XX.XX.. ..XX....",
    "........ .XXXX... .XX.XX.. XXXXXXX. XX...... XX..XX.. ..XXX... .XX.....",
    "........ ..XX.... ........ .XX.XX.. .XXXX... ...XX... .XXX.XX. ........",
    "........ ..XX.... ........ XXXXXXX. ....XX.. ..XX.... XX.XXX.. ........",
    "........ ........ ........ .XX.XX.. XXXXX... .XX..XX. XX..XX.. ........",
    "........ ..XX.... ........ .XX.XX.. ..XX.... XX...XX. .XXX.XX. ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // '('      ')'      '*'      '+'      ','      '-'      '.'      '/'
    "...XX... .XX..... ........ ........ ........ ........ ........ ......X.",
    "..XX.... ..XX.... .XX..XX. ..XX.... ........ ........ ........ .....XX.",
    ".XX..... ...XX... ..XXXX.. ..XX.... ........ ........ ........ ....XX..",
    ".XX..... ...XX... XXXXXXXX XXXXXX.. ........ XXXXXX.. ........ ...XX...",
    ".XX..... ...XX... ..XXXX.. ..XX.... ........ ........ ........ ..XX....",
    "..XX.... ..XX.... .XX..XX. ..XX.... ..XX.... ........ ..XX.... .XX.....",
    "...XX... .XX..... ........ ........ ..XX.... ........ ..XX.... XX......",
    "........ ........ ........ ........ .XX..... ........ ........ ........",
    // '0'      '1'      '2'      '3'      '4'      '5'      '6'      '7'
    ".XXXXX.. ..XX.... .XXXX... .XXXX... ...XXX.. XXXXXX.. ..XXX... XXXXXX..",
    "XX...XX. .XXX.... XX..XX.. XX..XX.. ..XXXX.. XX...... .XX..... XX..XX..",
    "XX..XXX. ..XX.... ....XX.. ....XX.. .XX.XX.. XXXXX... XX...... ....XX..",
    "XX.X.XX. ..XX.... ..XXX... ..XXX... XX..XX.. ....XX.. XXXXX... ...XX...",
    "XXX..XX. ..XX.... .XX..... ....XX.. XXXXXXX. ....XX.. XX..XX.. ..XX....",
    "XX...XX. ..XX.... XX..XX.. XX..XX.. ....XX.. XX..XX.. XX..XX.. ..XX....",
    ".XXXXX.. XXXXXX.. XXXXXX.. .XXXX... ...XXXX. .XXXX... .XXXX... ..XX....",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // '8'      '9'      ':'      ';'      '<'      '='      '>'      '?'
    ".XXXX... .XXXX... ........ ........ ...XX... ........ .XX..... .XXXX...",
    "XX..XX.. XX..XX.. ..XX.... ..XX.... ..XX.... ........ ..XX.... XX..XX..",
    "XX..XX.. XX..XX.. ..XX.... ..XX.... .XX..... XXXXXX.. ...XX... ....XX..",
    ".XXXX... .XXXXX.. ........ ........ XX...... ........ ....XX.. ...XX...",
    "XX..XX.. ....XX.. ........ ........ .XX..... ........ ...XX... ..XX....",
    "XX..XX.. ...XX... ..XX.... ..XX.... ..XX.... XXXXXX.. ..XX.... ........",
    ".XXXX... .XXX.... ..XX.... ..XX.... ...XX... ........ .XX..... ..XX....",
    "........ ........ ........ .XX..... ........ ........ ........ ........",
    // '@'      'A'      'B'      'C'      'D'      'E'      'F'      'G'
    ".XXXXX.. ..XX.... XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XXXXXXX. ..XXXX..",
    "XX...XX. .XXXX... .XX..XX. .XX..XX. .XX.XX.. .XX...X. .XX...X. .XX..XX.",
    "XX.XXXX. XX..XX.. .XX..XX. XX...... .XX..XX. .XX.X... .XX.X... XX......",
    "XX.XXXX. XX..XX.. .XXXXX.. XX...... .XX..XX. .XXXX... .XXXX... XX......",
    "XX.XXX.. XXXXXX.. .XX..XX. XX...... .XX..XX. .XX.X... .XX.X... XX..XXX.",
    "XX...... XX..XX.. .XX..XX. .XX..XX. .XX.XX.. .XX...X. .XX..... .XX..XX.",
    ".XXXX... XX..XX.. XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XXXX.... ..XXXXX.",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 'H'      'I'      'J'      'K'      'L'      'M'      'N'      'O'
    "XX..XX.. .XXXX... ...XXXX. XXX..XX. XXXX.... XX...XX. XX...XX. ..XXX...",
    "XX..XX.. ..XX.... ....XX.. .XX..XX. .XX..... XXX.XXX. XXX..XX. .XX.XX..",
    "XX..XX.. ..XX.... ....XX.. .XX.XX.. .XX..... XXXXXXX. XXXX.XX. XX...XX.",
    "XXXXXX.. ..XX.... ....XX.. .XXXX... .XX..... XX.X.XX. XX.XXXX. XX...XX.",
    "XX..XX.. ..XX.... XX..XX.. .XX.XX.. .XX...X. XX...XX. XX..XXX. XX...XX.",
    "XX..XX.. ..XX.... XX..XX.. .XX..XX. .XX..XX. XX...XX. XX...XX. .XX.XX..",
    "XX..XX.. .XXXX... .XXXX... XXX..XX. XXXXXXX. XX...XX. XX...XX. ..XXX...",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 'P'      'Q'      'R'      'S'      'T'      'U'      'V'      'W'
    "XXXXXX.. .XXXX... XXXXXX.. .XXXX... XXXXXX.. XX..XX.. XX..XX.. XX...XX.",
    ".XX..XX. XX..XX.. .XX..XX. XX..XX.. X.XX.X.. XX..XX.. XX..XX.. XX...XX.",
    ".XX..XX. XX..XX.. .XX..XX. XXX..... ..XX.... XX..XX.. XX..XX.. XX...XX.",
    ".XXXXX.. XX..XX.. .XXXXX.. .XXX.... ..XX.... XX..XX.. XX..XX.. XX.X.XX.",
    ".XX..... XX.XXX.. .XX.XX.. ...XXX.. ..XX.... XX..XX.. XX..XX.. XXXXXXX.",
    ".XX..... .XXXX... .XX..XX. XX..XX.. ..XX.... XX..XX.. .XXXX... XXX.XXX.",
    "XXXX.... ...XXX.. XXX..XX. .XXXX... .XXXX... .XXXX... ..XX.... XX...XX.",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 'X'      'Y'      'Z'      '['      '\\'     ']'      '^'      '_'
    "XX...XX. XX..XX.. XXXXXXX. .XXXX... XX...... .XXXX... ...X.... ........",
    "XX...XX. XX..XX.. XX...XX. .XX..... .XX..... ...XX... ..XXX... ........",
    ".XX.XX.. XX..XX.. X...XX.. .XX..... ..XX.... ...XX... .XX.XX.. ........",
    "..XXX... .XXXX... ...XX... .XX..... ...XX... ...XX... XX...XX. ........",
    ".XX.XX.. ..XX.... ..XX..X. .XX..... ....XX.. ...XX... ........ ........",
    "XX...XX. ..XX.... .XX..XX. .XX..... .....XX. ...XX... ........ ........",
    "XX...XX. .XXXX... XXXXXXX. .XXXX... ......X. .XXXX... ........ ........",
    "........ ........ ........ ........ ........ ........ ........ XXXXXXXX",
    // '`'      'a'      'b'      'c'      'd'      'e'      'f'      'g'
    "..XX.... ........ XXX..... ........ ...XXX.. ........ ..XXX... ........",
    "..XX.... ........ .XX..... ........ ....XX.. ........ .XX.XX.. ........",
    "...XX... .XXXX... .XX..... .XXXX... ....XX.. .XXXX... .XX..... .XXX.XX.",
    "........ ....XX.. .XXXXX.. XX..XX.. .XXXXX.. XX..XX.. XXXX.... XX..XX..",
    "........ .XXXXX.. .XX..XX. XX...... XX..XX.. XXXXXX.. .XX..... XX..XX..",
    "........ XX..XX.. .XX..XX. XX..XX.. XX..XX.. XX...... .XX..... .XXXXX..",
    "........ .XXX.XX. XX.XXX.. .XXXX... .XXX.XX. .XXXX... XXXX.... ....XX..",
    "........ ........ ........ ........ ........ ........ ........ XXXXX...",
    // 'h'      'i'      'j'      'k'      'l'      'm'      'n'      'o'
    "XXX..... ..XX.... ....XX.. XXX..... .XXX.... ........ ........ ........",
    ".XX..... ........ ........ .XX..... ..XX.... ........ ........ ........",
    ".XX.XX.. .XXX.... ...XXX.. .XX..XX. ..XX.... XX..XX.. XXXXX... .XXXX...",
    ".XXX.XX. ..XX.... ....XX.. .XX.XX.. ..XX.... XXXXXXX. XX..XX.. XX..XX..",
    ".XX..XX. ..XX.... ....XX.. .XXXX... ..XX.... XXXXXXX. XX..XX.. XX..XX..",
    ".XX..XX. ..XX.... XX..XX.. .XX.XX.. ..XX.... XX.X.XX. XX..XX.. XX..XX..",
    "XXX..XX. .XXXX... XX..XX.. XXX..XX. .XXXX... XX...XX. XX..XX.. .XXXX...",
    "........ ........ .XXXX... ........ ........ ........ ........ ........",
    // 'p'      'q'      'r'      's'      't'      'u'      'v'      'w'
    "........ ........ ........ ........ ...X.... ........ ........ ........",
    "........ ........ ........ ........ ..XX.... ........ ........ ........",
    "XX.XXX.. .XXX.XX. XX.XXX.. .XXXXX.. .XXXXX.. XX..XX.. XX..XX.. XX...XX.",
    ".XX..XX. XX..XX.. .XXX.XX. XX...... ..XX.... XX..XX.. XX..XX.. XX.X.XX.",
    ".XX..XX. XX..XX.. .XX..... .XXXX... ..XX.... XX..XX.. XX..XX.. XXXXXXX.",
    ".XXXXX.. .XXXXX.. .XX..... ....XX.. ..XX.X.. XX..XX.. .XXXX... XXXXXXX.",
    ".XX..... ....XX.. XXXX.... XXXXX... ...XX... .XXX.XX. ..XX.... .XX.XX..",
    "XXXX.... ...XXXX. ........ ........ ........ ........ ........ ........",
    // 'x'      'y'      'z'      '{'      '|'      '}'      '~'
    "........ ........ ........ ...XXX.. ...XX... XXX..... .XXX.XX.",
    "........ ........ ........ ..XX.... ...XX... ..XX.... XX.XXX..",
    "XX...XX. XX..XX.. XXXXXX.. ..XX.... ...XX... ..XX.... ........",
    ".XX.XX.. XX..XX.. X..XX... XXX..... ...XX... ...XXX.. ........",
    "..XXX... XX..XX.. ..XX.... ..XX.... ...XX... ..XX.... ........",
    ".XX.XX.. .XXXXX.. .XX..X.. ..XX.... ...XX... ..XX.... ........",
    "XX...XX. ....XX.. XXXXXX.. ...XXX.. ...XX... XXX..... ........",
    "........ XXXXX... ........ ........ ........ ........ ........",
};

constexpr int artRows = sizeof(glyphArt) / sizeof(glyphArt[0]);
static_assert(artRows == (glyphCount + glyphsPerBlock - 1) / glyphsPerBlock * glyphSize,
              "one block of 8 rows for every 8 glyphs");

struct GlyphTable {
    std::uint8_t rows[glyphCount][glyphSize];
};

// Turns the art into row bytes at compile time; a malformed row stops the build.
constexpr GlyphTable buildGlyphs() {
    GlyphTable table{};
    for (int g = 0; g < glyphCount; ++g) {
        const int block = g / glyphsPerBlock, slot = g % glyphsPerBlock;
        for (int r = 0; r < glyphSize; ++r) {
            const char* row = glyphArt[block * glyphSize + r];
            std::uint8_t bits = 0;
            for (int c = 0; c < glyphSize; ++c) {
                const char pixel = row[slot * (glyphSize + 1) + c];
                if (pixel != 'X' && pixel != '.') throw "glyph art: only 'X' and '.' in a glyph";
                bits = static_cast<std::uint8_t>(bits << 1 | (pixel == 'X' ? 1 : 0));
            }
            table.rows[g][r] = bits;
        }
    }
    return table;
}

constexpr GlyphTable glyphs = buildGlyphs();

// For each glyph row byte, the 8 pixel bytes it covers: 0xFF where the pixel is set, byte 0 the
// leftmost (bit 7). A row of a whole cell is then drawn as one 8-byte blend.
struct RowMasks {
    std::uint8_t bytes[256][glyphSize];
};

constexpr RowMasks buildRowMasks() {
    RowMasks masks{};
    for (int bits = 0; bits < 256; ++bits)
        for (int c = 0; c < glyphSize; ++c)
            masks.bytes[bits][c] = (bits >> (glyphSize - 1 - c) & 1) ? 0xFF : 0x00;
    return masks;
}

constexpr RowMasks rowMasks = buildRowMasks();

}  // namespace

const std::uint8_t* glyphRows(unsigned char c) {
    if (c < firstGlyph || c > lastGlyph) return nullptr;
    return glyphs.rows[c - firstGlyph];
}

namespace {

constexpr std::uint8_t blankRows[glyphSize] = {};

// The rows of c's cell: its glyph's, or blank ones.
const std::uint8_t* cellRows(unsigned char c) {
    const std::uint8_t* rows = glyphRows(c);
    return rows != nullptr ? rows : blankRows;
}

// The 8 pixel bytes of a glyph row byte, as one number (byte 0 the leftmost pixel).
std::uint64_t rowMask(std::uint8_t bits) {
    std::uint64_t mask;
    std::memcpy(&mask, rowMasks.bytes[bits], sizeof mask);
    return mask;
}

// Sixteen bytes at once: two cells side by side, blended in one go (a vector register wherever the
// processor has one).
typedef std::uint64_t TwoCells __attribute__((vector_size(16)));

}  // namespace

// Cells wholly on the screen are blended a row at a time, two neighbouring cells together where both
// are; cells reaching over a border pixel by pixel.
void rasterText(std::uint8_t* page, std::int64_t left, std::int64_t top, const char* text,
                std::uint8_t color) {
    if (text == nullptr || top > screenHeight - 1 || top + glyphSize - 1 < 0) return;
    const int firstRow = top < 0 ? static_cast<int>(-top) : 0;
    const int endRow = top + glyphSize > screenHeight ? static_cast<int>(screenHeight - top) : glyphSize;
    const std::uint64_t colour8 = 0x0101010101010101ull * color;
    const TwoCells colour16 = {colour8, colour8};
    std::int64_t cell = left;
    while (*text != '\0') {
        if (cell > screenWidth - 1) break;                 // this and every later cell is off to the right
        if (text[1] != '\0' && cell >= 0 && cell + 2 * glyphSize <= screenWidth) {   // two whole cells
            const std::uint8_t* first = cellRows(static_cast<unsigned char>(text[0]));
            const std::uint8_t* second = cellRows(static_cast<unsigned char>(text[1]));
            std::uint8_t* out = page + (top + firstRow) * screenWidth + cell;
            for (int r = firstRow; r < endRow; ++r, out += screenWidth) {
                if ((first[r] | second[r]) == 0) continue;   // blank in both: lower case above x-height
                const TwoCells mask = {rowMask(first[r]), rowMask(second[r])};
                TwoCells pixels;
                std::memcpy(&pixels, out, sizeof pixels);
                pixels = (pixels & ~mask) | (colour16 & mask);
                std::memcpy(out, &pixels, sizeof pixels);
            }
            text += 2;
            cell += 2 * glyphSize;
            continue;
        }
        const std::uint8_t* rows = glyphRows(static_cast<unsigned char>(*text));
        if (rows != nullptr && cell + glyphSize - 1 >= 0) {
            if (cell >= 0 && cell + glyphSize <= screenWidth) {   // the whole cell on the screen
                for (int r = firstRow; r < endRow; ++r) {
                    if (rows[r] == 0) continue;   // a blank pixel row of the glyph
                    std::uint8_t* out = page + (top + r) * screenWidth + cell;
                    const std::uint64_t mask = rowMask(rows[r]);
                    std::uint64_t pixels;
                    std::memcpy(&pixels, out, sizeof pixels);
                    pixels = (pixels & ~mask) | (colour8 & mask);
                    std::memcpy(out, &pixels, sizeof pixels);
                }
            } else {
                for (int r = firstRow; r < endRow; ++r) {
                    if (rows[r] == 0) continue;
                    std::uint8_t* out = page + (top + r) * screenWidth;
                    for (int c = 0; c < glyphSize; ++c) {
                        const std::int64_t x = cell + c;
                        if ((rows[r] >> (glyphSize - 1 - c) & 1) && x >= 0 && x < screenWidth) out[x] = color;
                    }
                }
            }
        }
        ++text;
        cell += glyphSize;
    }
}
