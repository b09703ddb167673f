// sdlpresent.cpp -- how a page of colour indices reaches the desktop window: software or accelerated.
//
// Both paths show the 640 x 350 page stretched to a 4:3 picture, as large as the window allows, centred
// with black bars (letterbox), each screen pixel a plain copy of the nearest page pixel. The indices
// become colours through a 16-entry table built from the palette of that page, only for the page that
// is shown and only when it is shown.
//
// Software path: the window surface (on X11 a shared-memory image), written directly by one pass that
// converts and scales; SDL's own GL-backed window surface is switched off, since on a software GL that
// costs several times more than the whole program. Accelerated path: a streaming texture of the page
// and an SDL renderer with a 640 x 480 logical size, used only where GL runs on a real GPU.
#include <cstring>
#include <vector>

#ifdef __linux__
#include <unistd.h>
#endif

#include "platform/graphics.h"
#include "platform/sdl/sdlbackend.h"

namespace {

SDL_Window* target = nullptr;       // the window being presented to
SDL_Renderer* renderer = nullptr;   // accelerated path
SDL_Texture* texture = nullptr;     // accelerated path: the page in ARGB8888
SDL_Surface* staging = nullptr;     // software path on a window surface that is not 32-bit

// Software path: which page column feeds each window column, for the present picture width.
std::vector<int> columnSource;

// The picture's place in a window of w x h pixels: the largest 4:3 rectangle, centred.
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

void drawSoftware(const std::uint8_t* indices, const Rgb palette[16]) {
    SDL_Surface* surface = SDL_GetWindowSurface(target);
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
    const SDL_Rect pic = fitPicture(surface->w, surface->h);
    if (pic.w <= 0 || pic.h <= 0) return;

    if (surface->format->BytesPerPixel != 4) {
        // Uncommon window formats: convert into a 32-bit page and let SDL scale and convert it.
        if (staging == nullptr) {
            staging = SDL_CreateRGBSurfaceWithFormat(0, screenWidth, screenHeight, 32, SDL_PIXELFORMAT_XRGB8888);
            if (staging == nullptr) return;
        }
        Uint32 table[16];
        buildColourTable(staging->format, palette, table);
        for (int y = 0; y < screenHeight; ++y)
            convertRow(indices + y * screenWidth,
                       reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(staging->pixels) + y * staging->pitch), table);
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_Rect dst = pic;
        SDL_BlitScaled(staging, nullptr, surface, &dst);
        return;
    }

    Uint32 table[16];
    buildColourTable(surface->format, palette, table);
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    if (static_cast<int>(columnSource.size()) != pic.w) {
        columnSource.resize(pic.w);
        for (int x = 0; x < pic.w; ++x) columnSource[x] = sourceOf(x, pic.w, screenWidth);
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    const int* columns = columnSource.data();
    int previousSource = -1;
    const Uint32* previousRow = nullptr;
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(pixels + static_cast<long>(y) * surface->pitch);
        if (y < pic.y || y >= pic.y + pic.h) {
            for (int x = 0; x < surface->w; ++x) row[x] = black;
            continue;
        }
        for (int x = 0; x < pic.x; ++x) row[x] = black;
        for (int x = pic.x + pic.w; x < surface->w; ++x) row[x] = black;
        const int sy = sourceOf(y - pic.y, pic.h, screenHeight);
        Uint32* out = row + pic.x;
        if (sy == previousSource) {
            std::memcpy(out, previousRow, sizeof(Uint32) * pic.w);
        } else {
            const std::uint8_t* source = indices + sy * screenWidth;
            for (int x = 0; x < pic.w; ++x) out[x] = table[source[columns[x]] & 15];
            previousSource = sy;
            previousRow = out;
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

void drawAccelerated(const std::uint8_t* indices, const Rgb palette[16]) {
    Uint32 table[16];
    for (int i = 0; i < 16; ++i)
        table[i] = 0xFF000000u | (Uint32{palette[i].r} << 16) | (Uint32{palette[i].g} << 8) | palette[i].b;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < screenHeight; ++y)
            convertRow(indices + y * screenWidth, reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(pixels) + y * pitch), table);
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
}

bool openAccelerated(SDL_Window* window) {
    // No wait for the monitor's vertical sync: the display's own ticks pace the pages, and a second
    // wait at a slightly different rate would make them miss ticks.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) return false;
    SDL_RenderSetVSync(renderer, 0);
    SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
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
    columnSource.clear();
    if (accelerated) return openAccelerated(window);
    // The window surface itself, not SDL's GL texture standing in for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_GetWindowSurface(window) != nullptr;
}

void closePresenter() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (staging != nullptr) SDL_FreeSurface(staging);
    texture = nullptr;
    renderer = nullptr;
    staging = nullptr;
    target = nullptr;
    columnSource.clear();
    columnSource.shrink_to_fit();
}

void drawPage(const std::uint8_t* indices, const Rgb palette[16]) {
    if (target == nullptr) return;
    if (renderer != nullptr) drawAccelerated(indices, palette);
    else drawSoftware(indices, palette);
}

void flipPage() {
    if (target == nullptr) return;
    if (renderer != nullptr) SDL_RenderPresent(renderer);
    else SDL_UpdateWindowSurface(target);
}
