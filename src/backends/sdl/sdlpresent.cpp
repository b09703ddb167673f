// sdlpresent.cpp -- how a page of colour indices reaches the desktop window: software or accelerated.
//
// Both paths show the 640 x 350 page stretched to a 4:3 picture, as large as the window allows, centred
// with black bars (letterbox), each screen pixel a plain copy of the nearest page pixel. The indices
// become colours through a 16-entry table built from the palette of that page, only for the page that
// is shown and only when it is shown.
//
// Only what changed is converted and sent: the presenter keeps the page the window holds and, for a
// new page, converts the rows that differ from it (a flight changes a third of them or less; a still
// page none, and then nothing is presented). A new palette, a new window size or a window that lost
// its contents (forgetPresentedPage) converts everything again.
//
// In full screen the bars beside the picture carry the status line (the window's title cannot be
// seen there), in the page's own 8 x 8 font at a whole scale that fits the bar; where a screen leaves
// no bar worth the name (4:3), a thin strip below the picture holds it. The picture itself is never
// drawn over. A windowed picture keeps plain black bars: the title says it.
//
// Software path: the window surface (on X11 a shared-memory image), written directly by one pass that
// converts and scales, and sent rectangle by rectangle; SDL's own GL-backed window surface is switched
// off, since on a software GL that costs several times more than the whole program. Accelerated path:
// a streaming texture of the page, updated in the changed rows, and an SDL renderer, used only where GL
// runs on a real GPU.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#ifdef __linux__
#include <unistd.h>
#endif

#include "raster/font8x8.h"
#include "platform/graphics.h"
#include "raster/screen.h"
#include "backends/sdl/sdlbackend.h"

namespace {

SDL_Window* target = nullptr;       // the window being presented to
SDL_Renderer* renderer = nullptr;   // accelerated path
SDL_Texture* texture = nullptr;     // accelerated path: the page in ARGB8888
SDL_Texture* statusTexture = nullptr;   // accelerated path: the status area
SDL_Surface* staging = nullptr;     // software path on a window surface that is not 32-bit

// What the window holds: the page and palette last converted into it, for the size and status it
// was drawn at. Invalid: the next page converts everything.
std::uint8_t windowPage[pageSize];
Rgb windowPalette[16];
bool windowValid = false;
int windowW = 0, windowH = 0;
void* windowPixels = nullptr;
bool windowFullScreen = false;

std::string statusText;        // what the status area should say
bool statusFullScreen = false;
bool statusStale = true;       // the status area is to be drawn again

PresentLayout layout;
std::vector<int> columnSource;   // which page column feeds each picture column
int rowStart[screenHeight + 1];  // the first picture row fed by each page row (and the picture's height)

// What drawPage changed, for flipPage: nothing, some rectangles, or the whole window.
std::vector<SDL_Rect> changedRects;
bool changedWhole = false;
std::vector<SDL_Rect> sentRects;   // what the last flipPage sent (whole: the window's rectangle)
long rowsConverted = 0;

constexpr int minimumBar = 10 * glyphSize;   // narrower side bars leave the status to a strip

// The largest 4:3 rectangle in a w x h area, centred.
SDL_Rect fitPicture(int w, int h) {
    SDL_Rect r;
    if (static_cast<long>(w) * logicalHeight > static_cast<long>(h) * logicalWidth) {
        r.h = h;
        r.w = static_cast<int>(static_cast<long>(h) * logicalWidth / logicalHeight);
    } else {
        r.w = w;
        r.h = static_cast<int>(static_cast<long>(w) * logicalHeight / logicalWidth);
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

// Nearest page pixel for window pixel i of n across a page of size m: the one under its centre.
int sourceOf(int i, int n, int m) {
    return static_cast<int>((2L * i + 1) * m / (2L * n));
}

// Indices to pixels of this format, one 32-bit value per colour.
void buildColourTable(const SDL_PixelFormat* format, const Rgb palette[16], Uint32 table[16]) {
    for (int i = 0; i < 16; ++i) table[i] = SDL_MapRGB(format, palette[i].r, palette[i].g, palette[i].b);
}

// One page row through the table, unscaled.
void convertRow(const std::uint8_t* source, Uint32* row, const Uint32 table[16]) {
    for (int x = 0; x < screenWidth; ++x) row[x] = table[source[x] & 15];
}

}  // namespace

bool wrapStatus(const std::string& text, int columns, std::vector<std::string>& lines) {
    lines.clear();
    bool whole = true;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end;
        if (word.empty()) break;
        if (!line.empty() && line.size() + 1 + word.size() <= static_cast<std::size_t>(columns)) {
            line += ' ' + word;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        while (word.size() > static_cast<std::size_t>(columns)) {
            whole = false;
            lines.push_back(word.substr(0, columns));
            word.erase(0, columns);
        }
        line = word;
    }
    if (!line.empty()) lines.push_back(line);
    return whole;
}

namespace {

// The lines and the scale the text takes in the status area: the largest whole scale, up to the
// picture's own, at which every word stays whole and every line fits.
struct StatusLines {
    std::vector<std::string> lines;
    int scale = 1;
};
StatusLines fitStatus(const std::string& text, const PresentLayout& place) {
    StatusLines fit;
    const SDL_Rect& area = place.statusArea;
    if (text.empty() || area.w <= 0 || area.h <= 0) return fit;
    for (int scale = place.statusScale; scale >= 1; --scale) {
        const int margin = statusMargin * scale;
        const int columns = (area.w - 2 * margin) / (glyphSize * scale);
        const int rows = (area.h + statusLineGap * scale) / ((glyphSize + statusLineGap) * scale);
        if (columns < 1 || rows < 1) continue;
        const bool whole = wrapStatus(text, columns, fit.lines);
        fit.scale = scale;
        if (whole && static_cast<int>(fit.lines.size()) <= rows) return fit;
        if (scale == 1) {
            if (static_cast<int>(fit.lines.size()) > rows) fit.lines.resize(rows);
            return fit;
        }
    }
    fit.lines.clear();
    return fit;
}

// Draws the status area: black, with the text in `ink`, its lines centred across the area and the
// block centred down it. pixels is the area's top left pixel, pitch in pixels.
void drawStatusArea(Uint32* pixels, int pitch, const PresentLayout& place, const std::string& text, Uint32 ink,
                    Uint32 black) {
    const SDL_Rect& area = place.statusArea;
    for (int y = 0; y < area.h; ++y) std::fill(pixels + static_cast<long>(y) * pitch, pixels + static_cast<long>(y) * pitch + area.w, black);
    const StatusLines fit = fitStatus(text, place);
    if (fit.lines.empty()) return;
    const int s = fit.scale;
    const int lineHeight = (glyphSize + statusLineGap) * s;
    const int blockHeight = static_cast<int>(fit.lines.size()) * lineHeight - statusLineGap * s;
    int top = (area.h - blockHeight) / 2;
    for (const std::string& line : fit.lines) {
        const int width = static_cast<int>(line.size()) * glyphSize * s;
        const int left = std::max(0, (area.w - width) / 2);
        for (std::size_t c = 0; c < line.size(); ++c) {
            const std::uint8_t* rows = glyphRows(static_cast<unsigned char>(line[c]));
            if (rows == nullptr) continue;
            for (int gy = 0; gy < glyphSize; ++gy)
                for (int gx = 0; gx < glyphSize; ++gx) {
                    if ((rows[gy] & (0x80u >> gx)) == 0) continue;
                    const int x0 = left + (static_cast<int>(c) * glyphSize + gx) * s, y0 = top + gy * s;
                    for (int y = std::max(y0, 0); y < std::min(y0 + s, area.h); ++y)
                        for (int x = std::max(x0, 0); x < std::min(x0 + s, area.w); ++x)
                            pixels[static_cast<long>(y) * pitch + x] = ink;
                }
        }
        top += lineHeight;
    }
}

// The picture's scale tables for this layout.
void prepareScaling(const PresentLayout& place) {
    const SDL_Rect& pic = place.picture;
    columnSource.resize(pic.w);
    for (int x = 0; x < pic.w; ++x) columnSource[x] = sourceOf(x, pic.w, screenWidth);
    int sy = 0;
    for (int y = 0; y < pic.h; ++y) {
        const int source = sourceOf(y, pic.h, screenHeight);
        while (sy <= source) rowStart[sy++] = y;
    }
    while (sy <= screenHeight) rowStart[sy++] = pic.h;
}

// Whether the window must be drawn whole for this size, palette and state; takes them on if so.
bool needsWhole(int w, int h, void* pixels, const Rgb palette[16]) {
    const bool whole = !windowValid || w != windowW || h != windowH || pixels != windowPixels ||
                       statusFullScreen != windowFullScreen || std::memcmp(palette, windowPalette, sizeof windowPalette) != 0;
    if (whole) {
        windowW = w;
        windowH = h;
        windowPixels = pixels;
        windowFullScreen = statusFullScreen;
        if (palette != windowPalette) std::memcpy(windowPalette, palette, sizeof windowPalette);
        layout = presentLayout(w, h, statusFullScreen);
        prepareScaling(layout);
        statusStale = true;
    }
    return whole;
}

// Calls row(from, to) for each run of page rows from .. to - 1 that differ from the window's page
// (all of them when whole), and takes those rows on into it.
template <typename Run>
void forChangedRows(const std::uint8_t* indices, bool whole, Run row) {
    int y = 0;
    while (y < screenHeight) {
        const auto differs = [&](int r) {
            return whole || std::memcmp(indices + r * screenWidth, windowPage + r * screenWidth, screenWidth) != 0;
        };
        if (!differs(y)) {
            ++y;
            continue;
        }
        const int from = y;
        while (y < screenHeight && differs(y)) ++y;
        if (indices != windowPage)
            std::memcpy(windowPage + from * screenWidth, indices + from * screenWidth, static_cast<std::size_t>(y - from) * screenWidth);
        rowsConverted += y - from;
        row(from, y);
    }
}

// Adds a rectangle to send, joined with the one before when they touch.
void addChanged(const SDL_Rect& r) {
    if (r.w <= 0 || r.h <= 0) return;
    if (!changedRects.empty()) {
        SDL_Rect& last = changedRects.back();
        if (last.x == r.x && last.w == r.w && last.y + last.h == r.y) {
            last.h += r.h;
            return;
        }
    }
    changedRects.push_back(r);
}

void drawSoftware(const std::uint8_t* indices, const Rgb palette[16]) {
    SDL_Surface* surface = SDL_GetWindowSurface(target);
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
    const bool whole = needsWhole(surface->w, surface->h, surface->pixels, palette);
    const SDL_Rect pic = layout.picture;
    if (pic.w <= 0 || pic.h <= 0) return;

    if (surface->format->BytesPerPixel != 4) {
        // Uncommon window formats: convert into a 32-bit page and let SDL scale and convert it, whole.
        if (staging == nullptr) {
            staging = SDL_CreateRGBSurfaceWithFormat(0, screenWidth, screenHeight, 32, SDL_PIXELFORMAT_XRGB8888);
            if (staging == nullptr) return;
        }
        Uint32 table[16];
        buildColourTable(staging->format, palette, table);
        for (int y = 0; y < screenHeight; ++y)
            convertRow(indices + y * screenWidth,
                       reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(staging->pixels) + y * staging->pitch), table);
        if (indices != windowPage) std::memcpy(windowPage, indices, sizeof windowPage);
        rowsConverted += screenHeight;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_Rect dst = pic;
        SDL_BlitScaled(staging, nullptr, surface, &dst);
        windowValid = true;
        changedWhole = true;
        return;
    }

    Uint32 table[16];
    buildColourTable(surface->format, palette, table);
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    const int pitch = surface->pitch;
    auto windowRow = [&](int y) { return reinterpret_cast<Uint32*>(pixels + static_cast<long>(y) * pitch); };
    if (whole) {
        for (int y = 0; y < surface->h; ++y) std::fill(windowRow(y), windowRow(y) + surface->w, black);
        changedWhole = true;
    }
    if (statusStale) {
        const SDL_Rect& area = layout.statusArea;
        if (area.w > 0 && area.h > 0) {
            drawStatusArea(windowRow(area.y) + area.x, pitch / 4, layout, statusText,
                           SDL_MapRGB(surface->format, 255, 255, 255), black);
            addChanged(area);
        }
        statusStale = false;
    }
    const int* columns = columnSource.data();
    forChangedRows(indices, whole, [&](int from, int to) {
        for (int sy = from; sy < to; ++sy) {
            const int first = rowStart[sy], end = rowStart[sy + 1];
            if (first == end) continue;   // a page row no picture row shows (a picture under 350 rows)
            Uint32* out = windowRow(pic.y + first) + pic.x;
            const std::uint8_t* source = indices + sy * screenWidth;
            for (int x = 0; x < pic.w; ++x) out[x] = table[source[columns[x]] & 15];
            for (int y = first + 1; y < end; ++y) std::memcpy(windowRow(pic.y + y) + pic.x, out, sizeof(Uint32) * pic.w);
        }
        addChanged(SDL_Rect{pic.x, pic.y + rowStart[from], pic.w, rowStart[to] - rowStart[from]});
    });
    windowValid = true;
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

void drawAccelerated(const std::uint8_t* indices, const Rgb palette[16]) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
    const bool whole = needsWhole(w, h, nullptr, palette);
    Uint32 table[16];
    for (int i = 0; i < 16; ++i)
        table[i] = 0xFF000000u | (Uint32{palette[i].r} << 16) | (Uint32{palette[i].g} << 8) | palette[i].b;
    bool changed = whole;
    forChangedRows(indices, whole, [&](int from, int to) {
        const SDL_Rect rows{0, from, screenWidth, to - from};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, &rows, &pixels, &pitch) != 0) return;
        for (int y = from; y < to; ++y)
            convertRow(indices + y * screenWidth,
                       reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(pixels) + static_cast<long>(y - from) * pitch), table);
        SDL_UnlockTexture(texture);
        changed = true;
    });
    const SDL_Rect& area = layout.statusArea;
    if (statusStale) {
        statusStale = false;
        if (statusTexture != nullptr) SDL_DestroyTexture(statusTexture);
        statusTexture = nullptr;
        if (area.w > 0 && area.h > 0) {
            statusTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, area.w, area.h);
            std::vector<Uint32> pixels(static_cast<std::size_t>(area.w) * area.h);
            drawStatusArea(pixels.data(), area.w, layout, statusText, 0xFFFFFFFFu, 0xFF000000u);
            if (statusTexture != nullptr) SDL_UpdateTexture(statusTexture, nullptr, pixels.data(), area.w * 4);
        }
        changed = true;
    }
    windowValid = true;
    if (!changed) return;
    // The picture through the renderer's 640 x 480 logical size where it fills the window's 4:3 (the
    // renderer's own letterbox samples the texture closest to the nearest-pixel rule), else at its
    // place above the strip; the status in window pixels.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_RenderClear(renderer);
    const SDL_Rect full = fitPicture(w, h);
    if (std::memcmp(&full, &layout.picture, sizeof full) == 0) {
        SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        SDL_RenderSetViewport(renderer, nullptr);
    } else {
        SDL_RenderCopy(renderer, texture, nullptr, &layout.picture);
    }
    if (statusTexture != nullptr) SDL_RenderCopy(renderer, statusTexture, nullptr, &area);
    changedWhole = true;
}

bool openAccelerated(SDL_Window* window) {
    // No wait for the monitor's vertical sync: the display's own ticks pace the pages, and a second
    // wait at a slightly different rate would make them miss ticks.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) return false;
    SDL_RenderSetVSync(renderer, 0);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screenWidth, screenHeight);
    if (texture == nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return false;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return true;
}

}  // namespace

PresentLayout presentLayout(int w, int h, bool fullScreen) {
    PresentLayout place;
    place.picture = fitPicture(w, h);
    place.statusArea = SDL_Rect{0, 0, 0, 0};
    place.statusScale = std::max(1, place.picture.h / screenHeight);
    if (!fullScreen) return place;
    if (place.picture.x >= minimumBar) {
        place.statusArea = SDL_Rect{0, 0, place.picture.x, h};   // the bar left of the picture
        return place;
    }
    // A strip below the picture, one line high, the font at one scale per 768 screen rows.
    const int scale = std::max(1, h / 768);
    const int strip = (glyphSize + 2 * statusMargin) * scale;
    if (h <= 2 * strip) return place;   // no room for both
    place.picture = fitPicture(w, h - strip);
    place.statusArea = SDL_Rect{0, h - strip, w, strip};
    place.statusScale = scale;
    return place;
}

bool openGlOnGpu() {
#ifdef __linux__
    // No GPU device node: whatever GL there is runs on the processor. Saves loading the GL driver.
    if (access("/dev/dri", F_OK) != 0 && access("/dev/nvidia0", F_OK) != 0) return false;
#endif
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (probe == nullptr) return false;
    bool gpu = false;
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    if (context != nullptr) {
        using GetString = const unsigned char* (*)(unsigned int);
        constexpr unsigned int glRenderer = 0x1F01;
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const char* name = getString ? reinterpret_cast<const char*>(getString(glRenderer)) : nullptr;
        if (name != nullptr) {
            gpu = true;
            for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software", "software"})
                if (std::strstr(name, software) != nullptr) gpu = false;
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return gpu;
}

bool openPresenter(SDL_Window* window, bool accelerated) {
    target = window;
    windowValid = false;
    statusText.clear();
    statusFullScreen = false;
    statusStale = true;
    changedRects.clear();
    changedWhole = false;
    rowsConverted = 0;
    if (accelerated) return openAccelerated(window);
    // The window surface itself, not SDL's GL texture standing in for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_GetWindowSurface(window) != nullptr;
}

void closePresenter() {
    if (statusTexture != nullptr) SDL_DestroyTexture(statusTexture);
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (staging != nullptr) SDL_FreeSurface(staging);
    statusTexture = nullptr;
    texture = nullptr;
    renderer = nullptr;
    staging = nullptr;
    target = nullptr;
    windowValid = false;
    columnSource.clear();
    columnSource.shrink_to_fit();
    changedRects.clear();
    changedRects.shrink_to_fit();
}

void setPresentedStatus(const std::string& text, bool fullScreen) {
    if (text == statusText && fullScreen == statusFullScreen) return;
    statusText = text;
    statusFullScreen = fullScreen;
    statusStale = true;
}

void forgetPresentedPage() {
    windowValid = false;
}

void drawPage(const std::uint8_t* indices, const Rgb palette[16]) {
    if (target == nullptr) return;
    if (renderer != nullptr) drawAccelerated(indices, palette);
    else drawSoftware(indices, palette);
}

void drawPageAgain() {
    if (target == nullptr) return;
    drawPage(windowPage, windowPalette);
}

void flipPage() {
    if (target == nullptr) return;
    sentRects = changedRects;
    if (changedWhole) {
        int w = 0, h = 0;
        SDL_GetWindowSize(target, &w, &h);
        sentRects.assign(1, SDL_Rect{0, 0, w, h});
    }
    if (renderer != nullptr) {
        if (changedWhole) SDL_RenderPresent(renderer);
    } else if (changedWhole) {
        SDL_UpdateWindowSurface(target);
    } else if (!changedRects.empty()) {
        SDL_UpdateWindowSurfaceRects(target, changedRects.data(), static_cast<int>(changedRects.size()));
    }
    changedRects.clear();
    changedWhole = false;
}

long presentedRows() {
    return rowsConverted;
}

const std::vector<SDL_Rect>& lastSentRects() {
    return sentRects;
}
